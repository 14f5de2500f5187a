// The updater's window against the simulated devices and a local FTP server: start-up, the
// update check with each of its outcomes, the upload through the window's own timers, plug and
// unplug. The process-ending paths are seen through the window's process-end seam.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

#include "firmwareupdate.h"
#include "helptext.h"
#include "hid/devicelink.h"
#include "hid/wheelprotocol.h"
#include "mainwindow.h"
#include "messageboxbuttons.h"
#include "messagelog.h"
#include "progressbarcolor.h"
#include "progressbarwait.h"
#include "roundcircle.h"
#include "scopedbus.h"
#include "steeringwheel.h"
#include "updatablebase.h"
#include "updater_testsupport.h"
#include "usbthread.h"

namespace {

// Exercises the updater's MainWindow against a simulated device bus and a local FTP server, with
// one Qt Test slot per behaviour and most of them fed rows by a _data companion. initTestCase
// starts the server once, points the window at it through environment variables, installs a
// process-end hook that only records exit codes, and starts a 20 ms timer whose closeBoxes slot
// records and dismisses any modal message box. init gives each test empty program and server
// folders, an English locale and a fresh bus. cleanup tears the window down before the device and
// bus, then checks the buttons of every recorded box.
const QString kUser = QStringLiteral("torvake");
const QString kPassword = QStringLiteral("Wnd-s3cret-77");
// Upper bound for each wait on the start-up check, which needs both the device's version reply and
// the FTP transfers; kept generous so a slow machine does not fail a row.
constexpr int kCheckTimeoutMs = 20000;

using Part = sim::Bootloader::Part;

// How the driver stops taking the upload's reports.
enum class Refusal {
    FromStart,       // every report from the press of Start on
    FromDspChunk,    // every report from the given DSP chunk on
    FromArmChunk,    // every report from the given ARM chunk on
    UnplugAfterArm,  // the device is unplugged in the send of the given ARM chunk
};

// A structurally valid image: DSP part of dspLength bytes, ARM part of armLength bytes, each
// byte different from its neighbours so that a shifted or repeated chunk shows.
QByteArray makeImage(int dspLength, int armLength) {
    // Layout the tests rely on: a 16-byte header, then dspLength DSP bytes, then armLength ARM
    // bytes. makeImage(200, 400) gives 616 bytes, with the DSP part at 16..215 and the ARM part at
    // 216..615. The array starts zeroed, so header bytes 4..7 and 12..15 stay zero.
    QByteArray bytes(16 + dspLength + armLength, '\0');
    // Big-endian DSP length at offset 0; the malformed-image rows overwrite exactly these four
    // bytes (with 203 or 4000) to break an otherwise valid image.
    qToBigEndian<quint32>(quint32(dspLength), bytes.data());
    // A fixed value at offset 8 that every built image shares; no test changes it.
    qToBigEndian<quint32>(0x12345678u, bytes.data() + 8);
    // A step of 7 plus one extra per 256 bytes keeps neighbours distinct. Offset 16 gets 112 and
    // offset 17 gets 119, and at the 255 to 256 boundary the values are 249 and 1 rather than a
    // repeat.
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

using updatertest::filesUnder;
using updatertest::writeFile;

// The buttons of each kind of box (as messageBoxButtons gives them): the Chinese box has one
// "确 定", the completion box one "确定" or "Ok", the English warning box one Yes, none of them a
// default button; the check's English information box has one OK, its default. Empty for a box
// of no known kind.
QString buttonsOfItsKind(const QString& box) {
    // Boxes are recorded as "title|text". Section 0 is the title, and section 1 with no end bound
    // keeps all the rest, so a text that itself contains '|' still comes out whole.
    const QString title = box.section('|', 0, 0);
    const QString text = box.section('|', 1);
    // The Chinese information title covers two kinds: the completion text gets "确定", and every
    // other text gets the spaced "确 定".
    if (title == QString::fromUtf8("信息"))
        return text == QString::fromUtf8("更新成功!") ? QString::fromUtf8("确定")
                                                      : QString::fromUtf8("确 定");
    // English information boxes: the completion box's "Ok" differs from the check box's "OK*".
    // Going by the comment above, the star marks the default button.
    if (title == "information")
        return text == "Update Complete!" ? "Ok" : "OK*";
    // Warnings show a single Yes button; the & is its mnemonic marker as Qt keeps it in the button
    // text.
    if (title == "Warning")
        return "&Yes";
    // An unknown title gives an empty string, so cleanup fails for a box of any other kind unless
    // messageBoxButtons also returned empty for it.
    return QString();
}

// Recognises the device's version read request by its first four bytes; a report shorter than four
// bytes is never one. Byte 0 is compared through quint8 because char may be signed, and 0x80 would
// then read as negative.
bool isReadRequest(const QByteArray& report) {
    return report.size() >= 4 && quint8(report[0]) == 0x80 && report[1] == 0x03 &&
           report[2] == 0x01 && report[3] == 0x00;
}

}  // namespace

// Lets the Refusal enum travel through QTest data columns and QFETCH in
// refusedUploadReportEndsTheUpload.
Q_DECLARE_METATYPE(Refusal)

class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, init and cleanup around each test function, and
    // cleanupTestCase last. Each *_data slot fills the table of rows its test function runs.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void titlesAndTexts_data();
    void titlesAndTexts();
    void checkOutcomes_data();
    void checkOutcomes();
    void imageThatDoesNotArriveIsSaidAndCheckTriesAgain_data();
    void imageThatDoesNotArriveIsSaidAndCheckTriesAgain();
    void noReplyWithinTenSecondsIsTimeOut();
    void uploadDspTwoHundredArmFourHundred_data();
    void uploadDspTwoHundredArmFourHundred();
    void refusedUploadReportEndsTheUpload_data();
    void refusedUploadReportEndsTheUpload();
    void malformedImageIsRefusedBeforeAnyReport_data();
    void malformedImageIsRefusedBeforeAnyReport();
    void startWithoutDevice_data();
    void startWithoutDevice();
    void plugIsHandledOnceForUsbAndHidMessages();
    void unplugTurnsDiscRedAndEndsReader();
    void repeatedPlugCyclesLeaveOneReader();
    void otherProductIsIgnored();
    void deviceWithoutWriteHandle_data();
    void deviceWithoutWriteHandle();
    void arrivalQueriesTheVersionOnceTheNodeOpens();
    void arrivalThatNeverOpensIsNamedOnce();
    void refusedDescriptorIsNamedOncePerArrival_data();
    void refusedDescriptorIsNamedOncePerArrival();
    void removalInTheArrivalWaitIsFoundMissingAtItsEnd();
    void replugAfterARemovalInTheArrivalWait_data();
    void replugAfterARemovalInTheArrivalWait();
    void helpShowsThePictureOfBuildAndLanguage_data();
    void helpShowsThePictureOfBuildAndLanguage();
    void closeButtonEndsWithZero();
    void dragFollowsTheLeftButtonOnly();
    void testButtonSendsTheTestReport();
    void refusedReportDoesNotBlockTheNext();
    void firstDriveFromMask_data();
    void firstDriveFromMask();

private:
    void closeBoxes();
    void setChinese(bool chinese);
    std::shared_ptr<sim::UpdatableDevice> makeDevice(int product, int firmware);
    void openWindow(int product);
    QToolButton* button(const char* name) const;
    QString label() const;
    RoundCircle* disc() const;
    // The feature reports the device got, without the read requests.
    QVector<QByteArray> reportsAfterReadRequests() const;
    void serve(const QString& model, const QByteArray& listing, const QString& imageName = {},
               const QByteArray& image = {});

    // Started once in initTestCase and stopped in cleanupTestCase. The test that needs a
    // misbehaving server starts its own on the same root.
    updatertest::FtpServer m_server;
    // Holds the server root and the program folder; init wipes and recreates both before each
    // test.
    QTemporaryDir m_sandbox;
    QString m_serverRoot;
    QString m_programFolder;
    // Fires every 20 ms, including inside the nested event loop of a modal box. This is how boxes
    // opened by the window get recorded and closed without a user.
    QTimer m_boxCloser;
    QStringList m_boxes;            // "title|text" of every box, in order
    QStringList m_boxButtons;       // the buttons of each of those boxes (messageBoxButtons)
    std::function<void()> m_atBox;  // runs while each box is open, before it is closed
    // Codes passed to the window's process-end hook; a non-empty list is how tests see that the
    // window would have ended the process.
    QList<int> m_exitCodes;
    // Recreated by init and released in cleanup after the device, so every test starts on an empty
    // simulated bus.
    std::unique_ptr<sim::ScopedBus> m_bus;
    // Shared with the bus; cleanup drops the test's reference only after the window is gone.
    std::shared_ptr<sim::UpdatableDevice> m_device;
    // Created by openWindow and reset first in cleanup, so the window lets go of its reader before
    // the device and bus go.
    std::unique_ptr<MainWindow> m_window;
};

