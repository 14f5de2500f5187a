// The window's never-started slots against a real local FTP server: the removable-drive update
// (real folders stand in for drives) with its thread, and the raw-client fetch LoadFile.
// The window is built without a device, so no version check runs beside these.

#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <memory>

#include "firmwareupdate.h"
#include "httpwindow.h"
#include "kplupdate.h"
#include "mainwindow.h"
#include "progressbarwait.h"
#include "scopedbus.h"
#include "updater_testsupport.h"

namespace {

// Credentials the local FTP server accepts; they reach the code under test through the environment
// set in initTestCase.
const QString kUser = QStringLiteral("kpl-user");
const QString kPassword = QStringLiteral("Kpl-s3cret-5150");
// Expected boxes in the "title|text" form that closeBoxes records.
const QString kMessage4 = QStringLiteral("information|checking your netWork,And Restart!");
const QString kMessage5 =
    QStringLiteral("information| New firmware detected, please click the Start Download button");
const QString kMessage6 = QStringLiteral("information|Update failed");

using updatertest::filesUnder;
using updatertest::readFile;
using updatertest::writeFile;

// Builds a 16-byte header whose first four bytes hold dspLength big-endian and whose other twelve
// stay zero, followed by dspLength + armLength pattern bytes; makeImage(64, 128) is 208 bytes
// beginning 00 00 00 40.
QByteArray makeImage(int dspLength, int armLength) {
    QByteArray bytes(16 + dspLength + armLength, '\0');
    qToBigEndian<quint32>(quint32(dspLength), bytes.data());
    for (int i = 16; i < bytes.size(); ++i) {
        bytes[i] = char((i * 13 + i / 256) & 0xFF);
    }
    return bytes;
}

}  // namespace

// Each test gets a fresh ScopedBus and MainWindow and empty program, server and drive folders; FTP
// settings come from environment variables set once, and a 20 ms timer closes every modal
// QMessageBox with Ok while recording its title and text.
class TestUpdaterKpl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void driveUpdate_data();
    void driveUpdate();
    void serverDownShowsMessage4AndLeavesTheDrive();
    void driveUpdateThroughTheThread();
    void initWithoutUpdaterDoesNothing();
    void buttonWithoutDriveDoesNothing();
    void buttonWithDriveDisablesItShowsBusyAndEmits();
    void removeErsFilesStaysInsideTheFolder();
    void writeTxtFileReplacesTheWholeContent();
    void loadErsSourceFileResults_data();
    void loadErsSourceFileResults();

    void loadFile_data();
    void loadFile();

    void windowHoldsAnIdleHttpWindowAndNoDriveUpdater();
    void resultBox_data();
    void resultBox();

private:
    void closeBoxes();
    QToolButton* button(const char* name) const;
    void serveKpl(const QByteArray& versionFile, const QString& dataName, const QByteArray& data);

    // Serves m_serverRoot with the credentials above for the whole run.
    updatertest::FtpServer m_server;
    QTemporaryDir m_sandbox;
    QString m_serverRoot;
    QString m_programFolder;
    // Ends with a slash; rows that need a drive path without one chop it off.
    QString m_drive;
    QTimer m_boxCloser;
    QStringList m_boxes;
    // Created before the window in init and reset after it in cleanup, so the window never
    // outlives the bus.
    std::unique_ptr<sim::ScopedBus> m_bus;
    std::unique_ptr<MainWindow> m_window;
};

