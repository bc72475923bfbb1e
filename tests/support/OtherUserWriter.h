#pragma once
// A recorder that runs as another user (nobody, 65534) and writes a file in
// steps, holding it open in between, as a recorder started by another
// account does. Only root can start one. The program cannot tell whether
// such a writer still holds the file, unless it has the capability to take
// leases on other users' files: WithoutLeaseCapability takes that away from
// the calling thread for a scope, as for a program run by an ordinary user.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ale::test {

inline constexpr uid_t kNobody = 65534;

// Whether this process may start a writer of another user.
inline bool canActAsAnotherUser() { return ::geteuid() == 0; }

class OtherUserWriter {
public:
    // Starts the writer: it creates path as nobody, writes first, and holds
    // the file open until told to go on. The folder must let nobody write.
    OtherUserWriter(const QString &path, const QByteArray &first) : path_(QFile::encodeName(path)) {
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a process with threads.
            ::close(toChild[1]);
            ::close(fromChild[0]);
            child(toChild[0], fromChild[1], first);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        command_ = toChild[1];
        char ready = 0;
        started_ = pid_ > 0 && ::read(fromChild[0], &ready, 1) == 1 && ready == 'r';
        ::close(fromChild[0]);
    }
    ~OtherUserWriter() {
        if (command_ >= 0)
            ::close(command_); // a writer still waiting closes its file and ends
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    OtherUserWriter(const OtherUserWriter &) = delete;
    OtherUserWriter &operator=(const OtherUserWriter &) = delete;

    // The file was created and its first bytes written by the other user.
    bool started() const { return started_; }

    // Writes the rest, closes the file and ends; true when it did all of it.
    bool finish(const QByteArray &rest) {
        const QByteArray command = QByteArray::number(rest.size()) + '\n' + rest;
        bool sent = ::write(command_, command.constData(), size_t(command.size())) == command.size();
        ::close(command_);
        command_ = -1;
        int status = 0;
        sent = ::waitpid(pid_, &status, 0) == pid_ && sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return sent;
    }

private:
    static bool writeAll(int fd, const char *bytes, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, bytes, size);
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    [[noreturn]] void child(int command, int report, const QByteArray &first) {
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(2);
        const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || !writeAll(fd, first.constData(), size_t(first.size())))
            ::_exit(3);
        if (::write(report, "r", 1) != 1)
            ::_exit(4);
        // The length of the rest as decimal digits and a line end, then the rest.
        size_t length = 0;
        char c = 0;
        while (::read(command, &c, 1) == 1 && c != '\n')
            length = length * 10 + size_t(c - '0');
        char buffer[65536];
        while (length > 0) {
            const ssize_t n = ::read(command, buffer, length < sizeof buffer ? length : sizeof buffer);
            if (n <= 0 || !writeAll(fd, buffer, size_t(n)))
                ::_exit(5);
            length -= size_t(n);
        }
        ::_exit(::close(fd) == 0 ? 0 : 6);
    }

    QByteArray path_;
    pid_t pid_ = -1;
    int command_ = -1;
    bool started_ = false;
};

// Drops the capability to take leases on any file from the calling thread's
// effective set for the scope, and gives it back after.
class WithoutLeaseCapability {
public:
    WithoutLeaseCapability() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, data_) != 0)
            return;
        saved_[0] = data_[0];
        saved_[1] = data_[1];
        data_[CAP_TO_INDEX(CAP_LEASE)].effective &= ~CAP_TO_MASK(CAP_LEASE);
        dropped_ = ::syscall(SYS_capset, &header_, data_) == 0;
    }
    ~WithoutLeaseCapability() {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutLeaseCapability(const WithoutLeaseCapability &) = delete;
    WithoutLeaseCapability &operator=(const WithoutLeaseCapability &) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct data_[2]{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

} // namespace ale::test
