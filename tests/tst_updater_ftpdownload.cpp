/*
 * Tests ftpdownload::download and ftpdownload::localTarget against local FTP servers from
 * updatertest that serve one sandbox folder, one answering SIZE and one refusing it. initTestCase
 * starts both servers once, and init wipes the app tree and the server tree before every test and
 * recreates the model folder under the base. Each test writes server files, calls download with
 * settings() and checks the return code, the files under the base and, where captured, the printed
 * output. A local helper drives libcurl directly to show whether the size is known before any data
 * arrives, which the size-limit rows rely on.
 */
#include <QDir>
#include <QDirIterator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

#include "ftpdownload.h"
#include "updater_testsupport.h"

namespace {

using updatertest::filesUnder;
using updatertest::readFile;
using updatertest::writeFile;

// The same login starts the servers and fills settings(), so the output checks can search for
// exactly these bytes.
const QString kUser = QStringLiteral("torvake");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");

// The size libcurl knows of a file when its first data arrives (from SIZE or the RETR reply);
// -1 when none, -2 when no data arrived.
qint64 sizeKnownBeforeData(const ServerSettings& settings, const QString& serverPath) {
    // The write callback gets only userData, so the handle travels in here; size starts at -2 so
    // an untouched value shows the callback never ran.
    struct Probe {
        CURL* handle = nullptr;
        curl_off_t size = -2;
    };
    // A lambda without captures converts to a plain function pointer, which the
    // curl_write_callback cast below needs. Returning 0, fewer bytes than offered, makes libcurl
    // end the transfer with a write error right after the size is read.
    const auto firstBlock = [](char*, size_t, size_t, void* userData) -> size_t {
        auto* probe = static_cast<Probe*>(userData);
        curl_easy_getinfo(probe->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &probe->size);
        return 0;  // enough seen: abort
    };
    // Global init and cleanup are paired inside the helper, so each call stands on its own.
    curl_global_init(CURL_GLOBAL_ALL);
    Probe probe;
    probe.handle = curl_easy_init();
    const QByteArray url = settings.url(serverPath).toLatin1();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    curl_easy_setopt(probe.handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(probe.handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(probe.handle, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(probe.handle, CURLOPT_WRITEFUNCTION,
                     static_cast<curl_write_callback>(firstBlock));
    curl_easy_setopt(probe.handle, CURLOPT_WRITEDATA, &probe);
    // The result is ignored: the abort from the callback always reports an error, and only
    // probe.size matters.
    curl_easy_perform(probe.handle);
    curl_easy_cleanup(probe.handle);
    curl_global_cleanup();
    return qint64(probe.size);
}

}  // namespace

// Lets SizeCommand serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(updatertest::SizeCommand)

class TestFtpDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void listingLandsInItsModelFolder();
    void imagePathWithLeadingSlash();
    void missingServerFileLeavesNothing();
    void emptyServerFileCreatesNoFile();
    void refusedPathsNeverLeaveTheBase_data();
    void refusedPathsNeverLeaveTheBase();
    void failures_data();
    void failures();
    void sizeKnownUpFront_data();
    void sizeKnownUpFront();
    void sizeLimit_data();
    void sizeLimit();
    void tricklingServerEndsWithinTheTimeOut_data();
    void tricklingServerEndsWithinTheTimeOut();
    void passwordNeverInOutput();

private:
    // Picks the port by SizeCommand, so one row table can run the same file through either server.
    ServerSettings settings(
        updatertest::SizeCommand size = updatertest::SizeCommand::Answered) const;

    QTemporaryDir m_sandbox;
    QString m_serverRoot;
    QString m_base;  // <app>/file/
    updatertest::FtpServer m_server;
    // Shares m_serverRoot with m_server, so a file written once is served by both.
    updatertest::FtpServer m_noSize;  // the same files, from a server that does not answer SIZE
};

ServerSettings TestFtpDownload::settings(updatertest::SizeCommand size) const {
    ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = size == updatertest::SizeCommand::Answered ? m_server.port() : m_noSize.port();
    s.user = kUser;
    s.password = kPassword;
    // Failure and trickle tests lower this to keep timed-out cases short.
    s.timeoutSeconds = 5;
    return s;
}

void TestFtpDownload::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    m_serverRoot = m_sandbox.filePath(QStringLiteral("server"));
    QVERIFY(QDir().mkpath(m_serverRoot));
    QString error;
    QVERIFY2(m_server.start(m_serverRoot, kUser, kPassword, &error), qPrintable(error));
    // Same root and login as m_server; the only difference passed is SizeCommand::Refused.
    QVERIFY2(m_noSize.start(m_serverRoot, kUser, kPassword, &error, 0,
                            updatertest::SizeCommand::Refused),
             qPrintable(error));
}

// The servers keep serving m_serverRoot by path, so deleting and recreating the folder gives each
// test an empty server tree without restarting them.
void TestFtpDownload::init() {
    const QString app = m_sandbox.filePath(QStringLiteral("app"));
    QDir(app).removeRecursively();
    QDir(m_serverRoot).removeRecursively();
    QVERIFY(QDir().mkpath(m_serverRoot));
    // The trailing slash matters because server paths are appended to the base as they stand.
    m_base = app + QStringLiteral("/file/");
    QVERIFY(QDir().mkpath(m_base + QStringLiteral("XTB0550")));
}

void TestFtpDownload::cleanupTestCase() {
    m_server.stop();
    m_noSize.stop();
}

void TestFtpDownload::listingLandsInItsModelFolder() {
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), "5999\r\n5998\r\n");
    // A path without a leading slash must still land at base plus path, with no other file
    // created.
    QCOMPARE(ftpdownload::download(settings(), QStringLiteral("XTB0550/XTB0550.txt"), m_base), 0);
    QCOMPARE(readFile(m_base + QStringLiteral("XTB0550/XTB0550.txt")),
             QByteArray("5999\r\n5998\r\n"));
    QCOMPARE(filesUnder(m_base), QStringList{"XTB0550/XTB0550.txt"});
}