void TestUpdaterWindow::initTestCase() {
    // QTemporaryDir removes the sandbox when the test object is destroyed; if it is not valid,
    // none of the folders below can be created.
    QVERIFY(m_sandbox.isValid());
    m_serverRoot = m_sandbox.filePath("server");
    m_programFolder = m_sandbox.filePath("program");
    QVERIFY(QDir().mkpath(m_serverRoot));
    QString error;
    // The server serves m_serverRoot and accepts only kUser with kPassword; if it cannot start,
    // the error text is printed with the failure.
    QVERIFY2(m_server.start(m_serverRoot, kUser, kPassword, &error), qPrintable(error));
    // These variables steer the window's update check to the local server. checkOutcomes shows the
    // port one matters by swapping it for a closed port, and init sets the port again because some
    // tests replace it.
    qputenv("TORVAKE_FTP_HOST", "127.0.0.1");
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(m_server.port()));
    qputenv("TORVAKE_FTP_USER", kUser.toUtf8());
    qputenv("TORVAKE_FTP_PASSWORD", kPassword.toUtf8());
    qputenv("TORVAKE_FTP_TIMEOUT", "5");

    // Static settings picked up by each window made later. Downloads land under this folder, and
    // ending the process only appends the code to m_exitCodes, so the test process survives.
    MainWindow::setProgramFolder(m_programFolder);
    MainWindow::setProcessEnd([this](int code) { m_exitCodes << code; });
    // The box closer is connected and started once, and it runs through the whole test case rather
    // than per test.
    connect(&m_boxCloser, &QTimer::timeout, this, &TestUpdaterWindow::closeBoxes);
    m_boxCloser.start(20);
}

void TestUpdaterWindow::init() {
    // Empty folders for each test, so files downloaded by one test cannot satisfy another test's
    // check.
    QDir(m_programFolder).removeRecursively();
    QDir(m_serverRoot).removeRecursively();
    QVERIFY(QDir().mkpath(m_programFolder));
    QVERIFY(QDir().mkpath(m_serverRoot));
    // Restores the real server's port, which checkOutcomes and the faulty-server test overwrite.
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(m_server.port()));
    m_boxes.clear();
    m_boxButtons.clear();
    // Drops a hook left by the previous test, so boxes met by this test run none until it sets its
    // own.
    m_atBox = nullptr;
    m_exitCodes.clear();
    // English is the default; rows that want Chinese call setChinese again before the window is
    // made.
    setChinese(false);
    // A new scoped bus per test; devices are plugged into it either before or after the window
    // opens.
    m_bus = std::make_unique<sim::ScopedBus>();
}

void TestUpdaterWindow::cleanup() {
    // The hook goes first: hooks capture a test's locals by reference, and boxes may still open
    // while the window is torn down.
    m_atBox = nullptr;
    // The window goes before the device and bus, so its reader and handles are released while the
    // device still exists.
    m_window.reset();
    // Readers released with deleteLater go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The device and then the bus follow the window.
    m_device.reset();
    m_bus.reset();
    // Every box the test met has the buttons of its kind.
    QCOMPARE(m_boxButtons.size(), m_boxes.size());
    // Each box must show exactly the buttons of its kind; for example, a "Warning|..." box must
    // have recorded "&Yes".
    for (int i = 0; i < m_boxes.size(); ++i) {
        const QString kind = buttonsOfItsKind(m_boxes[i]);
        QVERIFY2(m_boxButtons[i] == kind,
                 qPrintable(m_boxes[i] + ": " + m_boxButtons[i] + ", expected " + kind));
    }
}

void TestUpdaterWindow::cleanupTestCase() {
    m_server.stop();
}

void TestUpdaterWindow::closeBoxes() {
    // Only a QMessageBox counts; any other modal widget is left open and the poll returns.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    // Title and text are joined with '|', the same form buttonsOfItsKind and the expected lists
    // use.
    m_boxes << box->windowTitle() + "|" + box->text();
    m_boxButtons << messageBoxButtons(box);
    // The hook runs while the box is still open, so it sees the window's state at the moment the
    // box shows.
    if (m_atBox)
        m_atBox();
    // Closing with Ok ends the box's own event loop and lets the window's code after the box go
    // on.
    box->done(QMessageBox::Ok);
}

void TestUpdaterWindow::setChinese(bool chinese) {
    // QLocale::setDefault affects only locales made afterwards, so tests call this before
    // openWindow for the window's texts to follow it.
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                : QLocale(QLocale::English, QLocale::UnitedStates));
}

std::shared_ptr<sim::UpdatableDevice> TestUpdaterWindow::makeDevice(int product, int firmware) {
    std::shared_ptr<sim::UpdatableDevice> device;
    // The wheel product id gets a steering-wheel simulation. Any other id gets an updatable base,
    // including ids the window does not accept.
    if (product == proto::kSteeringWheelProductId)
        device = std::make_shared<sim::SteeringWheel>();
    else
        device = std::make_shared<sim::UpdatableBase>();
    // The firmware version the device gives in reply to the window's read request.
    device->setFirmwareVersion(quint16(firmware));
    return device;
}

void TestUpdaterWindow::openWindow(int product) {
    // The product id is a static setting the window reads when it is built, so it has to be set
    // before construction.
    MainWindow::setBuildProductId(product);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
}

QToolButton* TestUpdaterWindow::button(const char* name) const {
    // Returns null when no QToolButton of that name exists; callers dereference the result
    // directly.
    return m_window->findChild<QToolButton*>(name);
}

QString TestUpdaterWindow::label() const {
    // Dereferences the label directly, so a window without LB_Version would crash here rather than
    // fail a check.
    return m_window->findChild<QLabel*>("LB_Version")->text();
}

RoundCircle* TestUpdaterWindow::disc() const {
    return m_window->findChild<RoundCircle*>("roundCircle");
}

QVector<QByteArray> TestUpdaterWindow::reportsAfterReadRequests() const {
    QVector<QByteArray> reports;
    // Keeps the device's record order and drops every version read request, so only command and
    // upload reports remain.
    for (const auto& record : m_device->featureReports()) {
        if (!isReadRequest(record.bytes))
            reports << record.bytes;
    }
    return reports;
}

void TestUpdaterWindow::serve(const QString& model, const QByteArray& listing,
                              const QString& imageName, const QByteArray& image) {
    // A null listing puts no listing on the server, while an empty but non-null one writes an
    // empty file. The "listing missing" and "listing empty" rows rely on this difference.
    if (!listing.isNull())
        writeFile(m_serverRoot + "/" + model + "/" + model + ".txt", listing);
    // The image goes beside the listing in the model's folder; the tests name it after the listed
    // version plus .bin.
    if (!imageName.isEmpty())
        writeFile(m_serverRoot + "/" + model + "/" + imageName, image);
}

// ---------------------------------------------------------------------------------------------

void TestUpdaterWindow::titlesAndTexts_data() {
    // As the row names show, 0x0522 is the base build and 0x0524 the wheel build; there is one row
    // for each pairing of build and language.
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("check");
    QTest::newRow("base_updater on an English system") << 0x0522 << false << "BaseUpdateOnLine"
                                                       << "Start DownLoad"
                                                       << "Check Update";
    QTest::newRow("wheel_updater on a Chinese system")
        << 0x0524 << true << QString::fromUtf8("方向盘在线更新") << QString::fromUtf8("开始下载")
        << QString::fromUtf8("更新");
    QTest::newRow("base_updater on a Chinese system")
        << 0x0522 << true << QString::fromUtf8("基座在线更新") << QString::fromUtf8("开始下载")
        << QString::fromUtf8("更新");
    QTest::newRow("wheel_updater on an English system") << 0x0524 << false << "WheelUpdateOnLine"
                                                        << "Start DownLoad"
                                                        << "Check Update";
}

void TestUpdaterWindow::titlesAndTexts() {
    QFETCH(int, product);
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(QString, start);
    QFETCH(QString, check);
    setChinese(chinese);
    // The device does not answer the version query, so no check box appears while the titles and
    // texts are read.
    m_device = makeDevice(product, 5000);
    m_device->setAnswerReadRequests(false);
    // Plugged before the window exists, so the window finds the device at start-up rather than
    // through an arrival.
    m_bus->bus().plug(m_device, false);
    openWindow(product);

    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(m_window->findChild<QLabel*>("LB_VersionName")->text(), title);
    QCOMPARE(button("toolButton_2")->text(), start);
    QCOMPARE(button("TBFlush")->text(), check);
    QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The KPL update and test buttons exist but are hidden in every build and language.
    for (const char* hidden : {"Btn_KPL_Update", "Btn_test"})
        QVERIFY(!m_window->findChild<QWidget*>(hidden)->isVisible());
    // The local download folders exist beside the program.
    QVERIFY(QFileInfo(m_programFolder + "/file/XTB0550").isDir());
    QVERIFY(QFileInfo(m_programFolder + "/file/XTB0110").isDir());
}