void TestUpdaterKpl::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    m_serverRoot = m_sandbox.filePath("server");
    m_programFolder = m_sandbox.filePath("program");
    // The trailing slash matches how the drive root is passed to the update slots.
    m_drive = m_sandbox.filePath("drive") + "/";
    QVERIFY(QDir().mkpath(m_serverRoot));
    QString error;
    QVERIFY2(m_server.start(m_serverRoot, kUser, kPassword, &error), qPrintable(error));
    // Points the code's FTP host, port, user, password and timeout at the local server; the port
    // is swapped in one test and restored there.
    qputenv("TORVAKE_FTP_HOST", "127.0.0.1");
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(m_server.port()));
    qputenv("TORVAKE_FTP_USER", kUser.toUtf8());
    qputenv("TORVAKE_FTP_PASSWORD", kPassword.toUtf8());
    qputenv("TORVAKE_FTP_TIMEOUT", "5");
    // An English default locale keeps the message texts in the English the rows expect.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Downloads then land under the sandbox's program folder.
    MainWindow::setProgramFolder(m_programFolder);
    // The installed lambda ignores its int, so the end-of-process hook has no effect during the
    // tests.
    MainWindow::setProcessEnd([](int) {});
    connect(&m_boxCloser, &QTimer::timeout, this, &TestUpdaterKpl::closeBoxes);
    m_boxCloser.start(20);
}

void TestUpdaterKpl::init() {
    // All three folders are removed and then made again empty, so no file from an earlier row
    // remains.
    for (const QString& folder : {m_programFolder, m_serverRoot, m_drive}) {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }
    m_bus = std::make_unique<sim::ScopedBus>();
    // Set before the window is built, which is why the window is made per test.
    MainWindow::setBuildProductId(0x0522);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    // The "Equipment not found" box of the construction.
    QTRY_VERIFY(!m_boxes.isEmpty());
    // Cleared, so each test sees only the boxes it causes itself.
    m_boxes.clear();
}

void TestUpdaterKpl::cleanup() {
    m_window.reset();
    // Runs the pending deleteLater calls before the bus goes, so nothing the window scheduled
    // outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_bus.reset();
}

void TestUpdaterKpl::cleanupTestCase() {
    m_server.stop();
}

void TestUpdaterKpl::closeBoxes() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        return;
    }
    m_boxes << box->windowTitle() + "|" + box->text();
    // done(Ok) closes the box whatever buttons it offers.
    box->done(QMessageBox::Ok);
}

QToolButton* TestUpdaterKpl::button(const char* name) const {
    // Found by object name; the tests dereference the result directly, so the name must exist.
    return m_window->findChild<QToolButton*>(name);
}

void TestUpdaterKpl::serveKpl(const QByteArray& versionFile, const QString& dataName,
                              const QByteArray& data) {
    // A null version file means no KPL.txt on the server; an empty but non-null one still writes
    // an empty file.
    if (!versionFile.isNull()) {
        writeFile(m_serverRoot + "/KPL/KPL.txt", versionFile);
    }
    // An empty name writes no data file, so the row gets a server without it.
    if (!dataName.isEmpty()) {
        writeFile(m_serverRoot + "/KPL/" + dataName, data);
    }
}

