// The HTTP download window against a local HTTP server (python3 -m http.server on 127.0.0.1):
// downloads, failures, overwrite and redirect confirmations, cancelling, the path settings and
// the progress dialog.

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QSslError>
#include <QtTest>

#include "httpwindow.h"
#include "progressdialog.h"
#include "updater_testsupport.h"

namespace {

using updatertest::filesUnder;
using updatertest::readFile;
using updatertest::writeFile;

// Progress dialogs alive now, shown or hidden (they have no parent).
int progressDialogs() {
    int count = 0;
    // Counts by type over every top-level widget, so a dialog that is hidden but not yet deleted
    // still counts; callers wrap it in QTRY so deferred deletions get the chance to bring it back
    // to zero.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ProgressDialog*>(widget)) {
            ++count;
        }
    }
    return count;
}

// Builds a fixed byte pattern, so a test can build the expected content again and compare it byte
// for byte with the download; the i / 300 term shifts the pattern every 300 bytes, so it does not
// just repeat every 256, e.g. byte 301 is (1505 + 1) & 0xFF = 226.
QByteArray payload(int length) {
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) {
        bytes[i] = char((i * 5 + i / 300) & 0xFF);
    }
    return bytes;
}

}  // namespace

// Each test builds its own parentless HttpWindow against one http.server process started for the
// whole run; a repeating timer answers any modal QMessageBox with m_answer and records it, so a
// test can check which boxes appeared without ever blocking on one.
class TestUpdaterHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void downloadsIntoTheLocalFolder();
    void missingFileLeavesNothing();
    void overwrite_data();
    void overwrite();
    void redirect_data();
    void redirect();
    void invalidUrl_data();
    void invalidUrl();
    void cancelledDownloadLeavesNothing();
    void pathSettings_data();
    void pathSettings();
    void progressDialog();
    void progressDialogGoesWithItsRequest_data();
    void progressDialogGoesWithItsRequest();
    void progressDialogGoesWithTheWindow();
    void sslErrorsEndTheRequest();

private:
    void answerBoxes();
    QString url(const QString& path) const;
    void download(HttpWindow& window, const QString& path);

    QProcess m_server;
    int m_port = 0;
    // Holds the served "www" tree and the "local" download folder, and is removed with the test
    // object.
    QTemporaryDir m_sandbox;
    QString m_root;
    // The download folder; init deletes it before each test.
    QString m_local;
    QTimer m_boxAnswerer;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Each box seen since init, in the order it appeared.
    QStringList m_boxes;  // "title|text"
    // Buttons offered by the most recently answered box.
    QMessageBox::StandardButtons m_lastButtons;
};

void TestUpdaterHttp::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    m_root = m_sandbox.filePath("www");
    QVERIFY(QDir().mkpath(m_root + "/sub"));
    writeFile(m_root + "/image.bin", payload(300000));
    writeFile(m_root + "/sub/index.html", "<html>sub</html>");
    // The server is told to bind the port that closedPort() returns, passed as http.server's last
    // argument.
    m_port = updatertest::closedPort();
    // Merged channels let the "Serving HTTP" banner be found whichever stream python writes it to.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // -u keeps python's output unbuffered, so the banner reaches the pipe as soon as it is printed
    // instead of waiting in a buffer.
    m_server.start("/usr/bin/python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1",
                                        "--directory", m_root, QString::number(m_port)});
    QVERIFY(m_server.waitForStarted(10000));
    QByteArray banner;
    // Reads in steps of at most 200 ms until the banner shows up or the process stops running; on
    // exit the QVERIFY2 below prints whatever output was gathered.
    while (!banner.contains("Serving HTTP") && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        banner += m_server.readAll();
    }
    QVERIFY2(banner.contains("Serving HTTP"), banner.constData());
    // The timer runs for the whole run and fires inside QTRY waits, qWait and the nested event
    // loop of a modal box, so every box gets answered.
    connect(&m_boxAnswerer, &QTimer::timeout, this, &TestUpdaterHttp::answerBoxes);
    m_boxAnswerer.start(20);
}

void TestUpdaterHttp::init() {
    m_local = m_sandbox.filePath("local");
    // The folder is removed, not emptied, so each test starts with no local folder at all.
    QDir(m_local).removeRecursively();
    m_boxes.clear();
    // Resets the answer, so a row answering No does not carry over into the next test.
    m_answer = QMessageBox::Yes;
}