void TestUpdaterWindow::checkOutcomes_data() {
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("listing");  // null: none on the server
    QTest::addColumn<QString>("imageName");   // empty: none on the server
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<bool>("checkEnabled");
    QTest::addColumn<QString>("versionLabel");
    QTest::addColumn<QStringList>("files");  // under <program>/file after the check
    QTest::addColumn<bool>("red");           // the disc is red and turns anticlockwise

    // The image every row with a good download serves: 616 bytes, with a DSP part of 200 and an
    // ARM part of 400.
    const QByteArray good = makeImage(200, 400);
    QByteArray pastEnd = good;
    // A DSP length of 4000 in a 616-byte file runs past the file's end.
    qToBigEndian<quint32>(4000, pastEnd.data());
    const QByteArray none;
    // Messages 1 and 4 share this English text, so rows naming msg1 and msg4 differ only in the
    // case they cover.
    const QString msg1 = "information|checking your netWork,And Restart!";
    const QString msg3 = "information|The current firmware is the latest firmware";
    const QString msg4 = msg1;
    // The space after '|' is part of the box's text as the window shows it.
    const QString msg5 =
        "information| New firmware detected, please click the Start Download button";

    // Base firmware 5000 with a newer 5999 listed: the image is downloaded into file/XTB0550, both
    // tool buttons stay enabled, and the second listing line does not change the outcome.
    QTest::newRow("base 5000 with listing 5999: image in file/XTB0550, message 5")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("5999\n5000\n") << "5999.bin" << good
        << false << QStringList{msg5} << true << true << "Version: Base:5000 NewFirmware:5999"
        << QStringList{"XTB0550/5999.bin"} << false;
    QTest::newRow("Chinese base 5000 with listing 5999: message 5 in Chinese")
        << 0x0522 << true << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin" << good
        << false << QStringList{QString::fromUtf8("信息|检测到新固件,请点击开始下载按钮")} << true
        << true << QString::fromUtf8("版本信息: 基座:5000 新固件:5999")
        << QStringList{"XTB0550/5999.bin"} << false;
    // Equal versions download nothing and disable both tool buttons.
    QTest::newRow("same version: message 3 and both buttons disabled")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("5000\n") << "5000.bin" << good
        << false << QStringList{msg3} << false << false << "Version: Base:5000 NewFirmware:5000"
        << QStringList{} << false;
    // Compared as strings, "10000" sorts before "5000"; this row expects the numeric comparison
    // that finds 10000 newer.
    QTest::newRow("listing 10000 is newer than 5000 as a number")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("10000\n") << "10000.bin" << good
        << false << QStringList{msg5} << true << true << "Version: Base:5000 NewFirmware:10000"
        << QStringList{"XTB0550/10000.bin"} << false;
    // A version outside every model range ends the check with message 1, leaves the label empty
    // and disables both buttons.
    QTest::newRow("wheel 999 lies in no model range: message 1")
        << 0x0524 << false << 999 << "XTB0110" << QByteArray("1000\n") << "" << none << false
        << QStringList{msg1} << false << false << "" << QStringList{} << false;
    QTest::newRow("base 7000 lies in no model range: message 1")
        << 0x0522 << false << 7000 << "XTB0660" << QByteArray("7001\n") << "" << none << false
        << QStringList{msg1} << false << false << "" << QStringList{} << false;
    // serverDown makes checkOutcomes swap the port for a closed one, so the listing cannot be
    // fetched.
    QTest::newRow("server down: message 4")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin" << good
        << true << QStringList{msg4} << false << false << "" << QStringList{} << false;
    QTest::newRow("Chinese server down: message 4 in Chinese")
        << 0x0522 << true << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin" << good << true
        << QStringList{QString::fromUtf8("信息|请检查网络")} << false << false << ""
        << QStringList{} << false;
    // Missing, empty and malformed listings all end with the network message, with nothing
    // downloaded.
    QTest::newRow("listing missing: message 4")
        << 0x0522 << false << 5000 << "XTB0550" << none << "" << none << false << QStringList{msg4}
        << false << false << "" << QStringList{} << false;
    QTest::newRow("listing empty: message 4")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("") << "" << none << false
        << QStringList{msg4} << false << false << "" << QStringList{} << false;
    QTest::newRow("first line not a version: message 4")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("../x\n") << "" << none << false
        << QStringList{msg4} << false << false << "" << QStringList{} << false;
    // 4999 gives a red, anticlockwise disc with no box at all, so for this row the check's end is
    // seen by the busy indicator alone.
    QTest::newRow("base 4999: red disc, nothing downloaded")
        << 0x0522 << false << 4999 << "XTB0440" << QByteArray("4999\n") << "4999.bin" << good
        << false << QStringList{} << false << false << "" << QStringList{} << true;
    // The wheel at 1500 uses folder XTB0110, and its label names the wheel.
    QTest::newRow("wheel 1500 uses XTB0110 with no gate")
        << 0x0524 << false << 1500 << "XTB0110" << QByteArray("1600\n") << "1600.bin" << good
        << false << QStringList{msg5} << true << true << "Version: Wheel:1500 NewFirmware:1600"
        << QStringList{"XTB0110/1600.bin"} << false;
    // Nothing to upload: the user is told, Start stays disabled and Check allows another try.
    QTest::newRow("image missing on the server: Update failed")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("5999\n") << "" << none << false
        << QStringList{"information|Update failed"} << false << true
        << "Version: Base:5000 NewFirmware:5999" << QStringList{} << false;
    // A file that fails the image check is said, deleted, and leaves Start disabled.
    QTest::newRow("image of 300 bytes fails the image check: Update failed")
        << 0x0522 << false << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin"
        << good.left(300) << false << QStringList{"information|Update failed"} << false << true
        << "Version: Base:5000 NewFirmware:5999" << QStringList{} << false;
    // Chinese title and text for the same refusal. The version label is still filled because the
    // version step of the check succeeded.
    QTest::newRow("Chinese: image with a DSP length past its end fails the check: 更新失败")
        << 0x0522 << true << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin" << pastEnd
        << false << QStringList{QString::fromUtf8("信息|更新失败")} << false << true
        << QString::fromUtf8("版本信息: 基座:5000 新固件:5999") << QStringList{} << false;
    // A 10-byte image is shorter than the 16-byte header makeImage writes.
    QTest::newRow("wheel: image shorter than its header fails the check: Update failed")
        << 0x0524 << false << 1500 << "XTB0110" << QByteArray("1600\n") << "1600.bin"
        << QByteArray(10, 'x') << false << QStringList{"information|Update failed"} << false << true
        << "Version: Wheel:1500 NewFirmware:1600" << QStringList{} << false;
}

void TestUpdaterWindow::checkOutcomes() {
    QFETCH(int, product);
    QFETCH(bool, chinese);
    QFETCH(int, firmware);
    QFETCH(QString, model);
    QFETCH(QByteArray, listing);
    QFETCH(QString, imageName);
    QFETCH(QByteArray, image);
    QFETCH(bool, serverDown);
    QFETCH(QStringList, boxes);
    QFETCH(bool, startEnabled);
    QFETCH(bool, checkEnabled);
    QFETCH(QString, versionLabel);
    QFETCH(QStringList, files);
    QFETCH(bool, red);

    setChinese(chinese);
    serve(model, listing, imageName, image);
    // A closed port makes every FTP connection fail while the rest of the setup stays the same.
    if (serverDown)
        qputenv("TORVAKE_FTP_PORT", QByteArray::number(updatertest::closedPort()));
    m_device = makeDevice(product, firmware);
    m_bus->bus().plug(m_device, false);
    openWindow(product);

    // The check is over when the busy indicator has closed after the query was sent.
    auto* wait = m_window->findChild<ProgressBarWait*>();
    // Exactly one version query must go out. Waiting for it first keeps the later waits from
    // passing before the check has begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_device->readRequests() == 1, 5000);
    // The window has taken the device's reply.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->recordedFirmwareVersion() == firmware, kCheckTimeoutMs);
    // The hidden indicator alone is not enough, because a box may still be waiting for the closer,
    // so both must hold; the 4999 row expects no box and waits on the indicator only.
    QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible() && m_boxes.size() >= boxes.size(), kCheckTimeoutMs);
    // Widget changes of the check that may still be queued behind the last box.
    QTest::qWait(100);

    QCOMPARE(m_boxes, boxes);
    QCOMPARE(button("toolButton_2")->isEnabled(), startEnabled);
    QCOMPARE(button("TBFlush")->isEnabled(), checkEnabled);
    QCOMPARE(label(), versionLabel);
    QCOMPARE(filesUnder(m_programFolder + "/file"), files);
    // A usable device shows a blue disc turning clockwise, and every other outcome a red disc
    // turning anticlockwise; the colour and the direction are both checked.
    QCOMPARE(disc()->getPieColor1Start(), red ? QColor(255, 0, 0) : QColor(0, 0, 255));
    QCOMPARE(disc()->getClockWise(), !red);
    // The close and help buttons stay usable whatever the check did.
    QVERIFY(m_window->findChild<QPushButton*>("toolButton_4")->isEnabled());
    QVERIFY(m_window->findChild<QPushButton*>("pushButton")->isEnabled());

    // Start uploads only a downloaded image; otherwise nothing reaches the device.
    QMetaObject::invokeMethod(m_window.get(), "on_toolButton_2_clicked");
    // Time for the slot's immediate effects; later upload reports come from the window's timers.
    QTest::qWait(50);
    // An empty files list means nothing was downloaded. Then no report besides the read request
    // may reach the device, and the disc keeps its colour.
    if (files.isEmpty()) {
        QVERIFY(reportsAfterReadRequests().isEmpty());
        QCOMPARE(disc()->getPieColor1Start(), red ? QColor(255, 0, 0) : QColor(0, 0, 255));
    } else {
        // The enter-upgrade report went out and the image file was read and deleted.
        QVERIFY(!reportsAfterReadRequests().isEmpty());
        // The first command report must be the enter-upgrade report, matched on its first four
        // bytes as in the upload test.
        QCOMPARE(reportsAfterReadRequests().first().left(4), QByteArray::fromHex("800c55aa"));
        // Start has read the image and removed it from the program folder.
        QCOMPARE(filesUnder(m_programFolder + "/file"), QStringList{});
        // The upload goes on to its end, which shows as an exit code through the process-end hook.
        QTRY_VERIFY_WITH_TIMEOUT(!m_exitCodes.isEmpty(), 10000);
    }
}

