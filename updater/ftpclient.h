#pragma once

#include <QByteArray>
#include <QString>

#include "net/tcpsocket.h"

class QFile;

// A small FTP client (RFC 959) written directly on blocking TCP sockets: one control connection,
// passive mode for every transfer, replies matched by their three-digit code, a fixed pause
// before each reply is read. The updater's second way of fetching from the update server besides
// the libcurl download; nothing in the program starts it.
//
// Everything blocks the calling thread; one thread at a time, no locks. Every wait is bounded by
// the time-out (SetTimeout), so a dead server ends an operation instead of holding the thread.
// Listings and downloads are bounded like the libcurl download (ftpdownload): a transfer that
// stays below kMinBytesPerSecond over a period of the time-out, runs longer than
// kMaxTransferSeconds, or brings more than kMaxListingBytes (a listing) or kMaxImageBytes (a
// download) is cut off and counts as failed.
// One client serves one login: construct, SetServerInfo, Login, operations, then Quit or
// destruction (which closes what is open).
//
// Operations other than Login do not stop on an unexpected reply code: the mismatch is logged
// ("state code error!" or the message given) and the sequence goes on. Replies go to the debug
// output; the password line never does.
class FtpClient final {
public:
    static constexpr int kControlPort = 21;
    static constexpr int kDefaultTimeoutMs = 20000;
    static constexpr int kBufferSize = 1000;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Stores the three as UTF-8. The host must be dotted IPv4 text ("192.0.2.7"): there is no
    // host-name look-up. Returns 1.
    int SetServerInfo(QString host, QString user, QString password);
    // The control port (default 21, the update server's; tests use a local server's port).
    void SetServerPort(int port);
    // Limit of every wait (connect, each receive, each send) in ms; default 20000.
    void SetTimeout(int milliseconds);

    // Connects (control connection), reads the greeting (220), logs in (USER 331, PASS 230; or
    // USER 230 alone, and then the password is never sent), switches to binary transfers (TYPE I,
    // 200) and lists the login folder. 0 when logged in; -1 when the host is not dotted IPv4 text,
    // the connection cannot be made, or a step of the login times out or gets another reply. The
    // login stops at that step and closes the control connection, so the operations that follow
    // fail at once instead of waiting out their own time-outs.
    int Login();

    // Sends line + "\r\n" in one send. 0, or -1 when not connected, the send fails, or the
    // line holds a carriage return or line feed of its own (it would smuggle in a command).
    int SendCommand(const QByteArray& line);

    // Reads one reply: a pending reply is served at once (0, no code compared); otherwise waits
    // 50 ms and receives once, at most 1000 bytes. 0 when the code equals `expected`, -1 when it
    // differs (logs "state code error!", or `message` when it is longer than one character), when
    // exactly 1000 bytes arrive (logs "ERROR! Too long information too receive!"), when the
    // connection fails or closes, or when nothing arrives within the time-out. A reply holding
    // "\r\n226" keeps everything from that 226 on as the pending reply for the next read.
    int ReadReply(int expected, const QByteArray& message = QByteArrayLiteral("e"));

    // The code of the reply held in the reply buffer; 0 when it holds none.
    int ReplyCode() const;

    // PASV (227), then the data connection to the control server's address with the port of the
    // reply (its four address numbers are ignored). 0 connected, -1 otherwise.
    int EnterPassiveMode();

    // LIST -al over a passive connection; the listing is read (within the bounds above) and
    // dropped. 0.
    int ListFolder();

    // SIZE name (213): the size in bytes, or -1 when the reply is not 213 or holds no number.
    qint64 GetFileSize(const QByteArray& name);

    // RETR of `name` into folder + "/" + name. The file is written under a temporary name and
    // takes its own name only when the transfer is complete: the final reply arrived, no receive
    // failed, the transfer stayed within the bounds above, and the byte count matches the
    // server's SIZE when it gave one.
    // 1 complete, -1 otherwise (nothing is left under the name). A name that would lead outside
    // `folder` (a ".." element) is still transferred, but its data is dropped (-1).
    int DownloadFile(const QByteArray& name, const QByteArray& folder);

    // STOR of a local file under the text after its last "/" (the whole path without one).
    // 1, or -1 when the file cannot be opened.
    int UploadFile(const QByteArray& localPath);

    int ChangeFolder(const QByteArray& name);                      // CWD (250), list; 0
    int RemoveFile(const QByteArray& name);                        // DELE (250), list; 0
    int RemoveFolder(const QByteArray& name);                      // RMD (250), list; 0
    int MakeFolder(const QByteArray& name);                        // MKD (257), list; 0
    int RenameFile(const QByteArray& from, const QByteArray& to);  // RNFR 350, RNTO 250; 0
    // QUIT (221), clears both buffers, closes both connections. 1.
    int Quit();

    // The text of the last reply read.
    QByteArray lastReply() const { return m_lastReply; }

    // Pure parts of the protocol, exposed for tests.
    // The decimal number before the first space or hyphen; 0 when there is none.
    static int parseReplyCode(const QByteArray& reply);
    // The port of a 227 reply: digits after the fourth comma times 256 plus digits after the
    // fifth; the walk stops at ")" or the end. -1 when it is not a port (0..65535).
    static int parsePassivePort(const QByteArray& reply);
    // The number between the first space and the following carriage return; -1 when none.
    static qint64 parseSize(const QByteArray& reply);

private:
    // Receives the rest of a transfer into `file` (may be null: data dropped), `chunk` bytes at
    // most per receive. Counts the bytes; false when a receive failed or the transfer left its
    // bounds (at most maxBytes).
    bool receiveTransfer(QFile* file, qint64* bytes, qint64 maxBytes, int chunk = kBufferSize);
    // ReadReply without a pending reply and without the code check: waits, receives one reply into
    // the reply buffer and lastReply. False when none arrived within the time-out, the connection
    // failed or closed, or the reply was too long.
    bool receiveReply();
    void logReplyMismatch(const QByteArray& message);

    quint32 m_serverAddress = 0;  // IPv4, host order; filled by Login
    quint16 m_serverPort = kControlPort;
    QByteArray m_host;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_replyBuffer;  // kBufferSize bytes
    QByteArray m_dataBuffer;   // kBufferSize bytes
    net::TcpSocket m_controlSocket;
    net::TcpSocket m_dataSocket;
    QByteArray m_lastReply;
    QByteArray m_pendingReply;
    int m_timeoutMs = kDefaultTimeoutMs;
};
