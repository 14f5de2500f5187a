#pragma once
// Blocking TCP stream sockets over IPv4, the stand-in for the WinSock calls of the raw FTP
// client (socket, inet_addr, htons, connect, send, recv, closesocket). POSIX sockets underneath.
//
// Unlike the sockets it replaces, every operation that waits takes a limit in milliseconds, so a
// peer that stops answering cannot hold the calling thread for ever. No library start-up or
// clean-up is needed. Sending never raises SIGPIPE.

#include <QByteArray>
#include <QString>

#include <memory>

namespace net {

// An IPv4 address in host byte order.
struct Ipv4Address {
    quint32 value = 0;

    // Strict dotted-decimal text, four numbers 0..255 ("127.0.0.1"); no host names, no short
    // or hexadecimal forms. False for anything else.
    static bool fromDottedText(const QByteArray& text, Ipv4Address* address);
    QString toString() const;
};

// What a wait for incoming data ended with.
enum class ReceiveStatus {
    Data,      // at least one byte was received
    TimedOut,  // nothing arrived within the limit
    Closed,    // the peer closed its side (end of stream)
    Error,     // the socket failed, or is not connected
};

// One blocking TCP connection. Owns its descriptor and closes it on destruction. One thread at a
// time. lastError() is the system's error number of the last failed call (0 after a success of
// every call that sets it); errorText() names it in words.
class TcpSocket final {
public:
    TcpSocket();
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Creates the stream socket (closing one held before). False on failure.
    bool open();
    bool isOpen() const;

    // Connects the open socket; gives up after timeoutMs (> 0). False on failure or time-out
    // (lastError() is ETIMEDOUT then).
    bool connectTo(Ipv4Address address, quint16 port, int timeoutMs);

    // Sends all `length` bytes, waiting at most timeoutMs for room each time the system's
    // buffer is full. Returns the number of bytes sent: `length`, or fewer on failure.
    qint64 send(const char* data, qint64 length, int timeoutMs);

    // Waits at most timeoutMs (0: only looks) for data, then receives once, at most `capacity`
    // bytes, into `buffer`. *received is the count on Data and 0 otherwise.
    ReceiveStatus receive(char* buffer, int capacity, int timeoutMs, int* received);

    // Closes the socket; idempotent.
    void close();

    int lastError() const { return m_lastError; }
    QString errorText() const;

private:
    struct Fd;
    std::unique_ptr<Fd> m_fd;
    int m_lastError = 0;
};

}  // namespace net
