/*
 * A small FTP client over blocking sockets, used for firmware downloads. Login connects the
 * control socket to a dotted IPv4 host, logs in and switches to binary type. Each transfer opens a
 * passive data connection to the same address, sends its command and reads replies through
 * ReadReply, which serves a 226 that arrived early on the next read. TransferBounds limits every
 * transfer in time, speed and size. m_lastReply and m_pendingReply carry reply state between
 * calls, so commands must go out in the order the server answers them.
 */
#include "ftpclient.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "ftpdownload.h"

namespace {

// A whole reply is in the socket by then, so one receive reads it.
constexpr int kReplyPauseMs = 50;
constexpr int kGreetingPauseMs = 300;
constexpr int kListChunk = 999;

// The bounds of one transfer, as on the libcurl road: each period of the time-out brings at least
// kMinBytesPerSecond on average, the whole transfer ends within kMaxTransferSeconds and brings
// at most maxBytes.
class TransferBounds final {
public:
    // The time-out doubles as the period, so the floor is the number of bytes kMinBytesPerSecond
    // gives over one period; for a 5000 ms period that is five seconds' worth.
    TransferBounds(int periodMs, qint64 maxBytes)
        : m_periodMs(periodMs),
          m_periodFloor(ftpdownload::kMinBytesPerSecond * periodMs / 1000),
          m_maxBytes(maxBytes) {
        m_total.start();
        m_period.start();
    }

    // How long the next receive may wait in ms; 0 when the transfer must end (see why()).
    int nextWaitMs() {
        const qint64 totalLeft =
            qint64(ftpdownload::kMaxTransferSeconds) * 1000 - m_total.elapsed();
        if (totalLeft <= 0) {
            m_why = "it takes too long";
            return 0;
        }
        // A period is judged only after it has fully passed. Fewer bytes than the floor end the
        // transfer; otherwise a fresh period starts from zero.
        if (m_period.elapsed() >= m_periodMs) {
            if (m_periodBytes < m_periodFloor) {
                m_why = "it is too slow";
                return 0;
            }
            m_period.restart();
            m_periodBytes = 0;
        }
        // Waits for the rest of the current period, but at least 1 ms so that 0 stays the stop
        // signal, and never longer than the total time left. Example: with a 3000 ms period and
        // 1200 ms gone, the wait is 1800 ms.
        return int(qBound<qint64>(1, m_periodMs - m_period.elapsed(), totalLeft));
    }

    // Counts received bytes; false once they pass maxBytes.
    bool add(qint64 bytes) {
        m_bytes += bytes;
        m_periodBytes += bytes;
        // The receive that crosses maxBytes is already counted; a transfer of exactly maxBytes
        // passes.
        if (m_bytes > m_maxBytes) {
            m_why = "it is too large";
            return false;
        }
        return true;
    }

    const char* why() const { return m_why; }

private:
    const int m_periodMs;
    const qint64 m_periodFloor;
    const qint64 m_maxBytes;
    QElapsedTimer m_total;
    QElapsedTimer m_period;
    qint64 m_bytes = 0;
    qint64 m_periodBytes = 0;
    const char* m_why = "";
};

}  // namespace

FtpClient::FtpClient() : m_replyBuffer(kBufferSize, '\0'), m_dataBuffer(kBufferSize, '\0') {}

FtpClient::~FtpClient() {
    m_dataSocket.close();
    m_controlSocket.close();
}

int FtpClient::SetServerInfo(QString host, QString user, QString password) {
    m_host = host.toUtf8();
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    return 1;
}

void FtpClient::SetServerPort(int port) {
    // Clamped into the valid port range: 0 becomes 1 and 70000 becomes 65535.
    m_serverPort = quint16(qBound(1, port, 65535));
}

void FtpClient::SetTimeout(int milliseconds) {
    // Zero or negative values become 1 ms.
    m_timeoutMs = qMax(1, milliseconds);
}