void TestUpdaterHttp::cleanupTestCase() {
    // http.server keeps serving until it is stopped, so it is killed and then reaped.
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestUpdaterHttp::answerBoxes() {
    // Returns at once unless the active modal widget is a QMessageBox, so the 20 ms polling costs
    // nothing between boxes.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        return;
    }
    m_boxes << box->windowTitle() + "|" + box->text();
    m_lastButtons = box->standardButtons();
    QAbstractButton* button = box->button(m_answer);
    // When the box lacks the requested button, e.g. the SSL box that offers only Abort, the first
    // button is clicked instead, so no box stays open.
    if (!button) {
        button = box->buttons().first();
    }
    button->click();
}

QString TestUpdaterHttp::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

void TestUpdaterHttp::download(HttpWindow& window, const QString& path) {
    window.Slot_EditNetWorkPath(url(path));
    window.Slot_EditLocalFileName(m_local);
    window.downloadFile();
    // Polls for up to 20 s; downloadFile returns while the reply is still running.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isDownloading(), 20000);
    // The last reply's deletion and any box raised after it.
    QTest::qWait(100);
}

void TestUpdaterHttp::downloadsIntoTheLocalFolder() {
    HttpWindow window(nullptr);
    download(window, "image.bin");
    // The file is named after the URL's last path element and nothing else is written.
    QCOMPARE(filesUnder(m_local), QStringList{"image.bin"});
    QVERIFY(readFile(m_local + "/image.bin") == payload(300000));
    QVERIFY(m_boxes.isEmpty());
}

void TestUpdaterHttp::missingFileLeavesNothing() {
    HttpWindow window(nullptr);
    // The server answers 404 for a missing file; the request must end with no box and no partial
    // file.
    download(window, "missing.bin");
    QVERIFY(filesUnder(m_local).isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void TestUpdaterHttp::overwrite_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Yes replaces the file") << int(QMessageBox::Yes) << true;
    QTest::newRow("No keeps it and fetches nothing") << int(QMessageBox::No) << false;
}

void TestUpdaterHttp::overwrite() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    // A smaller file with other content, so a replaced file and a kept one can be told apart.
    writeFile(m_local + "/image.bin", "older");
    m_answer = QMessageBox::StandardButton(answer);
    HttpWindow window(nullptr);
    download(window, "image.bin");
    // The box names the cleaned path of the target, so the expectation is built the same way.
    const QString name = QDir::cleanPath(m_local) + "/image.bin";
    QCOMPARE(m_boxes, QStringList{"Overwrite Existing File|There already exists a file called " +
                                  name + " in the current directory. Overwrite?"});
    // With No the "older" content remains, so the comparison is false, matching the row.
    QCOMPARE(readFile(m_local + "/image.bin") == payload(300000), replaced);
}

void TestUpdaterHttp::redirect_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("Yes follows it into the same file")
        << int(QMessageBox::Yes) << QStringList{"sub"};
    QTest::newRow("No leaves no file") << int(QMessageBox::No) << QStringList{};
}

void TestUpdaterHttp::redirect() {
    QFETCH(int, answer);
    QFETCH(QStringList, files);
    m_answer = QMessageBox::StandardButton(answer);
    HttpWindow window(nullptr);
    // The server answers a folder without its slash with a redirect to "sub/".
    download(window, "sub");
    // Exactly one box, naming the redirect target with its trailing slash.
    QCOMPARE(m_boxes, QStringList{"Redirect|Redirect to " + url("sub/") + " ?"});
    // With Yes the redirected page is still saved under the requested name "sub", not "sub/".
    QCOMPARE(filesUnder(m_local), files);
    if (!files.isEmpty()) {
        QCOMPARE(readFile(m_local + "/sub"), QByteArray("<html>sub</html>"));
    }
}

void TestUpdaterHttp::invalidUrl_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("box");
    QTest::newRow("a local file is not fetched")
        << "/etc/hostname"
        << "Error|Invalid URL: /etc/hostname: only HTTP and HTTPS URLs are fetched";
}

void TestUpdaterHttp::invalidUrl() {
    QFETCH(QString, path);
    QFETCH(QString, box);
    HttpWindow window(nullptr);
    window.Slot_EditNetWorkPath(path);
    window.Slot_EditLocalFileName(m_local);
    window.downloadFile();
    // QTRY is needed because the box is recorded only once the answering timer fires.
    QTRY_COMPARE(m_boxes.size(), 1);
    // Only the start is compared, so further text after the message does not fail the row.
    QVERIFY2(m_boxes.first().startsWith(box), qPrintable(m_boxes.first()));
    QVERIFY(!window.isDownloading());
    QVERIFY(filesUnder(m_local).isEmpty());
}

