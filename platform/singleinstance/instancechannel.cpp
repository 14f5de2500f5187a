#include "instancechannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace {

constexpr char kAck = 0x06;
constexpr int kHeaderBytes = 4;
// Pause between connection attempts while the primary has its lock but does not listen yet.
constexpr int kConnectRetryMs = 50;
// A secondary that connects and never finishes its frame must not hold a socket for ever.
constexpr int kConnectionLimitMs = 30000;

// "<key: first 40 characters, ASCII letters, digits, _ and ->-<hash of the whole key>-<uid>": a key
// with characters unfit for a file name stays distinct, and users sharing /tmp never meet.
QString baseName(const QString& key) {
    QString safe;
    for (const QChar c : key.left(40)) {
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    }
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("%1-%2-%3").arg(safe, QString::fromLatin1(hash)).arg(::getuid());
}

QString instanceFolder() {
    // Qt prints a warning and falls back to /tmp/runtime-<user> when XDG_RUNTIME_DIR is unset;
    // it returns nothing only when no private folder can be had.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QDir().mkpath(folder);
    return folder;
}

qint64 remaining(const QDeadlineTimer& deadline) {
    return qMax<qint64>(0, deadline.remainingTime());
}

}  // namespace

InstanceChannel::InstanceChannel(const QString& key, QObject* parent) : QObject(parent) {
    const QString folder = instanceFolder();
    const QString base = baseName(key);
    m_serverName = folder + QLatin1Char('/') + base + QStringLiteral(".socket");
    m_lockFileName = folder + QLatin1Char('/') + base + QStringLiteral(".lock");

    m_lock = std::make_unique<QLockFile>(m_lockFileName);
    // Only a dead owner makes the lock stale; the default age limit would hand a long-running
    // primary's lock to the next start.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_primary = false;
            return;
        }
        qWarning() << "single instance: cannot create lock file" << m_lockFileName
                   << "- running without single-instance protection";
        m_primary = true;
        return;
    }
    m_primary = true;

    // Holding the lock proves that any socket file left here belongs to a dead primary.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this,
            &InstanceChannel::acceptConnections);
    if (!m_server->listen(m_serverName)) {
        qWarning() << "single instance: cannot listen on" << m_serverName << ":"
                   << m_server->errorString();
    }
}

InstanceChannel::~InstanceChannel() {
    // Stop listening before the lock goes: closing the server unlinks the socket path, which by
    // then could already be the next primary's socket.
    m_server.reset();
    m_lock.reset();
}

bool InstanceChannel::isListening() const {
    return m_server && m_server->isListening();
}

bool InstanceChannel::sendMessage(const QString& message, int timeoutMs) {
    if (m_primary) {
        return false;
    }
    const QByteArray payload = message.toUtf8();
    if (payload.size() > kMaxMessageBytes) {
        return false;
    }
    const QDeadlineTimer deadline(qMax(0, timeoutMs));

    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(remaining(deadline)))) {
            break;
        }
        socket.abort();
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(qMin<qint64>(kConnectRetryMs, remaining(deadline)));
    }

    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    if (socket.write(frame) != frame.size()) {
        return false;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(remaining(deadline)))) {
            return false;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(remaining(deadline)))) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kAck;
}

void InstanceChannel::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        QTimer::singleShot(kConnectionLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readFrames(socket);
    }
}

void InstanceChannel::readFrames(QLocalSocket* socket) {
    // A receiver of messageReceived may run a nested event loop in which the sender disconnects.
    const QPointer<QLocalSocket> guard(socket);
    while (guard && socket->bytesAvailable() >= kHeaderBytes) {
        char header[kHeaderBytes];
        socket->peek(header, kHeaderBytes);
        const quint32 length = qFromBigEndian<quint32>(header);
        if (length > quint32(kMaxMessageBytes)) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (socket->bytesAvailable() < kHeaderBytes + qint64(length)) {
            return;
        }
        socket->skip(kHeaderBytes);
        const QByteArray payload = socket->read(length);
        socket->write(&kAck, 1);
        socket->flush();
        emit messageReceived(QString::fromUtf8(payload));
    }
}
