#pragma once
// Test support for the updater's download tests: a real FTP server (tests/ftpserver.py under
// /usr/bin/python3) and a capture of everything the process writes to stdout, stderr and the
// Qt message handler.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace updatertest {

// Writes a file, making its folder.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder, relative to it, sorted (hidden ones included).
inline QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// Whether the local FTP server answers SIZE.
enum class SizeCommand {
    Answered,
    Refused,  // and the RETR reply names no byte count: a client can only count what arrives
};

// The local FTP server, serving `root` with one login, on a port of the system's choice.
class FtpServer final {
public:
    FtpServer() = default;
    ~FtpServer() { stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Returns false (with the server's stderr in *error) when it could not start. A rate above 0
    // makes every transfer trickle at about that many bytes a second. breakAfterBytes above 0
    // breaks every longer transfer off after that many bytes (the server answers 426).
    // downloads 0 or more: the server serves that many downloads in all and answers every later
    // one as a missing file.
    bool start(const QString& root, const QString& user, const QString& password, QString* error,
               int bytesPerSecond = 0, SizeCommand size = SizeCommand::Answered,
               int breakAfterBytes = 0, int downloads = -1) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FTP_TEST_USER"), user);
        environment.insert(QStringLiteral("FTP_TEST_PASSWORD"), password);
        m_process.setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral(TORVAKE_SOURCE_DIR "/tests/ftpserver.py")};
        if (size == SizeCommand::Refused) {
            arguments << QStringLiteral("--no-size");
        }
        if (breakAfterBytes > 0) {
            arguments << QStringLiteral("--break-after") << QString::number(breakAfterBytes);
        }
        if (downloads >= 0) {
            arguments << QStringLiteral("--downloads") << QString::number(downloads);
        }
        arguments << root;
        if (bytesPerSecond > 0) {
            arguments << QString::number(bytesPerSecond);
        }
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
        }
        bool ok = false;
        m_port = m_process.readLine().trimmed().toInt(&ok);
        if (!ok || m_port <= 0) {
            m_process.waitForFinished(2000);
            *error = QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        return true;
    }

    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();  // the server ends when its stdin closes
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// A local port on which nothing listens (bound for a moment, then released).
inline int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Captures file descriptors 1 and 2 and every Qt message while alive (one at a time). A check
// that fails meanwhile writes its FAIL line into the capture too, so when the test has failed
// since the capture began, the capture is written out again once it ends.
class OutputCapture final {
public:
    OutputCapture() : m_failedBefore(QTest::currentTestFailed()) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_file.open();
        m_savedOut = ::dup(1);
        m_savedErr = ::dup(2);
        ::dup2(m_file.handle(), 1);
        ::dup2(m_file.handle(), 2);
        messages().clear();
        m_previous = qInstallMessageHandler(&OutputCapture::handler);
    }
    ~OutputCapture() { finish(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Ends the capture and returns everything captured (streams, then Qt messages).
    QByteArray finish() {
        if (m_savedOut >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_savedOut, 1);
            ::dup2(m_savedErr, 2);
            ::close(m_savedOut);
            ::close(m_savedErr);
            m_savedOut = m_savedErr = -1;
            qInstallMessageHandler(m_previous);
            m_file.seek(0);
            const QByteArray streams = m_file.readAll();
            m_text = streams + messages().join('\n');
            if (QTest::currentTestFailed() && !m_failedBefore) {
                std::fputs("--- output captured while the check failed ---\n", stdout);
                std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
                std::fputs("\n--- end of captured output ---\n", stdout);
                std::fflush(stdout);
            }
        }
        return m_text;
    }

private:
    static QByteArrayList& messages() {
        static QByteArrayList list;
        return list;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        messages().append(message.toUtf8());
    }

    const bool m_failedBefore;
    QTemporaryFile m_file;
    int m_savedOut = -1;
    int m_savedErr = -1;
    QtMessageHandler m_previous = nullptr;
    QByteArray m_text;
};

}  // namespace updatertest
