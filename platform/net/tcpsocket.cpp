/*
 * Implements blocking IPv4 TCP over POSIX calls, with each wait bounded by a poll against a
 * QDeadlineTimer. The descriptor lives in a private Fd holder owned through a unique_ptr, so
 * close, reassignment and destruction all close it, and a moved-from socket holds none. open must
 * come before connectTo, send or receive, which otherwise fail with EBADF. Each operation stores
 * its errno in m_lastError, which errorText turns into words.
 */
#include "tcpsocket.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

// Owns one descriptor and closes it when destroyed; copying is deleted so two holders never close
// the same number.
struct TcpSocket::Fd {
    explicit Fd(int value) : value(value) {}
    ~Fd() {
        // Not retried on EINTR: on Linux the descriptor is gone either way.
        ::close(value);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int value;
};

namespace {

// Clamps what is left into poll's int range: nothing left, or a negative value, gives 0 so poll
// only looks, and a large remainder is capped at 2^30 ms, about 12 days.
int remainingMs(const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : int(qMin<qint64>(left, 1 << 30));
}

// Waits for `events` on fd until the deadline: 1 ready, 0 time-out, -1 error (errno set).
int waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    // A signal interrupting poll restarts it with what is left of the same deadline, so
    // interruptions never stretch the total wait.
    for (;;) {
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, remainingMs(deadline));
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        return rc;
    }
}

}  // namespace

bool Ipv4Address::fromDottedText(const QByteArray& text, Ipv4Address* address) {
    // inet_pton takes exactly a.b.c.d in decimal, unlike inet_addr's looser forms.
    in_addr parsed{};
    // An embedded NUL is refused first, since inet_pton would stop at it and accept only the
    // prefix; on failure *address is left untouched.
    if (text.contains('\0') || ::inet_pton(AF_INET, text.constData(), &parsed) != 1) {
        return false;
    }
    address->value = ntohl(parsed.s_addr);
    return true;
}

QString Ipv4Address::toString() const {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

TcpSocket::TcpSocket() = default;
TcpSocket::~TcpSocket() = default;
// The defaulted moves hand over the Fd holder, leaving the source closed.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept = default;
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept = default;

bool TcpSocket::open() {
    // Any descriptor held before is closed first, so a failed open leaves the socket closed rather
    // than holding the old one.
    m_fd.reset();
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    m_fd = std::make_unique<Fd>(fd);
    m_lastError = 0;
    return true;
}

bool TcpSocket::isOpen() const {
    return m_fd != nullptr;
}

bool TcpSocket::connectTo(Ipv4Address address, quint16 port, int timeoutMs) {
    if (!m_fd) {
        m_lastError = EBADF;
        return false;
    }
    const int fd = m_fd->value;
    // Non-blocking only for the connect, so that it can be given up after the limit.
    const int flags = ::fcntl(fd, F_GETFL);
    // If the flags cannot be read or set, the connect is never tried.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        m_lastError = errno;
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address.value);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
        error = errno;
        // EINPROGRESS is the normal answer of a non-blocking connect; after EINTR the attempt also
        // goes on in the background, so both wait for writability.
        if (error == EINPROGRESS || error == EINTR) {
            const int ready = waitFor(fd, POLLOUT, QDeadlineTimer(timeoutMs));
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                // Writability only says the attempt ended; SO_ERROR gives its outcome, 0 when
                // connected or an error such as ECONNREFUSED.
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
                    error = errno;
                }
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    // The flags are already restored here, so later calls see a blocking socket; send and receive
    // ask for non-blocking per call with MSG_DONTWAIT.
    m_lastError = error;
    return error == 0;
}

qint64 TcpSocket::send(const char* data, qint64 length, int timeoutMs) {
    if (!m_fd) {
        m_lastError = EBADF;
        return 0;
    }
    // A zero length sends nothing and returns 0 with lastError 0.
    qint64 sent = 0;
    while (sent < length) {
        const ssize_t n =
            ::send(m_fd->value, data + sent, size_t(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each full buffer starts a fresh wait of up to timeoutMs, so the limit applies per
            // wait, not to the whole send.
            const int ready = waitFor(m_fd->value, POLLOUT, QDeadlineTimer(timeoutMs));
            if (ready > 0) {
                continue;
            }
            m_lastError = ready == 0 ? ETIMEDOUT : errno;
            return sent;
        }
        // A send returning 0 without an error is taken as a closed peer (EPIPE); the return value
        // counts only what got out.
        m_lastError = n < 0 ? errno : EPIPE;
        return sent;
    }
    m_lastError = 0;
    return sent;
}

ReceiveStatus TcpSocket::receive(char* buffer, int capacity, int timeoutMs, int* received) {
    *received = 0;
    // A capacity below 1 is refused too, since a zero-byte recv would look like end of stream.
    if (!m_fd || capacity < 1) {
        m_lastError = EBADF;
        return ReceiveStatus::Error;
    }
    const int ready = waitFor(m_fd->value, POLLIN, QDeadlineTimer(timeoutMs));
    if (ready == 0) {
        m_lastError = ETIMEDOUT;
        return ReceiveStatus::TimedOut;
    }
    if (ready < 0) {
        m_lastError = errno;
        return ReceiveStatus::Error;
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd->value, buffer, size_t(capacity), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            m_lastError = errno;
            return ReceiveStatus::Error;
        }
        m_lastError = 0;
        // A zero-byte read after readiness means the peer shut down its side.
        if (n == 0) {
            return ReceiveStatus::Closed;
        }
        *received = int(n);
        return ReceiveStatus::Data;
    }
}

void TcpSocket::close() {
    // Resetting the holder closes the descriptor; a second call finds nothing to close.
    m_fd.reset();
}

QString TcpSocket::errorText() const {
    // Names the errno saved by the last call, so later unrelated system calls that change errno do
    // not affect it.
    return QString::fromLocal8Bit(std::strerror(m_lastError));
}

}  // namespace net