void TestUpdaterWindow::imageThatDoesNotArriveIsSaidAndCheckTriesAgain_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("breakAfterBytes");  // 0: the server sends whole files
    QTest::addColumn<int>("downloads");        // downloads the server serves in all; -1: any
    QTest::addColumn<bool>("imageServed");
    QTest::addColumn<QString>("box");
    // Whole files come from the real server, with the image left off.
    QTest::newRow("image missing on the server: Update failed")
        << false << 0 << -1 << false << "information|Update failed";
    // The faulty server breaks off the image transfer after 100 bytes, so a partial file would
    // otherwise be on disk.
    QTest::newRow("image broken off after 100 bytes: Update failed")
        << false << 100 << -1 << true << "information|Update failed";
    QTest::newRow("Chinese: image missing on the server: 更新失败")
        << true << 0 << -1 << false << QString::fromUtf8("信息|更新失败");
    QTest::newRow("Chinese: image broken off after 100 bytes: 更新失败")
        << true << 100 << -1 << true << QString::fromUtf8("信息|更新失败");
    // The check read the listing, fetching it again for the image found it gone.
    QTest::newRow("listing gone at its second fetch: message 4")
        << false << 0 << 1 << true << "information|checking your netWork,And Restart!";
}

void TestUpdaterWindow::imageThatDoesNotArriveIsSaidAndCheckTriesAgain() {
    QFETCH(bool, chinese);
    QFETCH(int, breakAfterBytes);
    QFETCH(int, downloads);
    QFETCH(bool, imageServed);
    QFETCH(QString, box);
    setChinese(chinese);
    const QByteArray image = makeImage(200, 400);
    // Base 5000 with listing 5999; the image is on the server only when the row says so.
    serve("XTB0550", "5999\n", imageServed ? "5999.bin" : QString(), image);
    // A second, misbehaving server on the same root; it lives only as long as this test function.
    updatertest::FtpServer faulty;
    // Only rows that break off transfers or limit downloads need it; the image-missing rows use
    // the real server.
    if (breakAfterBytes > 0 || downloads >= 0) {
        QString error;
        QVERIFY2(faulty.start(m_serverRoot, kUser, kPassword, &error, 0,
                              updatertest::SizeCommand::Answered, breakAfterBytes, downloads),
                 qPrintable(error));
        // The window's check goes to the faulty server from here on; init restores the real port
        // for the next test.
        qputenv("TORVAKE_FTP_PORT", QByteArray::number(faulty.port()));
    }
    m_device = makeDevice(0x0522, 5000);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    auto* wait = m_window->findChild<ProgressBarWait*>();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->recordedFirmwareVersion() == 5000, kCheckTimeoutMs);
    // One box and the closed indicator mark the end of the check.
    QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible() && !m_boxes.isEmpty(), kCheckTimeoutMs);
    // Widget changes of the check that may still be queued behind the box.
    QTest::qWait(100);

    // Exactly one box: the failure is reported once. Start is disabled with nothing to upload,
    // while Check stays enabled for another try.
    QCOMPARE(m_boxes, QStringList{box});
    QVERIFY(!button("toolButton_2")->isEnabled());
    QVERIFY(button("TBFlush")->isEnabled());
    QCOMPARE(filesUnder(m_programFolder + "/file"), QStringList{});
    // No path is kept for an image that did not arrive whole.
    QVERIFY(m_window->downloadedImagePath().isEmpty());
    // Start has nothing to upload.
    QMetaObject::invokeMethod(m_window.get(), "on_toolButton_2_clicked");
    QVERIFY(reportsAfterReadRequests().isEmpty());

    // Once the server has the image whole, Check finds it.
    serve("XTB0550", "5999\n", "5999.bin", image);
    // Back to the real server, which now has the whole image.
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(m_server.port()));
    // A real click works here because Check stayed enabled.
    button("TBFlush")->click();
    // The second check queries the device again: two read requests in all.
    QTRY_VERIFY_WITH_TIMEOUT(m_device->readRequests() == 2, 5000);
    // Two boxes now, the failure and then the new-firmware message.
    QTRY_VERIFY_WITH_TIMEOUT(!wait->isVisible() && m_boxes.size() == 2, kCheckTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(m_boxes.last(),
             chinese
                 ? QString::fromUtf8("信息|检测到新固件,请点击开始下载按钮")
                 : "information| New firmware detected, please click the Start Download button");
    QVERIFY(button("toolButton_2")->isEnabled());
    QVERIFY(button("TBFlush")->isEnabled());
    QCOMPARE(filesUnder(m_programFolder + "/file"), QStringList{"XTB0550/5999.bin"});
    // The kept path holds exactly the bytes the server served.
    QCOMPARE(updatertest::readFile(m_window->downloadedImagePath()), image);
}

void TestUpdaterWindow::noReplyWithinTenSecondsIsTimeOut() {
    m_device = makeDevice(0x0522, 5000);
    // The device never replies, so only the window's own time-out can end the check.
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    // Started before the window, so the elapsed time covers the whole wait from the moment the
    // query is sent.
    QElapsedTimer clock;
    clock.start();
    openWindow(0x0522);
    // The query has gone out and the busy indicator is showing.
    QTRY_VERIFY_WITH_TIMEOUT(m_device->readRequests() == 1, 5000);
    QVERIFY(m_window->findChild<ProgressBarWait*>()->isVisible());
    // 15 s leaves room past the 10 s time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.isEmpty(), 15000);
    // The real 10 s: the box cannot come earlier than the time-out.
    QVERIFY2(clock.elapsed() >= 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_boxes, QStringList{"Warning|TimeOut"});
    // After a time-out both tool buttons are disabled and the indicator is closed.
    QVERIFY(!button("toolButton_2")->isEnabled());
    QVERIFY(!button("TBFlush")->isEnabled());
    QVERIFY(!m_window->findChild<ProgressBarWait*>()->isVisible());
}

void TestUpdaterWindow::uploadDspTwoHundredArmFourHundred_data() {
    QTest::addColumn<bool>("chinese");
    // neverAcknowledgeEnd makes the simulated bootloader leave both end markers unanswered.
    QTest::addColumn<bool>("neverAcknowledgeEnd");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("buttons");
    const QStringList english{
        "information| New firmware detected, please click the Start Download button",
        "information|Update Complete!"};
    // Completion is reported the same way in both cases; only the count of answers differs.
    QTest::newRow("the device acknowledges both end markers")
        << false << false << english << QStringList{"OK*", "Ok"};
    QTest::newRow("the device never answers an end marker")
        << false << true << english << QStringList{"OK*", "Ok"};
    QTest::newRow("the device never answers an end marker, Chinese")
        << true << true
        << QStringList{QString::fromUtf8("信息|检测到新固件,请点击开始下载按钮"),
                       QString::fromUtf8("信息|更新成功!")}
        << QStringList{QString::fromUtf8("确 定"), QString::fromUtf8("确定")};
}