void TestUpdaterKpl::driveUpdate_data() {
    QTest::addColumn<QByteArray>("serverVersion");  // null: no version file on the server
    QTest::addColumn<QString>("serverData");        // name of the data file on the server
    QTest::addColumn<QByteArray>("driveVersion");   // null: no KPL.txt on the drive
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QStringList>("driveFiles");  // after the update
    QTest::addColumn<QByteArray>("versionAfter");
    QTest::addColumn<bool>("checkEnabled");
    QTest::addColumn<QStringList>("boxes");

    // Sorted names, as filesUnder lists them.
    const QStringList untouched{"5000.ers", "DATA.ERS",    "KPL.txt",
                                "keep.txt", "notes.users", "old.ers"};
    // The lowercase .ers files are gone and the new one is added; DATA.ERS and notes.users survive
    // because only the lowercase ".ers" ending is removed.
    const QStringList updated{"5999.ers", "DATA.ERS", "KPL.txt", "keep.txt", "notes.users"};
    // 5000 on the drive is lower than 5999 on the server, so the update runs and KPL.txt becomes
    // "5999" with no line ending.
    QTest::newRow("drive 5000, server 5999: the ers files replaced, version 5999")
        << QByteArray("5999\r\n") << "5999.ers" << QByteArray("5000\r\n") << true << updated
        << QByteArray("5999") << true << QStringList{};
    QTest::newRow("drive root without a trailing slash is updated the same")
        << QByteArray("5999\n") << "5999.ers" << QByteArray("5000\n") << false << updated
        << QByteArray("5999") << true << QStringList{};
    QTest::newRow("drive 5999, server 5999: nothing changes")
        << QByteArray("5999\n") << "5999.ers" << QByteArray("5999\n") << true << untouched
        << QByteArray("5999\n") << false << QStringList{};
    // "v5000" is read as 0, which is lower than 1, so the drive is updated.
    QTest::newRow("drive version not a number counts as 0")
        << QByteArray("1\n") << "1.ers" << QByteArray("v5000\n") << true
        << QStringList{"1.ers", "DATA.ERS", "KPL.txt", "keep.txt", "notes.users"} << QByteArray("1")
        << true << QStringList{};
    QTest::newRow("drive without KPL.txt is never updated")
        << QByteArray("5999\n") << "5999.ers" << QByteArray() << true
        << QStringList{"5000.ers", "DATA.ERS", "keep.txt", "notes.users", "old.ers"} << QByteArray()
        << false << QStringList{};
    // The version check passes but the download finds nothing, so the drive is left as it was and
    // no box appears.
    QTest::newRow("data file missing on the server: the drive stays")
        << QByteArray("5999\n") << "" << QByteArray("5000\n") << true << untouched
        << QByteArray("5000\n") << false << QStringList{};
    // A version that is a relative path instead of a number; the check at the end of driveUpdate
    // shows no file appears outside the download folder.
    QTest::newRow("server version not a number: message 4, the drive stays")
        << QByteArray("../../x\n") << "" << QByteArray("5000\n") << true << untouched
        << QByteArray("5000\n") << false << QStringList{kMessage4};
}

void TestUpdaterKpl::driveUpdate() {
    QFETCH(QByteArray, serverVersion);
    QFETCH(QString, serverData);
    QFETCH(QByteArray, driveVersion);
    QFETCH(bool, trailingSlash);
    QFETCH(QStringList, driveFiles);
    QFETCH(QByteArray, versionAfter);
    QFETCH(bool, checkEnabled);
    QFETCH(QStringList, boxes);

    // The content names its own file, so a wrong file cannot pass for the right one.
    const QByteArray newData = "new data " + serverData.toUtf8();
    serveKpl(serverVersion, serverData, newData);
    // Mixes lowercase .ers files with names that must survive, such as the uppercase DATA.ERS and
    // notes.users.
    for (const char* name : {"5000.ers", "old.ers", "DATA.ERS", "notes.users", "keep.txt"}) {
        writeFile(m_drive + name, QByteArray("old ") + name);
    }
    if (!driveVersion.isNull()) {
        writeFile(m_drive + "KPL.txt", driveVersion);
    }
    // The flush button starts disabled; only a completed update turns it on.
    QVERIFY(!button("TBFlush")->isEnabled());

    updatertest::OutputCapture capture;
    // The slot is called directly on the GUI thread; the short wait after it lets queued work
    // finish.
    m_window->Slot_LoadKplFileOfNetWork(trailingSlash ? m_drive : m_drive.chopped(1));
    QTest::qWait(50);
    const QByteArray output = capture.finish();

    QCOMPARE(filesUnder(m_drive), driveFiles);
    QCOMPARE(readFile(m_drive + "KPL.txt"), versionAfter);
    if (checkEnabled) {
        // The new data file is named after the version, e.g. "5999" gives 5999.ers.
        QCOMPARE(readFile(m_drive + QString::fromUtf8(versionAfter) + ".ers"), newData);
    }
    QCOMPARE(readFile(m_drive + "notes.users"), QByteArray("old notes.users"));
    QCOMPARE(button("TBFlush")->isEnabled(), checkEnabled);
    QTRY_COMPARE(m_boxes, boxes);
    // The captured output must not contain the password.
    QVERIFY(!output.contains(kPassword.toUtf8()));
    // Nothing lands outside the program's download folder.
    QVERIFY(!QFileInfo::exists(m_sandbox.filePath("x")));
}