int FtpClient::Login() {
    net::Ipv4Address address;
    // Only dotted IPv4 text is accepted; host names are not resolved here.
    if (!net::Ipv4Address::fromDottedText(m_host, &address)) {
        qDebug() << "Control Socket Connecting Failed: the host is not a dotted IPv4 address";
        return -1;
    }
    if (!m_controlSocket.open()) {
        qDebug().noquote() << "Creating Control Socket Failed: " << m_controlSocket.lastError()
                           << m_controlSocket.errorText();
        return -1;
    }
    // Kept so that EnterPassiveMode connects the data socket to this same server.
    m_serverAddress = address.value;
    if (!m_controlSocket.connectTo(address, m_serverPort, m_timeoutMs)) {
        qDebug().noquote() << "Control Socket Connecting Failed: " << m_controlSocket.lastError()
                           << m_controlSocket.errorText();
        m_controlSocket.close();
        return -1;
    }
    qDebug() << "Control Socket connecting is success.";

    QThread::msleep(kGreetingPauseMs);
    // Each step goes on only after the reply it expects: a server that fails one would make every
    // later step wait out its own time-out, and the password goes only to a server that asked
    // for it. TYPE I: without it a server may convert line ends in every transfer (ASCII is the
    // default type), which corrupts a firmware image; some servers also refuse SIZE in ASCII.
    bool loggedIn = ReadReply(220) == 0 && SendCommand("USER " + m_user) == 0 && receiveReply();
    if (loggedIn) {
        // RFC 959: 230 to USER means logged in already; only 331 asks for the password.
        const int userReply = parseReplyCode(m_lastReply);
        if (userReply == 331) {
            loggedIn = SendCommand("PASS " + m_password) == 0 && ReadReply(230) == 0;
        } else if (userReply != 230) {
            logReplyMismatch(QByteArray());
            loggedIn = false;
        }
    }
    loggedIn = loggedIn && SendCommand("TYPE I") == 0 && ReadReply(200) == 0;
    if (!loggedIn) {
        qDebug() << "login stopped";
        m_controlSocket.close();
        return -1;
    }
    ListFolder();
    return 0;
}

int FtpClient::SendCommand(const QByteArray& line) {
    // A CR or LF would put a second command line on the control connection, so such lines are
    // refused.
    if (line.contains('\r') || line.contains('\n')) {
        qDebug() << "command refused: it holds a line break";
        return -1;
    }
    // Password lines are kept out of the debug log.
    if (!line.startsWith("PASS ")) {
        qDebug().noquote() << QString::fromUtf8(line);
    }
    const QByteArray bytes = line + "\r\n";
    // A partial send counts as a failure.
    if (m_controlSocket.send(bytes.constData(), bytes.size(), m_timeoutMs) != bytes.size()) {
        qDebug().noquote() << "sending on the control connection failed:"
                           << m_controlSocket.errorText();
        return -1;
    }
    return 0;
}

void FtpClient::logReplyMismatch(const QByteArray& message) {
    qDebug().noquote() << (message.size() > 1 ? QString::fromUtf8(message)
                                              : QStringLiteral("state code error!"));
}

// Takes the characters before the first space, dash or NUL, so "220 ready" and the multi-line
// "220-ready" both give 220; text that is not a number gives 0.
int FtpClient::parseReplyCode(const QByteArray& reply) {
    int end = 0;
    while (end < reply.size() && reply.at(end) != ' ' && reply.at(end) != '-' &&
           reply.at(end) != '\0') {
        ++end;
    }
    bool ok = false;
    const int code = reply.left(end).toInt(&ok, 10);
    return ok ? code : 0;
}

int FtpClient::ReadReply(int expected, const QByteArray& message) {
    // A held-over reply is served first and returns success without its code being compared with
    // expected.
    if (!m_pendingReply.isEmpty()) {
        m_lastReply = m_pendingReply;
        m_pendingReply.clear();
        return 0;
    }
    if (!receiveReply()) {
        return -1;
    }
    if (parseReplyCode(m_lastReply) == expected) {
        return 0;
    }
    logReplyMismatch(message);
    return -1;
}

bool FtpClient::receiveReply() {
    QThread::msleep(kReplyPauseMs);
    // Clearing the buffer leaves no bytes of an earlier reply behind a shorter new one.
    m_replyBuffer.fill('\0');
    m_lastReply.clear();

    int received = 0;
    const net::ReceiveStatus status =
        m_controlSocket.receive(m_replyBuffer.data(), kBufferSize, m_timeoutMs, &received);
    if (status == net::ReceiveStatus::TimedOut) {
        qDebug() << "no reply from the server within the time-out";
        return false;
    }
    if (status != net::ReceiveStatus::Data) {
        return false;
    }
    // A receive that fills the whole buffer may be cut off, so it is rejected rather than parsed.
    if (received == kBufferSize) {
        qDebug() << "ERROR! Too long information too receive!";
        return false;
    }
    m_lastReply = m_replyBuffer.left(received);
    qDebug().noquote() << QString::fromUtf8(m_lastReply);

    // A 150 and its 226 can arrive in one receive: the 226 is served by the next read.
    const int split = m_lastReply.indexOf("\r\n226");
    if (split >= 0) {
        // split + 2 skips the CRLF, so the pending reply starts at "226"; m_lastReply keeps both
        // lines and still parses as the 150.
        m_pendingReply = m_lastReply.mid(split + 2);
    }
    return true;
}