void TestFtpDownload::imagePathWithLeadingSlash() {
    // 4096 bytes covering every byte value, NULs and CR/LF included, so a text-mode or truncating
    // transfer would not compare equal.
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i) {
        // 31 is odd, so each run of 256 indices hits all 256 values; for example i = 9 gives 279,
        // which wraps to 23.
        image[i] = static_cast<char>(i * 31);
    }
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), image);
    // Two slashes after the authority: libcurl changes to "/" first, then into the folder.
    QCOMPARE(ftpdownload::download(settings(), QStringLiteral("/XTB0550/5999.bin"), m_base), 0);
    QCOMPARE(readFile(m_base + QStringLiteral("XTB0550/5999.bin")), image);
    QCOMPARE(filesUnder(m_base), QStringList{"XTB0550/5999.bin"});
}

// Writes the leftover at the exact local name the failed download would use.
void TestFtpDownload::missingServerFileLeavesNothing() {
    // A leftover of an earlier run must not survive a failed download under its name.
    writeFile(m_base + QStringLiteral("XTB0550/5999.bin"), "old image");
    const int rc = ftpdownload::download(settings(), QStringLiteral("/XTB0550/5999.bin"), m_base);
    QVERIFY(rc != 0);
    // Requires the leftover to be removed as well, not just left untouched.
    QCOMPARE(filesUnder(m_base), QStringList());
}

// Success with no file created: an empty download still returns 0.
void TestFtpDownload::emptyServerFileCreatesNoFile() {
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), QByteArray());
    QCOMPARE(ftpdownload::download(settings(), QStringLiteral("XTB0550/XTB0550.txt"), m_base), 0);
    QCOMPARE(filesUnder(m_base), QStringList());
}

// Each row is one way a server path could escape the base or inject into the FTP session; every
// one must be refused.
void TestFtpDownload::refusedPathsNeverLeaveTheBase_data() {
    QTest::addColumn<QString>("serverPath");
    QTest::newRow("parent folder") << "../x.bin";
    QTest::newRow("parent folder after the model") << "XTB0550/../../x.bin";
    QTest::newRow("parent folder after a leading slash") << "/../x.bin";
    QTest::newRow("current folder element") << "XTB0550/./5999.bin";
    QTest::newRow("backslash") << "XTB0550\\..\\..\\x.bin";
    QTest::newRow("line break smuggling an FTP command") << "XTB0550/x\r\nDELE y";
    QTest::newRow("folder only") << "XTB0550/";
    QTest::newRow("empty path") << "";
}

void TestFtpDownload::refusedPathsNeverLeaveTheBase() {
    QFETCH(QString, serverPath);
    // Served files under the names a careless join would reach.
    writeFile(m_serverRoot + QStringLiteral("/x.bin"), "x");
    // The snapshot covers the whole sandbox, server root and app alike, so a write or delete on
    // either side is caught.
    const QStringList before = filesUnder(m_sandbox.path());
    QCOMPARE(ftpdownload::download(settings(), serverPath, m_base), int(CURLE_URL_MALFORMAT));
    // localTarget must refuse the same paths, giving an empty string for each.
    QVERIFY(ftpdownload::localTarget(serverPath, m_base).isEmpty());
    QCOMPARE(filesUnder(m_sandbox.path()), before);
}

