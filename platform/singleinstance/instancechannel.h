#pragma once
// One running program per key and per user, and a one-way message channel from a later start to
// the running one. QtCore and QtNetwork only; SingleApplication builds on it.
//
// Who runs: a lock file in the user's runtime folder (QStandardPaths::RuntimeLocation, or the
// temporary folder when there is none). The first process to take it is the primary and keeps it
// for its life; every later process with the same key is a secondary. A lock whose owner has died
// (even by SIGKILL) is reclaimed by the next start. Two processes starting at the same moment
// cannot both win: the lock file is created exclusively.
//
// Messages: the primary listens on a local socket beside the lock (a stale socket file is removed
// first; only the owning user may connect). A secondary connects, sends one frame (a 32-bit
// big-endian byte count, then the text as UTF-8) and waits for a one-byte acknowledgement.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    // Longest message accepted, in UTF-8 bytes. The primary drops a connection announcing more.
    static constexpr int kMaxMessageBytes = 1024 * 1024;

    // Decides primary or secondary for `key` at once; the primary starts listening.
    // Create it after the QCoreApplication (the lock file records the program's path), on the
    // thread that runs the event loop, which delivers messageReceived.
    explicit InstanceChannel(const QString& key, QObject* parent = nullptr);
    // The primary stops listening and releases its lock, so the next start becomes primary.
    ~InstanceChannel() override;

    // True when this process took the lock. Decided once in the constructor. When the lock file
    // cannot be written at all (no folder, no permission) the process runs on its own: primary,
    // without listening, so that a broken folder never stops the program from starting.
    bool isPrimary() const { return m_primary; }
    // True when the primary accepts messages.
    bool isListening() const;

    // Secondary only: delivers `message` to the primary and blocks until it acknowledges.
    // timeoutMs bounds the whole exchange, including retries while the primary is still starting
    // to listen; 0 or less makes one attempt without waiting. Returns true when acknowledged;
    // false on time-out, when nobody listens, when the message is longer than kMaxMessageBytes,
    // and always in the primary (there is no other instance to tell).
    bool sendMessage(const QString& message, int timeoutMs);

    // Where the instance's files live (diagnostics and tests): the local socket's full path and
    // the lock file's full path.
    QString serverName() const { return m_serverName; }
    QString lockFileName() const { return m_lockFileName; }

signals:
    // Primary only: one message from a secondary, emitted after it was acknowledged.
    void messageReceived(const QString& message);

private:
    void acceptConnections();
    void readFrames(QLocalSocket* socket);

    QString m_serverName;
    QString m_lockFileName;
    bool m_primary = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