void TestUpdaterKpl::serverDownShowsMessage4AndLeavesTheDrive() {
    writeFile(m_drive + "KPL.txt", "5000\n");
    writeFile(m_drive + "5000.ers", "old");
    // A port with nothing listening makes the server unreachable.
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(updatertest::closedPort()));
    updatertest::OutputCapture capture;
    m_window->Slot_LoadKplFileOfNetWork(m_drive);
    QTRY_COMPARE(m_boxes, QStringList{kMessage4});
    capture.finish();
    // Restored before the comparisons below, which can return early and would otherwise leave
    // later tests pointing at the dead port.
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(m_server.port()));
    QCOMPARE(filesUnder(m_drive), (QStringList{"5000.ers", "KPL.txt"}));
    QCOMPARE(readFile(m_drive + "KPL.txt"), QByteArray("5000\n"));
}

void TestUpdaterKpl::driveUpdateThroughTheThread() {
    serveKpl("6001\n", "6001.ers", "fresh");
    writeFile(m_drive + "KPL.txt", "6000\n");
    writeFile(m_drive + "6000.ers", "stale");
    // The updater is registered with the window and started as a thread; Slot_InitKPLUpdate then
    // hands it the drive.
    KPLUpdate updater(m_window.get(), nullptr);
    m_window->setKplUpdate(&updater);
    updater.start();
    updatertest::OutputCapture capture;
    m_window->Slot_InitKPLUpdate(m_drive);
    // Waits up to 20 s; the flush button turning on marks the end of the update in the thread.
    QTRY_VERIFY_WITH_TIMEOUT(button("TBFlush")->isEnabled(), 20000);
    capture.finish();
    QCOMPARE(filesUnder(m_drive), (QStringList{"6001.ers", "KPL.txt"}));
    QCOMPARE(readFile(m_drive + "6001.ers"), QByteArray("fresh"));
    QCOMPARE(readFile(m_drive + "KPL.txt"), QByteArray("6001"));
    // The thread is stopped and joined, then unregistered, so the window keeps no pointer to this
    // stack object.
    updater.Stop();
    QVERIFY(updater.wait(5000));
    m_window->setKplUpdate(nullptr);
}

void TestUpdaterKpl::initWithoutUpdaterDoesNothing() {
    serveKpl("6001\n", "6001.ers", "fresh");
    writeFile(m_drive + "KPL.txt", "6000\n");
    // No updater is registered, so the call must start nothing.
    m_window->Slot_InitKPLUpdate(m_drive);
    QTest::qWait(100);
    // Only the old KPL.txt remains and nothing was downloaded.
    QCOMPARE(filesUnder(m_drive), QStringList{"KPL.txt"});
}

void TestUpdaterKpl::buttonWithoutDriveDoesNothing() {
    auto* kpl = button("Btn_KPL_Update");
    kpl->setEnabled(true);
    QSignalSpy spy(m_window.get(), &MainWindow::KPL_DiskNumber);
    // With no drive recorded the click handler returns early: the button stays enabled, no signal
    // is emitted and the busy widget stays hidden.
    m_window->on_Btn_KPL_Update_clicked();
    QVERIFY(kpl->isEnabled());
    QVERIFY(spy.isEmpty());
    QVERIFY(!m_window->findChild<ProgressBarWait*>()->isVisible());
}

