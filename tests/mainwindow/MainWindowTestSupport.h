#pragma once
// The main window under test: first-run settings, the scripted dialogs, the
// fake decoder library (or the real one), and the window made through its
// accessor and destroyed at the end. Also small generated files: decode
// lines, replay files and recordings.

#include "app/PrefsFile.h"
#include "config/Settings.h"
#include "core/FakeDialogs.h"
#include "core/NumberText.h"
#include "mainwindow/Window1.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"

#include "RecordingWriters.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace ale::test {

// Unix 1700000000 = 2023-11-14 22:13:20 UTC.
inline constexpr double kStart = 1700000000;

// A decode line: time, channel, preamble, three characters, BER.
inline QString decodeLine(double unixTime, int channel, int preamble, const char *chars, int ber = 0) {
    QString line = formatNumber(unixTime, "0.0").rightJustified(12, QLatin1Char(' '));
    line += decimalText(channel).rightJustified(6, QLatin1Char(' '));
    line += decimalText(preamble);
    for (int i = 0; i < 3; ++i)
        line += hexText(static_cast<unsigned char>(chars[i])).rightJustified(2, QLatin1Char('0'));
    line += decimalText(ber).rightJustified(2, QLatin1Char(' '));
    return line;
}

// A replay file: the channel count line, the channels, then the lines.
inline QString replayText(const QStringList &channels, const QStringList &lines,
                          const QString &countLine = {}) {
    QString text = (countLine.isNull() ? decimalText(channels.size()) : countLine) + QLatin1Char('\n');
    for (const QString &c : channels)
        text += c + QLatin1Char('\n');
    for (const QString &l : lines)
        text += l + QLatin1Char('\n');
    return text;
}

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

inline QString readFile(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// A small SDR# recording of silence, `seconds` long.
inline QString writeQuietRecording(const QTemporaryDir &dir, int seconds, double rate = 8000) {
    const alerec::RecordingSpec setup{dir.path().toStdString(), static_cast<int64_t>(kStart), 7'000'000, rate,
                                      alerec::SampleFormat::Int16};
    int64_t left = static_cast<int64_t>(rate) * seconds;
    return QString::fromStdString(alerec::writeSdrSharpWav(setup, [&](std::span<std::complex<float>> out) {
                                      const auto n =
                                          static_cast<size_t>(std::min<int64_t>(left, int64_t(out.size())));
                                      std::fill_n(out.begin(), n, std::complex<float>{});
                                      left -= static_cast<int64_t>(n);
                                      return n;
                                  }).string());
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { settings = firstRunSettings(callsignFolderDefault()); }
    void TearDown() override { Window1::destroyInstance(); }

    // The main window made through its accessor with the test's settings,
    // dialogs and decoder library (the fake unless another is given); there
    // is no callsign store.
    Window1 &make(DecoderLib &lib) { return Window1::instance(settings, dialogs, lib, {}); }
    Window1 &make() { return make(fake); }
    Window1 &open(DecoderLib &lib) {
        Window1 &w = make(lib);
        w.show();
        return w;
    }
    Window1 &open() { return open(fake); }
    MenuItem *item(const char *name) { return MainMenuBar::instance().item(QLatin1String(name)); }
    // Chooses a menu command the way the menu bar runs it for the main window.
    void choose(const char *name) {
        MainMenuBar &bar = MainMenuBar::instance();
        bar.updateEnabling(Window1::existing());
        MenuItem *chosen = bar.item(QLatin1String(name));
        ASSERT_NE(chosen, nullptr) << name;
        ASSERT_TRUE(chosen->isEnabled()) << name;
        bar.dispatch(chosen, Window1::existing());
    }
    // Runs a command's handlers whatever the item's enabled state.
    void run(const char *name) { MainMenuBar::instance().dispatch(item(name), Window1::existing()); }
    QString area() { return Window1::existing()->decodeText(); }

    Settings settings;
    FakeDialogs dialogs;
    FakeDecoderLib fake;
    QTemporaryDir dir;
};

} // namespace ale::test