void TestUpdaterWindow::uploadDspTwoHundredArmFourHundred() {
    QFETCH(bool, chinese);
    QFETCH(bool, neverAcknowledgeEnd);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, buttons);
    setChinese(chinese);
    const QByteArray image = makeImage(200, 400);
    serve("XTB0550", "5999\n", "5999.bin", image);
    m_device = makeDevice(0x0522, 5000);
    // Set before plugging, so it holds for the whole upload.
    m_device->bootloader().setNeverAcknowledgeEnd(neverAcknowledgeEnd);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    // An enabled Start means the check downloaded the image.
    QTRY_VERIFY_WITH_TIMEOUT(button("toolButton_2")->isEnabled(), kCheckTimeoutMs);
    // Drops the check's read request, so the records hold the upload alone.
    m_device->clearFeatureReports();

    // While the completion box is open: Start disabled, no timer of the window running, and the
    // ARM end marker the last report the device got.
    bool startEnabledAtBox = true;
    // Stays -1 if no box ran the hook.
    int runningTimersAtBox = -1;
    QByteArray lastReportAtBox;
    int answersAtBox = -1;
    // Runs at every box from here on, and each run overwrites the values, so what is left comes
    // from the last box, the completion box.
    m_atBox = [&] {
        startEnabledAtBox = button("toolButton_2")->isEnabled();
        runningTimersAtBox = 0;
        // Only the window's direct QTimer children are counted; timers owned by nested objects are
        // not.
        for (QTimer* timer : m_window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            runningTimersAtBox += timer->isActive() ? 1 : 0;
        const auto reports = m_device->featureReports();
        // First four bytes of the last report the device recorded, or empty if there is none.
        lastReportAtBox = reports.isEmpty() ? QByteArray() : reports.last().bytes.left(4);
        answersAtBox = m_device->bootloader().answers().size();
    };
    // A real click on the enabled button starts the upload.
    button("toolButton_2")->click();
    // Pressing Start twice is impossible: the tool buttons are disabled from the first press.
    QVERIFY(!button("toolButton_2")->isEnabled());
    QVERIFY(!button("TBFlush")->isEnabled());
    // The upload runs on the window's timers and finishes with an exit code through the
    // process-end hook.
    QTRY_VERIFY_WITH_TIMEOUT(!m_exitCodes.isEmpty(), 15000);
    // Exactly one exit, with code 0.
    QCOMPARE(m_exitCodes, QList<int>{0});
    QCOMPARE(m_boxes, boxes);
    QCOMPARE(m_boxButtons, buttons);
    QVERIFY(!startEnabledAtBox);
    QCOMPARE(runningTimersAtBox, 0);
    // The ARM end marker had already been sent when the completion box showed.
    QCOMPARE(lastReportAtBox, QByteArray::fromHex("800f4145"));
    if (neverAcknowledgeEnd) {
        // Acceptance, DSP handshake, the DSP window, the ARM handshake and two ARM windows:
        // nothing answered either end marker, and the completion came all the same.
        QCOMPARE(answersAtBox, 6);
        // No answer came after the box either.
        QCOMPARE(m_device->bootloader().answers().size(), 6);
    }

    // Every report in order: enter upgrade, DSP handshake, 25 DSP chunks at 16..208, the DSP
    // end marker, the ARM handshake, 50 ARM chunks at 216..608, the ARM end marker.
    QVector<QByteArray> expected;
    const auto command = [](const char* hex) { return QByteArray::fromHex(hex); };
    // Enter upgrade and the DSP handshake, each compared on four bytes.
    expected << command("800c55aa") << command("800c4453");
    // DSP chunks: 25 of them at offsets 16, 24, ..., 208, each made of the command prefix plus 8
    // image bytes.
    for (int offset = 16; offset <= 208; offset += 8)
        expected << command("800d") + image.mid(offset, 8);
    expected << command("800c4445") << command("800f4153");
    // ARM chunks: 50 of them at offsets 216 to 608.
    for (int offset = 216; offset <= 608; offset += 8)
        expected << command("800e") + image.mid(offset, 8);
    expected << command("800f4145");
    QVector<QByteArray> sent;
    for (const auto& record : m_device->featureReports()) {
        // Every report, whatever its command, has the device's full feature report length.
        QCOMPARE(record.bytes.size(), m_device->featureReportLength());
        const QByteArray& bytes = record.bytes;
        // Byte 1 picks the width compared: chunk reports 0x0D and 0x0E keep their 2 command bytes
        // plus 8 data bytes, and every other report keeps its first 4 bytes.
        sent << bytes.left(quint8(bytes[1]) == 0x0D || quint8(bytes[1]) == 0x0E ? 10 : 4);
    }
    QCOMPARE(sent, expected);

    const sim::Bootloader& boot = m_device->bootloader();
    // The bootloader got both the DSP part and the ARM part whole, with no protocol error.
    QCOMPARE(boot.received(Part::Dsp), image.mid(16, 200));
    QCOMPARE(boot.received(Part::Arm), image.mid(216));
    QCOMPARE(boot.protocolErrors(), 0);
    auto* bar = m_window->findChild<ProgressBarColor*>("progressBarColor");
    // 608 is the offset of the last ARM chunk and 616 the image's size, so the bar ends one 8-byte
    // chunk short of its maximum.
    QCOMPARE(bar->getValue(), 608.0);
    QCOMPARE(bar->getMaxValue(), 616.0);
    // Start stays disabled after completion.
    QVERIFY(!button("toolButton_2")->isEnabled());
}

void TestUpdaterWindow::refusedUploadReportEndsTheUpload_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("lastSent");  // index of the last report sent in the whole upload's order
    QTest::addColumn<QString>("name");  // of the report the driver did not take
    QTest::addColumn<QString>("box");
    // DSP 200 and ARM 400: 0 enter upgrade, 1 DSP handshake, 2..26 DSP chunks, 27 DSP end
    // marker, 28 ARM handshake, 29..78 ARM chunks (the last window from 54 on), 79 ARM end
    // marker.
    QTest::newRow("enter-upgrade report refused: Error 1 as Start is pressed")
        << false << Refusal::FromStart << 0 << 0 << "enter upgrade"
        << "Warning|Error 1";
    // Going by lastSent, chunk numbers count from 1: DSP chunk 11 is report 2 + 10 = 12, the
    // refused report and the last one recorded.
    QTest::newRow("Chinese: 11th DSP chunk refused: 升级未成功，错误2")
        << true << Refusal::FromDspChunk << 11 << 12 << "DSP chunk"
        << QString::fromUtf8("信息|升级未成功，错误2");
    // ARM chunk 26 is report 28 + 26 = 54, the first of the last window, and the upload must stop
    // short of the end marker at 79.
    QTest::newRow("first chunk of the last ARM window refused: Error 5, never Update Complete!")
        << false << Refusal::FromArmChunk << 26 << 54 << "ARM chunk"
        << "Warning|Error 5";
    QTest::newRow("Chinese: first chunk of the last ARM window refused: 升级未成功，错误5")
        << true << Refusal::FromArmChunk << 26 << 54 << "ARM chunk"
        << QString::fromUtf8("信息|升级未成功，错误5");
    // The first chunk of the window still reaches the device; the next send finds it gone.
    QTest::newRow("unplugged at the first chunk of the last ARM window: Error 5")
        << false << Refusal::UnplugAfterArm << 26 << 54 << "ARM chunk"
        << "Warning|Error 5";
}

void TestUpdaterWindow::refusedUploadReportEndsTheUpload() {
    QFETCH(bool, chinese);
    QFETCH(Refusal, refusal);
    QFETCH(int, chunk);
    QFETCH(int, lastSent);
    QFETCH(QString, name);
    QFETCH(QString, box);
    setChinese(chinese);
    const QByteArray image = makeImage(200, 400);
    serve("XTB0550", "5999\n", "5999.bin", image);
    m_device = makeDevice(0x0522, 5000);
    sim::Bootloader& boot = m_device->bootloader();
    // FromStart sets no bootloader refusal; the device itself is made to refuse later, after the
    // check.
    if (refusal == Refusal::FromDspChunk)
        boot.setRefuseFrom(Part::Dsp, chunk);
    else if (refusal == Refusal::FromArmChunk)
        boot.setRefuseFrom(Part::Arm, chunk);
    else if (refusal == Refusal::UnplugAfterArm)
        boot.setUnplugAfter(Part::Arm, chunk);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    QTRY_VERIFY_WITH_TIMEOUT(button("toolButton_2")->isEnabled(), kCheckTimeoutMs);
    // The check's new-firmware box comes first, so the error box must be the second.
    QTRY_COMPARE(m_boxes.size(), 1);
    m_device->clearFeatureReports();
    // Set only now, so the check's read request was still accepted.
    if (refusal == Refusal::FromStart)
        m_device->setRefuseFeatureReports(true);

    // Made before the press, so the upload's refusal line can be searched for afterwards.
    MessageLog log;
    // True only during the click, so the hook can tell whether the error box opened inside the
    // click itself.
    bool pressing = false;
    bool boxWhilePressing = false;
    int runningTimersAtBox = -1;
    m_atBox = [&] {
        boxWhilePressing = pressing;
        runningTimersAtBox = 0;
        for (QTimer* timer : m_window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            runningTimersAtBox += timer->isActive() ? 1 : 0;
    };
    pressing = true;
    button("toolButton_2")->click();
    pressing = false;
    // Even a failed upload ends with an exit code, 0 as for success.
    QTRY_VERIFY_WITH_TIMEOUT(!m_exitCodes.isEmpty(), 15000);

    // The stage's error box instead of the completion, with every timer stopped, and the end.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.last(), box);
    QCOMPARE(runningTimersAtBox, 0);
    QCOMPARE(m_exitCodes, QList<int>{0});
    // A refused enter-upgrade report is not waited out for ten seconds.
    QCOMPARE(boxWhilePressing, refusal == Refusal::FromStart);
    // Exactly one refusal line, and it names the kind of report that was not taken.
    const QStringList refused = log.containing("upload report refused");
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().contains(name), qPrintable(refused.first()));

    // Every report up to the one not taken, in the order of a whole upload, none repeated and
    // none after it.
    QVector<QByteArray> whole;
    const auto command = [](const char* hex) { return QByteArray::fromHex(hex); };
    whole << command("800c55aa") << command("800c4453");
    for (int offset = 16; offset <= 208; offset += 8)
        whole << command("800d") + image.mid(offset, 8);
    whole << command("800c4445") << command("800f4153");
    for (int offset = 216; offset <= 608; offset += 8)
        whole << command("800e") + image.mid(offset, 8);
    whole << command("800f4145");
    QVector<QByteArray> sent;
    for (const auto& record : m_device->featureReports()) {
        const QByteArray& bytes = record.bytes;
        sent << bytes.left(quint8(bytes[1]) == 0x0D || quint8(bytes[1]) == 0x0E ? 10 : 4);
    }
    // The refused report is included, so the records run up to and including index lastSent: for
    // example, 13 reports for lastSent 12.
    QCOMPARE(sent, whole.mid(0, lastSent + 1));
    // A refused report was recorded as refused; an unplugged device records nothing more.
    const auto records = m_device->featureReports();
    // A refused report is recorded as not accepted. After the unplug, the chunk was taken and the
    // next send left no record at all.
    QCOMPARE(records.last().accepted, refusal == Refusal::UnplugAfterArm);
    for (int i = 0; i + 1 < records.size(); ++i)
        QVERIFY(records[i].accepted);
    // No ARM end marker reached the bootloader in any row.
    QCOMPARE(boot.endMarkers(Part::Arm), 0);
}