void TestFtpDownload::failures_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("rc");
    QTest::newRow("wrong password") << "password" << int(CURLE_LOGIN_DENIED);
    QTest::newRow("server down") << "down" << int(CURLE_COULDNT_CONNECT);
    QTest::newRow("server accepts the connection and stays silent")
        << "silent" << int(CURLE_OPERATION_TIMEDOUT);
    QTest::newRow("no host configured") << "nohost" << int(CURLE_URL_MALFORMAT);
}

void TestFtpDownload::failures() {
    QFETCH(QString, failure);
    QFETCH(int, rc);
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), "5999\n");
    ServerSettings s = settings();
    // With no accept call the connection only waits in the listen backlog, so no FTP greeting ever
    // comes and libcurl can only time out.
    QTcpServer silent;  // listens, never accepts, never speaks
    if (failure == QLatin1String("password")) {
        s.password = QStringLiteral("wrong");
    } else if (failure == QLatin1String("down")) {
        // A port nothing listens on yields a refused connection.
        s.port = updatertest::closedPort();
    } else if (failure == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        s.port = silent.serverPort();
        s.timeoutSeconds = 1;
    } else {
        // An empty host makes the URL malformed, so the URL check below is skipped for this row.
        s.host.clear();
    }
    updatertest::OutputCapture capture;
    const int result = ftpdownload::download(s, QStringLiteral("XTB0550/XTB0550.txt"), m_base);
    const QByteArray output = capture.finish();
    QCOMPARE(result, rc);
    QCOMPARE(filesUnder(m_base), QStringList());
    // The one error line names the code and the URL, without the login.
    QVERIFY2(output.contains(QStringLiteral("curl told us %1: ").arg(rc).toUtf8()), output);
    if (failure != QLatin1String("nohost")) {
        QVERIFY2(output.contains(
                     QStringLiteral("ftp://127.0.0.1:%1/XTB0550/XTB0550.txt").arg(s.port).toUtf8()),
                 output);
    }
    // Only the wrong-password row changes s.password; the empty case is allowed so the check never
    // searches for an empty string.
    QVERIFY(!output.contains(s.password.toUtf8()) || s.password.isEmpty());
    QVERIFY(!output.contains(kPassword.toUtf8()));
    // A user name followed by a colon is how a login would appear inside a URL.
    QVERIFY(!output.contains((kUser + QLatin1Char(':')).toUtf8()));
}

// 3000 matches the file written below; -1 is what the helper returns when libcurl saw data but no
// size.
void TestFtpDownload::sizeKnownUpFront_data() {
    QTest::addColumn<updatertest::SizeCommand>("sizeCommand");
    QTest::addColumn<qint64>("known");
    QTest::newRow("a server that answers SIZE tells libcurl the size")
        << updatertest::SizeCommand::Answered << qint64(3000);
    QTest::newRow("a server without SIZE tells libcurl nothing")
        << updatertest::SizeCommand::Refused << qint64(-1);
}

// The premise of the rows below that use the server without SIZE: libcurl cannot refuse such a
// file before its data arrives, only the count in the write callback can.
void TestFtpDownload::sizeKnownUpFront() {
    QFETCH(updatertest::SizeCommand, sizeCommand);
    QFETCH(qint64, known);
    // The file is written after init, so both servers see it.
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), QByteArray(3000, 'x'));
    QCOMPARE(sizeKnownBeforeData(settings(sizeCommand), QStringLiteral("/XTB0550/5999.bin")),
             known);
}

// The fourth download argument sets the limit to 1000 bytes; rows sit at the limit, one byte over
// and far over, for both server kinds.
void TestFtpDownload::sizeLimit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rc");
    QTest::addColumn<updatertest::SizeCommand>("sizeCommand");
    const auto answered = updatertest::SizeCommand::Answered;
    const auto refused = updatertest::SizeCommand::Refused;
    QTest::newRow("a file of exactly the limit is kept") << 1000 << 0 << answered;
    QTest::newRow("one byte over the limit leaves no file")
        << 1001 << int(CURLE_FILESIZE_EXCEEDED) << answered;
    QTest::newRow("far over the limit leaves no file")
        << 300000 << int(CURLE_FILESIZE_EXCEEDED) << answered;
    QTest::newRow("size not announced: a file of exactly the limit is kept")
        << 1000 << 0 << refused;
    QTest::newRow("size not announced: one byte over the limit leaves no file")
        << 1001 << int(CURLE_FILESIZE_EXCEEDED) << refused;
    QTest::newRow("size not announced: far over the limit leaves no file")
        << 300000 << int(CURLE_FILESIZE_EXCEEDED) << refused;
}