int FtpClient::ReplyCode() const {
    // Parses m_replyBuffer rather than m_lastReply, so it gives 0 after any call that zero-fills
    // the buffer, until the next receive.
    return parseReplyCode(m_replyBuffer);
}

// Digits after the fourth comma form the high byte and digits after the fifth the low byte, so a
// reply ending in ",19,137)" gives 19 * 256 + 137 = 5001. Scanning stops at ')' or NUL.
int FtpClient::parsePassivePort(const QByteArray& reply) {
    int commas = 0;
    QByteArray high;
    QByteArray low;
    for (const char c : reply) {
        if (c == ')' || c == '\0') {
            break;
        }
        if (c == ',') {
            ++commas;
        } else if (c >= '0' && c <= '9') {
            if (commas == 4) {
                high.append(c);
            } else if (commas == 5) {
                low.append(c);
            }
        }
    }
    bool highOk = false;
    bool lowOk = false;
    // An empty field fails toInt, so a reply with fewer than five commas gives -1; values above
    // 255 are also rejected.
    const int highByte = high.left(4).toInt(&highOk);
    const int lowByte = low.left(4).toInt(&lowOk);
    if (!highOk || !lowOk || highByte > 255 || lowByte > 255) {
        return -1;
    }
    return highByte * 256 + lowByte;
}

int FtpClient::EnterPassiveMode() {
    SendCommand("PASV");
    ReadReply(227);
    m_dataSocket.close();
    // Only the parsed port decides whether a data connection is tried.
    const int port = parsePassivePort(m_lastReply);
    // The address of the reply is ignored: the data connection goes where the control one goes.
    if (port <= 0 || !m_dataSocket.open() ||
        !m_dataSocket.connectTo(net::Ipv4Address{m_serverAddress}, quint16(port), m_timeoutMs)) {
        qDebug().noquote() << "Data Socket connecting Failed: " << m_dataSocket.lastError()
                           << m_dataSocket.errorText();
        m_dataSocket.close();
        return -1;
    }
    qDebug() << "Data Socket connecting is success.";
    return 0;
}

bool FtpClient::receiveTransfer(QFile* file, qint64* bytes, qint64 maxBytes, int chunk) {
    *bytes = 0;
    m_dataBuffer.fill('\0');
    TransferBounds bounds(m_timeoutMs, maxBytes);
    for (;;) {
        const int waitMs = bounds.nextWaitMs();
        if (waitMs == 0) {
            qDebug() << "transfer cut off:" << bounds.why();
            return false;
        }
        int received = 0;
        const net::ReceiveStatus status =
            m_dataSocket.receive(m_dataBuffer.data(), chunk, waitMs, &received);
        // Closed is the server ending the data connection, which is how a transfer finishes.
        if (status == net::ReceiveStatus::Closed) {
            return true;
        }
        if (status == net::ReceiveStatus::TimedOut) {
            continue;  // the bounds decide whether the transfer may go on waiting
        }
        if (status != net::ReceiveStatus::Data) {
            qDebug().noquote() << "data connection failed:" << m_dataSocket.errorText();
            return false;
        }
        *bytes += received;
        if (!bounds.add(received)) {
            qDebug() << "transfer cut off:" << bounds.why();
            return false;
        }
        // A failed write closes the file, but reception goes on so the server's closing reply
        // still arrives; DownloadFile then sees the file closed and discards the download.
        if (file && file->isOpen() && file->write(m_dataBuffer.constData(), received) != received) {
            file->close();
        }
    }
}

int FtpClient::ListFolder() {
    EnterPassiveMode();
    SendCommand("LIST -al");
    ReadReply(150);
    qint64 received = 0;
    // The listing goes to no file; it is read only so that the 226 after it can be taken.
    receiveTransfer(nullptr, &received, ftpdownload::kMaxListingBytes, kListChunk);
    m_dataSocket.close();
    ReadReply(226);
    return 0;
}