void TestUpdaterKpl::buttonWithDriveDisablesItShowsBusyAndEmits() {
    auto* kpl = button("Btn_KPL_Update");
    kpl->setEnabled(true);
    // Records a drive, which the click then passes on in KPL_DiskNumber.
    m_window->recordDrivePath(QStringLiteral("F:/"));
    QSignalSpy spy(m_window.get(), &MainWindow::KPL_DiskNumber);
    // Joined by name to the (hidden) button's click.
    kpl->click();
    QVERIFY(!kpl->isEnabled());
    QCOMPARE(spy.size(), 1);
    // Emitted once, with the recorded drive path as its argument.
    QCOMPARE(spy.first().first().toString(), QStringLiteral("F:/"));
    QVERIFY(m_window->findChild<ProgressBarWait*>()->isVisible());
}

void TestUpdaterKpl::removeErsFilesStaysInsideTheFolder() {
    const QString folder = m_sandbox.filePath("stick");
    QDir(folder).removeRecursively();
    writeFile(folder + "/a.ers", "a");
    writeFile(folder + "/sub/b.ers", "b");
    // The upper-case extension and the file in a subfolder must both survive.
    writeFile(folder + "/c.ERS", "c");
    // A sibling whose name the folder's name is a prefix of.
    writeFile(m_sandbox.filePath("stickx.ers"), "sibling");
    KPLUpdate updater(m_window.get(), nullptr);
    updater.Slot_FindAllErsFile(folder);
    // Only the lowercase .ers files at the top of the folder are removed.
    QCOMPARE(filesUnder(folder), (QStringList{"c.ERS", "sub/b.ers"}));
    QVERIFY(QFileInfo::exists(m_sandbox.filePath("stickx.ers")));
    // The sibling is removed by hand so it does not linger in the sandbox for later tests.
    QFile::remove(m_sandbox.filePath("stickx.ers"));
}

void TestUpdaterKpl::writeTxtFileReplacesTheWholeContent() {
    writeFile(m_drive + "KPL.txt", "123456789\nsecond line\n");
    QString data = QStringLiteral("5999");
    // Returns 0, and the old two lines are replaced by "5999" with no line ending.
    QCOMPARE(m_window->WriteTxtFile(m_drive + "KPL.txt", data), 0);
    QCOMPARE(readFile(m_drive + "KPL.txt"), QByteArray("5999"));
}

void TestUpdaterKpl::loadErsSourceFileResults_data() {
    QTest::addColumn<QByteArray>("serverVersion");
    QTest::addColumn<QString>("serverData");
    // A path starting with "file/" is compared against the program folder; "-1" and "" are
    // compared as they are.
    QTest::addColumn<QString>("result");  // relative to the program folder; "-1" and "" as is
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("version file and data file present: the local path")
        << QByteArray("5999\n") << "5999.ers"
        << "file/KPL/5999.ers" << QStringList{};
    QTest::newRow("version file missing: -1 and message 4") << QByteArray() << ""
                                                            << "-1" << QStringList{kMessage4};
    QTest::newRow("data file missing: empty") << QByteArray("5999\n") << ""
                                              << "" << QStringList{};
}

void TestUpdaterKpl::loadErsSourceFileResults() {
    QFETCH(QByteArray, serverVersion);
    QFETCH(QString, serverData);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);
    serveKpl(serverVersion, serverData, "payload");
    updatertest::OutputCapture capture;
    // Both paths name KPL.txt: the first is where it sits on the server, the second where it lands
    // under the program folder.
    const QString path = m_window->Slot_LoadErsSourceFile(QStringLiteral("/KPL/KPL.txt"),
                                                          QStringLiteral("KPL/KPL.txt"));
    QTest::qWait(100);
    capture.finish();
    if (result.startsWith("file/")) {
        // The returned path is cleaned first, since only its meaning is checked, not its exact
        // separators.
        QCOMPARE(QDir::cleanPath(path), m_programFolder + "/" + result);
        QCOMPARE(readFile(path), QByteArray("payload"));
    } else {
        QCOMPARE(path, result);
    }
    QTRY_COMPARE(m_boxes, boxes);
}

