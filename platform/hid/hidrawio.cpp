/*
 * Implements the descriptor owner and the wakeable reader: HidrawIo makes the device descriptor
 * non-blocking and pairs it with an eventfd, and read polls both so interrupt and close can wake
 * it from other threads. A mutex guards m_closed and m_users; acquire and releaseUse, wrapped by
 * Use, count the callers holding the descriptor, and whichever comes last of close and the final
 * release closes it, so a descriptor number is never freed while a poll, read or ioctl still uses
 * it.
 */
#include "hidrawio.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace hid {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);  // not retried on EINTR: on Linux the descriptor is gone either way
    m_fd = fd;
}

HidrawIo::HidrawIo(UniqueFd fd) : m_fd(std::move(fd)) {
    if (!m_fd.isValid())
        return;
    // Non-blocking so that a read after poll returns EAGAIN instead of hanging when the report was
    // taken in between.
    const int flags = ::fcntl(m_fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return;
    m_wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_valid = m_wake.isValid();
}

HidrawIo::~HidrawIo() = default;

int HidrawIo::acquire() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_valid || m_closed)
        return -1;
    ++m_users;
    return m_fd.get();
}

void HidrawIo::releaseUse() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the last user of a closed HidrawIo closes the descriptor; until then close() has merely
    // marked it.
    if (--m_users == 0 && m_closed)
        m_fd.reset();
}

void HidrawIo::wake() {
    const std::uint64_t one = 1;
    // EAGAIN means the counter is already non-zero: the wake-up is pending anyway.
    while (::write(m_wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void HidrawIo::interrupt() {
    if (m_valid)
        wake();
}

void HidrawIo::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return;
    m_closed = true;
    if (m_users == 0)
        m_fd.reset();
    else
        wake();
}

HidrawIo::Use::Use(HidrawIo& io) : m_io(io), m_fd(io.acquire()) {}

HidrawIo::Use::~Use() {
    if (m_fd >= 0)
        m_io.releaseUse();
}

ReadStatus HidrawIo::read(QByteArray* report, int maxLength, int timeoutMs) {
    if (!report || maxLength < 1)
        return ReadStatus::Error;
    if (!m_valid)
        return ReadStatus::Error;
    Use use(*this);
    if (use.fd() < 0)
        return ReadStatus::Gone;

    QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    QByteArray buffer(maxLength, Qt::Uninitialized);
    for (;;) {
        pollfd fds[2] = {{use.fd(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        const qint64 remaining = deadline.remainingTime();
        // remainingTime() is -1 for a deadline without end, which poll takes as waiting forever;
        // longer waits are capped at INT_MAX milliseconds and the loop waits again. With timeoutMs
        // 0 the wait is 0, so poll only looks.
        const int wait = remaining < 0 ? -1 : int(qMin<qint64>(remaining, INT_MAX));
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return ReadStatus::Error;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Checked after every wake, so close wins over data still queued on the descriptor.
            if (m_closed)
                return ReadStatus::Gone;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading the eventfd resets its counter to zero, which is why one read consumes
            // several interrupts.
            if (::read(m_wake.get(), &count, sizeof count) < 0 && errno != EAGAIN)
                return ReadStatus::Error;
            return ReadStatus::Interrupted;
        }
        if (fds[0].revents & POLLNVAL)
            return ReadStatus::Error;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(use.fd(), buffer.data(), size_t(maxLength));
            if (n > 0) {
                buffer.truncate(int(n));
                *report = buffer;
                return ReadStatus::Data;
            }
            if (n == 0)
                return ReadStatus::Gone;
            // A removed hidraw device answers EIO; EAGAIN/EINTR: someone else took the data.
            if (errno == EIO || errno == ENODEV || errno == ENXIO)
                return ReadStatus::Gone;
            if (errno != EAGAIN && errno != EINTR)
                return ReadStatus::Error;
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            return ReadStatus::Gone;
        }
        if (deadline.hasExpired())
            return ReadStatus::Timeout;
    }
}

}  // namespace hid