void TestUpdaterHttp::cancelledDownloadLeavesNothing() {
    HttpWindow window(nullptr);
    window.Slot_EditNetWorkPath(url("image.bin"));
    window.Slot_EditLocalFileName(m_local);
    window.downloadFile();
    // The request must already be in flight, so the cancel meets a running reply.
    QVERIFY(window.isDownloading());
    window.cancelDownload();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isDownloading(), 20000);
    // A cancelled transfer leaves no partial file behind.
    QVERIFY(filesUnder(m_local).isEmpty());
}

void TestUpdaterHttp::pathSettings_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("last element of a URL") << "http://host/a/b.bin"
                                           << "b.bin";
    QTest::newRow("text without a slash is the name") << "plain.bin"
                                                      << "plain.bin";
    QTest::newRow("trailing slash gives an empty name") << "http://host/dir/"
                                                        << "";
}

void TestUpdaterHttp::pathSettings() {
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    HttpWindow window(nullptr);
    window.Slot_EditNetWorkPath(path);
    window.Slot_EditLocalFileName("/some/folder");
    QCOMPARE(window.slot_GetNetWorkPath(), path);
    QCOMPARE(window.slot_GetLocalFileName(), fileName);
    QCOMPARE(window.slot_GetLocalDirPath(), QString("/some/folder"));
}

void TestUpdaterHttp::progressDialog() {
    // The space stays in the label, so the dialog shows the URL in its displayed form.
    ProgressDialog dialog(QUrl("http://example.com/a b.bin"));
    QCOMPARE(dialog.windowTitle(), QString("Download Progress"));
    QCOMPARE(dialog.labelText(), QString("Downloading http://example.com/a b.bin."));
    QCOMPARE(dialog.minimumDuration(), 0);
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The received count becomes the value and the total becomes the maximum: 50 of 200.
    dialog.networkReplyProgress(50, 200);
    QCOMPARE(dialog.maximum(), 200);
    QCOMPARE(dialog.value(), 50);
}

void TestUpdaterHttp::progressDialogGoesWithItsRequest_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("completed download") << "image.bin" << false;
    QTest::newRow("failed download") << "missing.bin" << false;
    QTest::newRow("cancelled download") << "image.bin" << true;
}

void TestUpdaterHttp::progressDialogGoesWithItsRequest() {
    QFETCH(QString, path);
    QFETCH(bool, cancel);
    // The count is global, so this first waits for dialogs left by earlier tests to be deleted.
    QTRY_COMPARE(progressDialogs(), 0);
    HttpWindow window(nullptr);
    // Three requests on one window show that dialogs do not pile up across repeated downloads.
    for (int request = 0; request < 3; ++request) {
        QDir(m_local).removeRecursively();
        window.Slot_EditNetWorkPath(url(path));
        window.Slot_EditLocalFileName(m_local);
        window.downloadFile();
        // The dialog exists as soon as downloadFile returns.
        QCOMPARE(progressDialogs(), 1);
        if (cancel) {
            window.cancelDownload();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window.isDownloading(), 20000);
        // One dialog per request at most, gone once its request is over.
        QTRY_COMPARE(progressDialogs(), 0);
    }
}

void TestUpdaterHttp::progressDialogGoesWithTheWindow() {
    QTRY_COMPARE(progressDialogs(), 0);
    {
        HttpWindow window(nullptr);
        window.Slot_EditNetWorkPath(url("image.bin"));
        window.Slot_EditLocalFileName(m_local);
        window.downloadFile();
        QVERIFY(window.isDownloading());
        QCOMPARE(progressDialogs(), 1);
    }
    // Checked without QTRY: destroying the window in mid-download removes its dialog before the
    // scope ends, and no partial file is left.
    QCOMPARE(progressDialogs(), 0);
    QVERIFY(filesUnder(m_local).isEmpty());
}

void TestUpdaterHttp::sslErrorsEndTheRequest() {
    HttpWindow window(nullptr);
    // Called directly with a null reply, so no real TLS connection is needed.
    window.sslErrors(nullptr, {QSslError(QSslError::SelfSignedCertificate),
                               QSslError(QSslError::HostNameMismatch)});
    // The heading is followed by each error's errorString on its own line, in the order given.
    QCOMPARE(m_boxes, QStringList{"SSL Errors|One or more SSL errors has occurred:\n" +
                                  QSslError(QSslError::SelfSignedCertificate).errorString() + "\n" +
                                  QSslError(QSslError::HostNameMismatch).errorString()});
    // Only Abort is offered, so answerBoxes reached it through its first-button fallback.
    QCOMPARE(m_lastButtons, QMessageBox::StandardButtons(QMessageBox::Abort));
}

QTEST_MAIN(TestUpdaterHttp)
#include "tst_updater_http.moc"