void TestUpdaterKpl::loadFile_data() {
    QTest::addColumn<QString>("serverName");  // fetched
    QTest::addColumn<QByteArray>("content");  // null: not on the server
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<QStringList>("localFiles");

    const QByteArray image = makeImage(64, 128);
    // A well-formed image brings message 5 and enables the Start button, toolButton_2.
    QTest::newRow("image: message 5 and Start enabled")
        << "XTB0550/5999.bin" << image << QStringList{kMessage5} << true
        << QStringList{"XTB0550/5999.bin"};
    // A name not ending in bin is only downloaded; no box appears and Start stays off.
    QTest::newRow("name without bin: downloaded, nothing shown")
        << "XTB0550/XTB0550.txt" << QByteArray("5999\n") << QStringList{} << false
        << QStringList{"XTB0550/XTB0550.txt"};
    QTest::newRow("missing on the server: message 6")
        << "XTB0550/6000.bin" << QByteArray() << QStringList{kMessage6} << false << QStringList{};
    // QByteArray("") is not null, so an empty file is served and its size of 0 counts as a
    // failure.
    QTest::newRow("empty file has size 0: message 6")
        << "XTB0550/6001.bin" << QByteArray("") << QStringList{kMessage6} << false << QStringList{};
    // 100 bytes of 'x' make a malformed image; it is downloaded, then removed.
    QTest::newRow("malformed image: removed, message 6")
        << "XTB0550/6002.bin" << QByteArray(100, 'x') << QStringList{kMessage6} << false
        << QStringList{};
}

void TestUpdaterKpl::loadFile() {
    QFETCH(QString, serverName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, boxes);
    QFETCH(bool, startEnabled);
    QFETCH(QStringList, localFiles);
    if (!content.isNull()) {
        writeFile(m_serverRoot + "/" + serverName, content);
    }
    const QString local = m_sandbox.filePath("loaded");
    QDir(local).removeRecursively();
    // The XTB0550 subfolder is made beforehand, so the fetch has a folder to write into.
    QVERIFY(QDir().mkpath(local + "/XTB0550"));
    QVERIFY(!button("toolButton_2")->isEnabled());

    updatertest::OutputCapture capture;
    m_window->LoadFile(serverName, local);
    QTRY_COMPARE(m_boxes, boxes);
    QTest::qWait(50);
    const QByteArray output = capture.finish();

    QCOMPARE(filesUnder(local), localFiles);
    if (!localFiles.isEmpty()) {
        QCOMPARE(readFile(local + "/" + serverName), content);
    }
    QCOMPARE(button("toolButton_2")->isEnabled(), startEnabled);
    // The protocol trace shows the USER command but must never show the password.
    QVERIFY(output.contains("USER " + kUser.toUtf8()));
    QVERIFY2(!output.contains(kPassword.toUtf8()), output.constData());
}

void TestUpdaterKpl::windowHoldsAnIdleHttpWindowAndNoDriveUpdater() {
    HttpWindow* http = m_window->httpDownloadWindow();
    QVERIFY(http);
    // The window owns the HttpWindow as its child, so it is removed with the window.
    QCOMPARE(http->parent(), m_window.get());
    QVERIFY(!http->isDownloading());
    // No updater is registered until a test sets one with setKplUpdate.
    QVERIFY(!m_window->kplUpdater());
}

void TestUpdaterKpl::resultBox_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("box");
    // The test runs under C.UTF-8, an English system locale.
    QTest::newRow("success on an English system") << true << "Warning|Update is Successful";
    QTest::newRow("failure on an English system") << false << "Warning|Update failed";
}

void TestUpdaterKpl::resultBox() {
    QFETCH(bool, success);
    QFETCH(QString, box);
    KPLUpdate updater(m_window.get(), nullptr);
    // The box is modal and is closed by the timer inside its own event loop, so m_boxes is already
    // filled when the call returns and no QTRY is needed.
    updater.Slot_FlushInformationTip(success);
    QCOMPARE(m_boxes, QStringList{box});
}

QTEST_MAIN(TestUpdaterKpl)
#include "tst_updater_kpl.moc"