void TestUpdaterWindow::malformedImageIsRefusedBeforeAnyReport_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QString>("box");
    QByteArray oddDsp = makeImage(200, 400);
    // 203 is not a multiple of 8.
    qToBigEndian<quint32>(203, oddDsp.data());
    QByteArray pastEnd = makeImage(200, 400);
    // 4000 runs past the end of the 616-byte file.
    qToBigEndian<quint32>(4000, pastEnd.data());
    QTest::newRow("DSP length not a multiple of 8") << false << oddDsp << "Warning|Update failed";
    QTest::newRow("DSP length past the end of the file")
        << false << pastEnd << "Warning|Update failed";
    // Ten bytes, shorter than the 16-byte header.
    QTest::newRow("shorter than its header, Chinese")
        << true << QByteArray(10, 'x') << QString::fromUtf8("信息|更新失败");
    // 16 + 200 + 12 = 228 bytes: a whole DSP part followed by a 12-byte ARM part.
    QTest::newRow("ARM part of 12 bytes")
        << false << makeImage(200, 400).left(16 + 200 + 12) << "Warning|Update failed";
}

void TestUpdaterWindow::malformedImageIsRefusedBeforeAnyReport() {
    QFETCH(bool, chinese);
    QFETCH(QByteArray, replacement);
    QFETCH(QString, box);
    setChinese(chinese);
    // A good image is served, so the check succeeds and enables Start.
    serve("XTB0550", "5999\n", "5999.bin", makeImage(200, 400));
    m_device = makeDevice(0x0522, 5000);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    QTRY_VERIFY_WITH_TIMEOUT(button("toolButton_2")->isEnabled(), kCheckTimeoutMs);
    QTRY_COMPARE(m_boxes.size(), 1);

    // The downloaded file changes on disk before Start reads it.
    const QString path = m_window->downloadedImagePath();
    // The cleanPath form of the download location inside the model's folder.
    QCOMPARE(path, QDir::cleanPath(m_programFolder + "/file/XTB0550/5999.bin"));
    // The file is overwritten between the check and Start, so Start must validate the file it
    // reads rather than rely on the check.
    writeFile(path, replacement);
    button("toolButton_2")->click();
    QTRY_COMPARE(m_boxes.size(), 2);
    // Here the English refusal is a warning box, unlike the check's information box with the same
    // text.
    QCOMPARE(m_boxes.last(), box);
    QVERIFY(reportsAfterReadRequests().isEmpty());
    QVERIFY(!button("toolButton_2")->isEnabled());
    // The refused file is deleted.
    QVERIFY(!QFile::exists(path));
    // No exit: a malformed image leaves the window open.
    QVERIFY(m_exitCodes.isEmpty());
}

void TestUpdaterWindow::startWithoutDevice_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("buttons");
    // The English warning box shows a single Yes button, the Chinese box a single "确 定".
    QTest::newRow("English") << false << "Warning|Equipment not found"
                             << "&Yes";
    QTest::newRow("Chinese") << true << QString::fromUtf8("信息|设备未找到")
                             << QString::fromUtf8("确 定");
}

void TestUpdaterWindow::startWithoutDevice() {
    QFETCH(bool, chinese);
    QFETCH(QString, box);
    QFETCH(QString, buttons);
    setChinese(chinese);
    // No device is on the bus. The box is recorded during openWindow itself, because the closer
    // runs inside the box's own loop.
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{box});
    QCOMPARE(m_boxButtons, QStringList{buttons});
    QVERIFY(!m_window->isDeviceFound());
    QCOMPARE(disc()->getPieColor1Start(), QColor(255, 0, 0));
    QCOMPARE(disc()->getPieColor1End(), QColor(255, 0, 0));
    QVERIFY(!disc()->getClockWise());
    QVERIFY(!button("toolButton_2")->isEnabled());
    QVERIFY(!button("TBFlush")->isEnabled());
    // No reader is created without a device.
    QVERIFY(m_window->currentReader() == nullptr);
    // A pause long enough for a late reader or a second box to show.
    QTest::qWait(200);
    QCOMPARE(USBThread::runningReaders(), 0);
    QCOMPARE(m_boxes.size(), 1);
}

void TestUpdaterWindow::plugIsHandledOnceForUsbAndHidMessages() {
    // A listing only, with the same version as the device, so the check ends with message 3 and
    // downloads nothing.
    serve("XTB0550", "5100\n");
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});

    m_device = makeDevice(0x0522, 5100);
    // One message for the USB device, two for HID interfaces.
    m_device->setArrivalMessages(3);
    // Plugged with the window open, so the device arrives through the window's device messages.
    m_bus->bus().plug(m_device);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDeviceFound(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, kCheckTimeoutMs);
    QCOMPARE(m_boxes.last(), "information|The current firmware is the latest firmware");
    // Extra arrival messages could still be queued; after the pause there must still be one query
    // and one reader.
    QTest::qWait(300);
    QCOMPARE(m_device->readRequests(), 1);
    QCOMPARE(USBThread::runningReaders(), 1);
    QCOMPARE(disc()->getPieColor1Start(), QColor(0, 0, 255));
    QVERIFY(disc()->getClockWise());
    QCOMPARE(label(), "Version: Base:5100 NewFirmware:5100");
}

void TestUpdaterWindow::unplugTurnsDiscRedAndEndsReader() {
    serve("XTB0550", "5999\n", "5999.bin", makeImage(200, 400));
    m_device = makeDevice(0x0522, 5000);
    m_device->setArrivalMessages(2);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    QTRY_VERIFY_WITH_TIMEOUT(button("toolButton_2")->isEnabled(), kCheckTimeoutMs);
    QCOMPARE(USBThread::runningReaders(), 1);
    QVERIFY(!label().isEmpty());

    // The removal comes after a successful check.
    m_bus->bus().unplug(m_device);
    QTRY_COMPARE(disc()->getPieColor1Start(), QColor(255, 0, 0));
    QVERIFY(!disc()->getClockWise());
    // The version label is emptied.
    QCOMPARE(label(), QString());
    QVERIFY(!button("toolButton_2")->isEnabled());
    QVERIFY(!button("TBFlush")->isEnabled());
    QVERIFY(m_window->currentReader() == nullptr);
    // The reader thread ends.
    QTRY_COMPARE(USBThread::runningReaders(), 0);
    // No box: a removal is shown by the disc alone.
    QCOMPARE(m_boxes.size(), 1);
}

void TestUpdaterWindow::repeatedPlugCyclesLeaveOneReader() {
    serve("XTB0550", "5100\n");
    m_device = makeDevice(0x0522, 5100);
    m_device->setArrivalMessages(2);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    // The first check's box.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, kCheckTimeoutMs);

    // Four unplug and plug cycles, each waiting for red and then blue; two readers may never run
    // at once.
    for (int cycle = 0; cycle < 4; ++cycle) {
        m_bus->bus().unplug(m_device);
        QTRY_COMPARE(disc()->getPieColor1Start(), QColor(255, 0, 0));
        m_bus->bus().plug(m_device);
        QTRY_COMPARE_WITH_TIMEOUT(disc()->getPieColor1Start(), QColor(0, 0, 255), 5000);
        QVERIFY(USBThread::runningReaders() <= 1);
    }
    // Unplug and plug again with no event loop turn between them.
    m_bus->bus().unplug(m_device);
    // The unplug has not been handled yet when the plug is made.
    m_bus->bus().plug(m_device);
    // Lets both messages and any arrival wait settle.
    QTest::qWait(1500);
    QTRY_COMPARE(USBThread::runningReaders(), 1);
    QVERIFY(m_window->currentReader() != nullptr);
    QCOMPARE(disc()->getPieColor1Start(), QColor(0, 0, 255));
    // The version was read by the first check: plugging again asks no more.
    QCOMPARE(m_device->readRequests(), 1);
    QCOMPARE(m_boxes.size(), 1);
    // The reports still reach the new reader.
    QMetaObject::invokeMethod(m_window.get(), "on_TBFlush_clicked");
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, kCheckTimeoutMs);
    QCOMPARE(m_boxes.last(), "information|The current firmware is the latest firmware");
}