void TestFtpDownload::sizeLimit() {
    QFETCH(int, size);
    QFETCH(int, rc);
    QFETCH(updatertest::SizeCommand, sizeCommand);
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), QByteArray(size, 'x'));
    // A leftover of an earlier run must not pass for this download's result.
    writeFile(m_base + QStringLiteral("XTB0550/5999.bin"), "old image");
    updatertest::OutputCapture capture;
    QCOMPARE(ftpdownload::download(settings(sizeCommand), QStringLiteral("/XTB0550/5999.bin"),
                                   m_base, 1000),
             rc);
    const QByteArray output = capture.finish();
    // A kept file must match byte for byte; a refused one must leave nothing under the base and
    // log its code.
    if (rc == 0) {
        QCOMPARE(readFile(m_base + QStringLiteral("XTB0550/5999.bin")), QByteArray(size, 'x'));
    } else {
        QCOMPARE(filesUnder(m_base), QStringList());
        QVERIFY2(output.contains(QStringLiteral("curl told us %1: ").arg(rc).toUtf8()), output);
    }
}

// At 64 B/s the 20000-byte file would take about 312 s; at 500 B/s, 40 s.
void TestFtpDownload::tricklingServerEndsWithinTheTimeOut_data() {
    QTest::addColumn<int>("bytesPerSecond");
    QTest::newRow("a few dozen bytes a second, far below any firmware server") << 64;
    // Above a floor of 100 B/s, so a floor that low would let it run its whole length.
    QTest::newRow("half the speed floor") << 500;
}

void TestFtpDownload::tricklingServerEndsWithinTheTimeOut() {
    QFETCH(int, bytesPerSecond);
    // Serves the same root as the fixed servers, but throttled to the row's rate.
    updatertest::FtpServer trickler;
    QString error;
    QVERIFY2(trickler.start(m_serverRoot, kUser, kPassword, &error, bytesPerSecond),
             qPrintable(error));
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), QByteArray(20000, 'x'));
    ServerSettings s = settings();
    s.port = trickler.port();
    s.timeoutSeconds = 2;

    updatertest::OutputCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    const int rc = ftpdownload::download(s, QStringLiteral("/XTB0550/5999.bin"), m_base);
    // Integer division truncates, so 2.9 s counts as 2.
    const qint64 seconds = elapsed.elapsed() / 1000;
    capture.finish();

    QCOMPARE(rc, int(CURLE_OPERATION_TIMEDOUT));
    // The whole file would take 40 s even at the faster rate.
    QVERIFY2(seconds < s.timeoutSeconds + 10, qPrintable(QString::number(seconds)));
    QCOMPARE(filesUnder(m_base), QStringList());
}

// Runs a success, a missing file, a wrong password and a refused path under one capture, covering
// each output path in one run.
void TestFtpDownload::passwordNeverInOutput() {
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), "5999\n");
    updatertest::OutputCapture capture;
    QCOMPARE(ftpdownload::download(settings(), QStringLiteral("XTB0550/XTB0550.txt"), m_base), 0);
    QVERIFY(ftpdownload::download(settings(), QStringLiteral("/XTB0550/none.bin"), m_base) != 0);
    ServerSettings refused = settings();
    refused.password = kPassword + QStringLiteral("x");
    QVERIFY(ftpdownload::download(refused, QStringLiteral("XTB0550/XTB0550.txt"), m_base) != 0);
    QVERIFY(ftpdownload::download(settings(), QStringLiteral("../x"), m_base) != 0);
    const QByteArray output = capture.finish();
    // Proves the capture really holds output, so the password check after it means something.
    QVERIFY2(output.contains("curl told us"), output);  // the capture did see the error lines
    QVERIFY2(!output.contains(kPassword.toUtf8()), output);
}

// Runs the tests in a QCoreApplication without a GUI, which the Qt servers and QTcpServer need for
// their event handling.
QTEST_GUILESS_MAIN(TestFtpDownload)
#include "tst_updater_ftpdownload.moc"