qint64 FtpClient::parseSize(const QByteArray& reply) {
    const int space = reply.indexOf(' ');
    if (space < 0) {
        return -1;
    }
    const int end = reply.indexOf('\r', space + 1);
    bool ok = false;
    // "213 1048576\r\n" gives 1048576; without a CR, the rest of the reply is taken as the number.
    const qint64 size = reply.mid(space + 1, end < 0 ? -1 : end - space - 1).toLongLong(&ok, 10);
    return ok && size >= 0 ? size : -1;
}

qint64 FtpClient::GetFileSize(const QByteArray& name) {
    SendCommand("SIZE " + name);
    if (ReadReply(213) == -1) {
        return -1;
    }
    const qint64 size = parseSize(m_lastReply);
    m_replyBuffer.fill('\0');
    return size;
}

int FtpClient::DownloadFile(const QByteArray& name, const QByteArray& folder) {
    // An empty target means the name leads outside the folder. The transfer below still runs so
    // the replies stay in step, but nothing is saved.
    const QString target = ftpdownload::localTarget(QString::fromUtf8(name),
                                                    QString::fromUtf8(folder) + QLatin1Char('/'));
    const QString partial = target + QStringLiteral(".part");
    QFile file(partial);
    if (target.isEmpty()) {
        qDebug() << "download refused: the name leads outside the folder";
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "cannot create the local file:" << file.errorString();
    }

    EnterPassiveMode();
    // SIZE goes between PASV and RETR; a result of -1 skips the length comparison below.
    const qint64 size = GetFileSize(name);
    SendCommand("RETR " + name);
    ReadReply(150);

    qint64 received = 0;
    const bool transferred = receiveTransfer(&file, &received, ftpdownload::kMaxImageBytes);
    const bool written = file.isOpen();
    file.close();
    m_dataSocket.close();
    // This may be served by the 226 held over from the receive of the 150.
    const bool finished = ReadReply(226) == 0;

    // Example: SIZE says 1000 but 998 bytes arrived, so the partial file is removed and -1
    // returned.
    const bool complete = transferred && finished && written && (size < 0 || received == size);
    if (!complete) {
        if (written && transferred && finished) {
            qDebug() << "download incomplete:" << received << "of" << size << "bytes";
        }
        if (!target.isEmpty()) {
            QFile::remove(partial);
        }
        return -1;
    }
    // The old target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return -1;
    }
    return 1;
}

int FtpClient::UploadFile(const QByteArray& localPath) {
    QFile file(QString::fromUtf8(localPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "fail to open the file!";
        return -1;
    }
    const int slash = localPath.lastIndexOf('/');
    // Only the part after the last slash is sent as the remote name.
    const QByteArray name = slash < 0 ? localPath : localPath.mid(slash + 1);

    EnterPassiveMode();
    SendCommand("STOR " + name);
    ReadReply(150, QByteArrayLiteral("Permission denied."));
    // Sending stops at end of file, on a read error or when a send fails.
    for (;;) {
        const qint64 n = file.read(m_dataBuffer.data(), kBufferSize);
        if (n <= 0) {
            break;
        }
        if (m_dataSocket.send(m_dataBuffer.constData(), n, m_timeoutMs) != n) {
            break;
        }
    }
    file.close();
    m_dataSocket.close();
    ReadReply(226);
    ListFolder();
    return 1;
}

int FtpClient::ChangeFolder(const QByteArray& name) {
    m_replyBuffer.fill('\0');
    SendCommand("CWD " + name);
    ReadReply(250);
    ListFolder();
    return 0;
}

int FtpClient::RemoveFile(const QByteArray& name) {
    SendCommand("DELE " + name);
    ReadReply(250);
    ListFolder();
    return 0;
}

int FtpClient::RemoveFolder(const QByteArray& name) {
    SendCommand("RMD " + name);
    ReadReply(250);
    ListFolder();
    return 0;
}

int FtpClient::MakeFolder(const QByteArray& name) {
    SendCommand("MKD " + name);
    ReadReply(257);
    ListFolder();
    return 0;
}

// RNTO must follow RNFR directly; the server takes the name from the preceding RNFR.
int FtpClient::RenameFile(const QByteArray& from, const QByteArray& to) {
    SendCommand("RNFR " + from);
    ReadReply(350);
    SendCommand("RNTO " + to);
    ReadReply(250);
    ListFolder();
    return 0;
}

int FtpClient::Quit() {
    SendCommand("QUIT");
    ReadReply(221);
    // The buffers are cleared, so ReplyCode returns 0 after quitting.
    m_replyBuffer.fill('\0');
    m_dataBuffer.fill('\0');
    m_dataSocket.close();
    m_controlSocket.close();
    return 1;
}