void TestUpdaterWindow::otherProductIsIgnored() {
    m_device = makeDevice(0x0522, 5100);
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0524);  // the wheel updater does not take the base
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});
    // Same vendor, another product.
    auto other = std::make_shared<hid::SimulatedDevice>(proto::kVendorId, 0x0523);
    // Another vendor, with the wheel's product id.
    auto stranger = std::make_shared<hid::SimulatedDevice>(0x1234, 0x0524);
    m_bus->bus().plug(other);
    m_bus->bus().plug(stranger);
    // Time for the arrivals to be handled; none of them may be taken.
    QTest::qWait(800);
    QVERIFY(!m_window->isDeviceFound());
    QCOMPARE(disc()->getPieColor1Start(), QColor(255, 0, 0));
    QCOMPARE(USBThread::runningReaders(), 0);
    QCOMPARE(m_boxes.size(), 1);
    // No report reached any of the three devices.
    QCOMPARE(m_device->featureReportCount() + other->featureReportCount() +
                 stranger->featureReportCount(),
             0);
}

void TestUpdaterWindow::deviceWithoutWriteHandle_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("English") << false
                             << QStringList{"Warning|Failed to open device",
                                            "Warning|Failed to open device"};
    QTest::newRow("Chinese") << true
                             << QStringList{QString::fromUtf8("信息|打开设备失败"),
                                            QString::fromUtf8(
                                                "信息|无效的写报告句柄，可能是打开设备时失败")};
}

void TestUpdaterWindow::deviceWithoutWriteHandle() {
    QFETCH(bool, chinese);
    QFETCH(QStringList, boxes);
    setChinese(chinese);
    m_device = makeDevice(0x0522, 5000);
    // No write handle can be opened for this device.
    m_device->setNoWriteHandle(true);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    // The device still counts as found; the first query then fails for want of a write handle.
    QVERIFY(m_window->isDeviceFound());
    // The disc turns blue even though nothing can be sent.
    QCOMPARE(disc()->getPieColor1Start(), QColor(0, 0, 255));
    // English shows the same text twice, while Chinese has a different text for each of the two
    // failures.
    QTRY_COMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes, boxes);
    // Nothing was written.
    QCOMPARE(m_device->featureReportCount(), 0);
}

void TestUpdaterWindow::arrivalQueriesTheVersionOnceTheNodeOpens() {
    serve("XTB0550", "5100\n");
    MessageLog log;
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});

    m_device = makeDevice(0x0522, 5100);
    // Opening is refused for the first 1500 ms after the plug, so the arrival has to be tried
    // again.
    m_device->setOpensDeniedFor(1500);
    m_device->setArrivalMessages(2);
    m_bus->bus().plug(m_device);
    // Without a re-plug: the version query reaches the base and its reply shows.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, kCheckTimeoutMs);
    QCOMPARE(m_boxes.last(), "information|The current firmware is the latest firmware");
    QCOMPARE(m_device->readRequests(), 1);
    QCOMPARE(label(), "Version: Base:5100 NewFirmware:5100");
    QCOMPARE(disc()->getPieColor1Start(), QColor(0, 0, 255));
    QVERIFY(disc()->getClockWise());
    QCOMPARE(USBThread::runningReaders(), 1);
    // One read handle, not one per try.
    QCOMPARE(m_device->openReadHandles(), 1);
    // A node that opens in time is not named in the log.
    QVERIFY(log.containing(m_device->interfacePath()).isEmpty());
}

void TestUpdaterWindow::arrivalThatNeverOpensIsNamedOnce() {
    MessageLog log;
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});

    m_device = makeDevice(0x0522, 5100);
    // Opening never succeeds.
    m_device->setOpensDeniedFor(hid::SimulatedDevice::kOpensAlwaysDenied);
    m_bus->bus().plug(m_device);
    // Once the tries are over, as for a device whose write handle cannot be opened: found,
    // "Failed to open device", then the version query refused for want of a write handle.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 3, 10000);
    QCOMPARE(m_boxes, (QStringList{"Warning|Equipment not found", "Warning|Failed to open device",
                                   "Warning|Failed to open device"}));
    QVERIFY(m_window->isDeviceFound());
    // Named once, however many tries were made; the line gives the reason and names the rules
    // file.
    QCOMPARE(log.containing(m_device->interfacePath()).size(), 1);
    const QString line = log.containing(m_device->interfacePath()).first();
    QVERIFY2(line.contains("Permission denied"), qPrintable(line));
    QVERIFY2(line.contains("udev/70-torvake.rules"), qPrintable(line));
    QCOMPARE(m_device->featureReportCount(), 0);

    // No reader holds the device or reads: the one reader waits without a handle.
    QTest::qWait(500);
    // One reader still runs, without a handle.
    QCOMPARE(USBThread::runningReaders(), 1);
    QCOMPARE(m_device->openReadHandles(), 0);
    QCOMPARE(log.containing(m_device->interfacePath()).size(), 1);
}

void TestUpdaterWindow::refusedDescriptorIsNamedOncePerArrival_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("present at start") << true;
    QTest::newRow("plugged in") << false;
}

void TestUpdaterWindow::refusedDescriptorIsNamedOncePerArrival() {
    QFETCH(bool, atStart);
    MessageLog log;
    m_device = makeDevice(0x0522, 5100);
    // The report descriptor cannot be read.
    m_device->setRefuseDescriptor(true);
    // Without a read handle an arrival is tried again and again, and each try reads the
    // descriptor through the write handle.
    m_device->setNoReadHandle(true);
    if (atStart)
        m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    if (!atStart)
        m_bus->bus().plug(m_device);

    // Found only after the tries run out, hence the 10 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isDeviceFound(), 10000);
    // Found only once the tries are over; none comes after.
    QTest::qWait(500);
    const QStringList lines = log.containing("the report descriptor cannot be read");
    // One descriptor line and one "cannot open" line for the arrival, not one per try.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(m_device->interfacePath()), qPrintable(lines.first()));
    QCOMPARE(log.containing("cannot open " + m_device->interfacePath()).size(), 1);
    // Its length unknown, the device gets no command report.
    QCOMPARE(m_window->featureReportLength(), 0);
    QCOMPARE(m_device->featureReportCount(), 0);
}

void TestUpdaterWindow::removalInTheArrivalWaitIsFoundMissingAtItsEnd() {
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});

    m_device = makeDevice(0x0522, 5100);
    m_device->setArrivalMessages(2);
    QElapsedTimer sincePlug;
    qint64 boxAtMs = -1;
    // Records the time of the first box after the plug.
    m_atBox = [&] {
        if (boxAtMs < 0)
            boxAtMs = sincePlug.elapsed();
    };
    m_bus->bus().plug(m_device);
    // Started right after the plug, so the times count from the plug.
    sincePlug.start();
    // Unplugged while the arrival waits for the HID interface.
    QTimer::singleShot(200, this, [this] { m_bus->bus().unplug(m_device); });
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, 5000);
    QCOMPARE(m_boxes.last(), "Warning|Equipment not found");
    // Looked for once when the wait is over, as at start: not tried for another 2 s.
    QVERIFY2(boxAtMs < 1500, qPrintable(QString::number(boxAtMs)));
    QVERIFY(!m_window->isDeviceFound());
    QCOMPARE(disc()->getPieColor1Start(), QColor(255, 0, 0));
    QVERIFY(!disc()->getClockWise());
    QVERIFY(!button("TBFlush")->isEnabled());

    // A whole retry span later no further box has come, and nothing was written.
    QTest::qWait(hid::ArrivalOpener::kRetryLimitMs);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_device->featureReportCount(), 0);
}

void TestUpdaterWindow::replugAfterARemovalInTheArrivalWait_data() {
    QTest::addColumn<int>("replugAtMs");  // after the first plug; -1: while its box is open
    QTest::addColumn<QStringList>("boxes");
    const QString missing = "Warning|Equipment not found";
    // Re-plug at 1 s, after the unplug at 200 ms has produced its box: two "not found" boxes in
    // all.
    QTest::newRow("re-plug after the box") << 1000 << QStringList{missing, missing};
    // Re-plug at 350 ms, inside the first arrival's wait: the removal is never reported.
    QTest::newRow("re-plug inside the first arrival's wait") << 350 << QStringList{missing};
    // Re-plug from inside the second box.
    QTest::newRow("re-plug while the box is open") << -1 << QStringList{missing, missing};
}

