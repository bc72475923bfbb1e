#include "queue/OpenForWriting.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace ale {
namespace {

// A writer that opens the file while the lease is held makes the kernel
// signal the holder (SIGIO), which would end the process by default. The
// lease is given up at once anyway, so the signal is ignored.
void ignoreLeaseBreaks() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGIO, SIG_IGN);
    });
}

} // namespace

WriterState refusedLeaseMeaning(int error) {
    switch (error) {
    case EAGAIN: // a descriptor of the file is open for writing
    case EBUSY: return WriterState::Writing;
    default: return WriterState::CannotTell; // EACCES, EPERM: not our file; EINVAL, ENOLCK: no leases here
    }
}

WriterState openForWriting(const QString &file) {
    ignoreLeaseBreaks();
    const QByteArray path = QFile::encodeName(file);
    // Non-blocking: an open that would wait for another lease holder fails instead.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return WriterState::CannotTell;
    WriterState state = WriterState::NoWriter;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        state = refusedLeaseMeaning(errno);
    ::close(fd);
    return state;
}

} // namespace ale
