#pragma once
// An X display of its own (Xvfb) with a window manager that frames windows
// (openbox), for tests of where windows end up once a title bar and borders
// are put around them. The tests named run again as a child of this test
// program on that display (QT_QPA_PLATFORM=xcb); the test program itself
// stays on its own platform. Every process started here is ended with the
// display, and by the kernel when the test program dies.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/prctl.h>

namespace ale::test {

class WindowManagerDisplay {
public:
    // Starts Xvfb with one screen of the given size, on a display number it
    // chooses itself, and openbox on it.
    WindowManagerDisplay(int width, int height) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            missing_ = QStringLiteral("Xvfb or openbox is not installed (scripts/test installs both): "
                                      "windows under a window manager not tried");
            return;
        }
        installed_ = true;
        // Xvfb writes the number of the display it took to standard output
        // once it accepts clients.
        start(server_, xvfb,
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
               QStringLiteral("-nolisten"), QStringLiteral("tcp")},
              QProcessEnvironment::systemEnvironment());
        const QString number = nextLine(*server_, QDeadlineTimer(kStartMs));
        if (number.isEmpty() || !number.front().isDigit()) {
            error_ = QStringLiteral("Xvfb did not start: ") +
                     QString::fromLocal8Bit(server_->readAllStandardError());
            return;
        }
        display_ = QLatin1Char(':') + number;
        // openbox runs its start-up command once it manages the screen; it
        // writes its own messages to standard output too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        start(manager_, openbox,
              {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo managing")},
              env, QProcess::MergedChannels);
        const QDeadlineTimer deadline(kStartMs);
        QStringList said;
        while (said.isEmpty() || said.back() != QStringLiteral("managing")) {
            const QString line = nextLine(*manager_, deadline);
            if (line.isNull()) {
                error_ = QStringLiteral("openbox did not start on %1: %2").arg(display_, said.join(u' '));
                return;
            }
            said << line;
        }
    }
    ~WindowManagerDisplay() {
        stop(manager_);
        stop(server_);
    }
    WindowManagerDisplay(const WindowManagerDisplay &) = delete;
    WindowManagerDisplay &operator=(const WindowManagerDisplay &) = delete;

    // Xvfb and openbox are installed; otherwise missing() says so.
    bool installed() const { return installed_; }
    const QString &missing() const { return missing_; }
    // Empty when the display and its window manager run; else what failed.
    const QString &error() const { return error_; }

    struct Run {
        bool passed = false;
        QString output; // everything the test printed
    };

    // Runs the one test `name` ("Suite.Test") of this test program on the
    // display, at the given scale (QT_SCALE_FACTOR). It passed when it ran
    // to its end without a failure.
    Run runTest(const QString &name, int scale) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        std::unique_ptr<QProcess> test;
        start(test, QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name}, env,
              QProcess::MergedChannels);
        Run run;
        if (!test->waitForFinished(kTestMs)) {
            run.output = QStringLiteral("did not end within %1 s\n").arg(kTestMs / 1000);
            stop(test);
        }
        run.output += QString::fromLocal8Bit(test->readAll());
        run.passed = test->exitStatus() == QProcess::NormalExit && test->exitCode() == 0 &&
                     run.output.contains(QStringLiteral("[       OK ] ") + name);
        return run;
    }

private:
    static constexpr int kStartMs = 20000;
    static constexpr int kTestMs = 300000;

    static void start(std::unique_ptr<QProcess> &process, const QString &program,
                      const QStringList &arguments, const QProcessEnvironment &env,
                      QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(channels);
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start(program, arguments);
    }

    // The next line a process writes, or a null string when it writes none
    // before the deadline.
    static QString nextLine(QProcess &process, const QDeadlineTimer &deadline) {
        while (!process.canReadLine() && process.state() != QProcess::NotRunning && !deadline.hasExpired())
            process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        if (!process.canReadLine())
            return {};
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    static void stop(std::unique_ptr<QProcess> &process) {
        if (!process || process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    bool installed_ = false;
    QString missing_;
    QString error_;
    QString display_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> manager_;
};

// Runs the event loop for a while.
inline void spinEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the window system has put a shown window on the screen: until
// it is exposed and, where a window manager frames windows (xcb), framed and
// no longer moved or resized (a window manager answers a move a while
// later). Gives up after 20 s and leaves what it finds to the test.
inline void waitUntilPlaced(QWidget &window) {
    const QDeadlineTimer deadline(20000);
    const bool framed = QGuiApplication::platformName() == QStringLiteral("xcb");
    const auto placed = [&] {
        const QWindow *handle = window.windowHandle();
        return handle && handle->isExposed() && (!framed || !handle->frameMargins().isNull());
    };
    while (!placed() && !deadline.hasExpired())
        spinEventLoop(20);
    if (!framed) {
        QCoreApplication::processEvents();
        return;
    }
    QRect before;
    do {
        before = window.frameGeometry();
        spinEventLoop(300);
    } while (window.frameGeometry() != before && !deadline.hasExpired());
}

// Runs the one test `name` of this test program on the display at scale 1
// and at scale 2 and expects it to pass at both.
inline void expectPassesOnDisplay(const WindowManagerDisplay &display, const QString &name) {
    ASSERT_TRUE(display.error().isEmpty()) << display.error().toStdString();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const WindowManagerDisplay::Run run = display.runTest(name, scale);
        EXPECT_TRUE(run.passed) << run.output.toStdString();
    }
}

} // namespace ale::test