void TestUpdaterWindow::replugAfterARemovalInTheArrivalWait() {
    QFETCH(int, replugAtMs);
    QFETCH(QStringList, boxes);
    openWindow(0x0522);
    QCOMPARE(m_boxes, QStringList{"Warning|Equipment not found"});

    m_device = makeDevice(0x0522, 5100);
    m_device->setArrivalMessages(2);
    // Unanswered, so that every version query stays in the record and no check box shows.
    m_device->setAnswerReadRequests(false);
    if (replugAtMs < 0) {
        // Acts only at the second box, the one for the removal.
        m_atBox = [this] {
            if (m_boxes.size() != 2)
                return;
            // The box runs its own loop: the re-plug is handled, wait and all, inside it.
            m_bus->bus().plug(m_device);
            // Keeps the box open for 1 s while its nested loop handles the plug.
            QTest::qWait(1000);
        };
    } else {
        QTimer::singleShot(replugAtMs, this, [this] { m_bus->bus().plug(m_device); });
    }
    // The first plug, then an unplug 200 ms later.
    m_bus->bus().plug(m_device);
    QTimer::singleShot(200, this, [this] { m_bus->bus().unplug(m_device); });

    // Past every wait and every try the first plug could still make.
    QTest::qWait(MainWindow::kArrivalSettleMs + hid::ArrivalOpener::kRetryLimitMs + 500);
    QVERIFY(m_window->isDeviceFound());
    QCOMPARE(disc()->getPieColor1Start(), QColor(0, 0, 255));
    QVERIFY(disc()->getClockWise());
    QVERIFY(m_window->currentReader() != nullptr);
    QTRY_COMPARE(USBThread::runningReaders(), 1);
    QTRY_COMPARE(m_device->openReadHandles(), 1);
    // One version query for the device in every row.
    QCOMPARE(m_device->readRequests(), 1);
    QCOMPARE(m_boxes, boxes);
}

void TestUpdaterWindow::helpShowsThePictureOfBuildAndLanguage_data() {
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("picture");
    QTest::newRow("base_updater, English") << 0x0522 << false << "Base_En.jpg";
    QTest::newRow("base_updater, Chinese") << 0x0522 << true << "Base_Ch.jpg";
    QTest::newRow("wheel_updater, English") << 0x0524 << false << "Wheel_En.jpg";
    QTest::newRow("wheel_updater, Chinese") << 0x0524 << true << "Wheel_Ch.jpg";
}

void TestUpdaterWindow::helpShowsThePictureOfBuildAndLanguage() {
    QFETCH(int, product);
    QFETCH(bool, chinese);
    QFETCH(QString, picture);
    setChinese(chinese);
    // The pictures the build puts beside the programs.
    const QString built = QStringLiteral(TORVAKE_BINARY_DIR "/updater/file/Help/") + picture;
    QVERIFY2(QFile::exists(built), qPrintable(built));
    QVERIFY(QDir().mkpath(m_programFolder + "/file/Help"));
    QVERIFY(QFile::copy(built, m_programFolder + "/file/Help/" + picture));
    m_device = makeDevice(product, 5000);
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    openWindow(product);

    // The help is still shown after two presses.
    for (int press = 0; press < 2; ++press)
        m_window->findChild<QPushButton*>("pushButton")->click();
    auto* help = m_window->findChild<HelpText*>();
    QVERIFY(help->isVisible());
    const QString html = help->findChild<QTextEdit*>("textEdit")->toHtml();
    // One picture only, the one for this build and language.
    QCOMPARE(html.count("<img"), 1);
    QVERIFY2(html.contains(m_programFolder + "/file/Help/" + picture), qPrintable(html));
    // The file at that path loads as an image.
    QImage shown(m_programFolder + "/file/Help/" + picture);
    QVERIFY(!shown.isNull());
}

void TestUpdaterWindow::closeButtonEndsWithZero() {
    m_device = makeDevice(0x0522, 5000);
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    // One reader with an open read handle before the press.
    QTRY_COMPARE(USBThread::runningReaders(), 1);
    QCOMPARE(m_device->openReadHandles(), 1);
    m_window->findChild<QPushButton*>("toolButton_4")->click();
    // The press ends the process at once, through the hook, with code 0.
    QCOMPARE(m_exitCodes, QList<int>{0});
    // The read handle is closed and the reader told to stop.
    QCOMPARE(m_device->openReadHandles(), 0);
    QTRY_COMPARE(USBThread::runningReaders(), 0);
    // The worker thread finishes too.
    QTRY_VERIFY(m_window->workerThread()->isFinished());
}

void TestUpdaterWindow::dragFollowsTheLeftButtonOnly() {
    openWindow(0x0522);
    // A known starting position.
    m_window->move(100, 100);
    const QPoint origin = m_window->pos();
    const auto send = [this](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                             const QPoint& at) {
        QMouseEvent event(type, at, m_window->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &event);
    };
    // A right-button press and move must not move the window.
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(10, 10));
    send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPoint(40, 40));
    QCOMPARE(m_window->pos(), origin);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(40, 40));

    // Left press at (10, 10) and move to (30, 25): the window moves by (20, 15).
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(10, 10));
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(30, 25));
    QCOMPARE(m_window->pos(), origin + QPoint(20, 15));
    // Releasing any button ends the drag.
    send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::LeftButton, QPoint(30, 25));
    // After the release, a move with the left button still held no longer drags the window.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(60, 60));
    QCOMPARE(m_window->pos(), origin + QPoint(20, 15));
}

void TestUpdaterWindow::testButtonSendsTheTestReport() {
    m_device = makeDevice(0x0522, 5000);
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    // Waits for the start-up query so it is not mixed in with the test reports.
    QTRY_COMPARE(m_device->readRequests(), 1);
    // Btn_test is hidden, so its slot is called directly, three times.
    for (int press = 0; press < 3; ++press)
        QMetaObject::invokeMethod(m_window.get(), "on_Btn_test_clicked");
    const QVector<QByteArray> reports = reportsAfterReadRequests();
    QCOMPARE(reports.size(), 3);
    // Each press sends the same report, compared on its first 11 bytes.
    for (const QByteArray& report : reports)
        QCOMPARE(report.left(11), QByteArray::fromHex("8009806d501d1d34310d0d"));
}

void TestUpdaterWindow::refusedReportDoesNotBlockTheNext() {
    m_device = makeDevice(0x0522, 5000);
    m_device->setAnswerReadRequests(false);
    m_bus->bus().plug(m_device, false);
    openWindow(0x0522);
    QTRY_COMPARE(m_device->readRequests(), 1);
    // The refusal is set after the start-up query has been accepted.
    m_device->setRefuseFeatureReports(true);
    int first = -2;
    int second = -2;
    // The slot returns 0 for a refused report.
    QMetaObject::invokeMethod(m_window.get(), "Slot_SengReadCommand", Q_RETURN_ARG(int, first));
    QMetaObject::invokeMethod(m_window.get(), "Slot_SengReadCommand", Q_RETURN_ARG(int, second));
    QCOMPARE(first, 0);
    QCOMPARE(second, 0);
    m_device->setRefuseFeatureReports(false);
    int third = -2;
    QMetaObject::invokeMethod(m_window.get(), "Slot_SengReadCommand", Q_RETURN_ARG(int, third));
    // It returns 1 once the device takes reports again, so the refusals left nothing blocking.
    QCOMPARE(third, 1);
    const auto records = m_device->featureReports();
    // The start-up query plus the three sends.
    QCOMPARE(records.size(), 4);
    QVERIFY(!records[1].accepted && !records[2].accepted && records[3].accepted);
    // Refusals are silent.
    QCOMPARE(m_boxes, QStringList{});
}

void TestUpdaterWindow::firstDriveFromMask_data() {
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<char>("drive");
    // Bit n stands for the letter 'A' + n, and the lowest set bit wins.
    QTest::newRow("bit 0 is A") << 0x1u << 'A';
    QTest::newRow("E alone") << 0x10u << 'E';
    // 0x14 has bits 2 and 4 set, C and E; C is the lower.
    QTest::newRow("the lowest of C and E") << 0x14u << 'C';
    QTest::newRow("bit 25 is Z") << (1u << 25) << 'Z';
    // Only bits 0..25 count; with none of them set the result is 'A' + 26, which is '['.
    QTest::newRow("no drive bit gives the character after Z") << (1u << 26) << '[';
    QTest::newRow("empty mask") << 0x0u << '[';
}

void TestUpdaterWindow::firstDriveFromMask() {
    QFETCH(quint32, mask);
    QFETCH(char, drive);
    // A window is made because FirstDriveFromMask is called on an instance; no device is plugged.
    openWindow(0x0522);
    QCOMPARE(m_window->FirstDriveFromMask(mask), drive);
}

// Creates the application object the widgets need and runs every test slot in turn.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updater_window.moc"
