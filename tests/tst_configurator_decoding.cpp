// The configurator's reply and state decoding against the simulated wheel base: the version
// reply and its firmware gate, status lamps and capability mask; the state report's lamps,
// wheel gauge and axes; the settings, game-effect, mode and factory-reset replies and what they
// must not send back; the factory reset end to end; bad input.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "gaugearc.h"
#include "gaugesimple.h"
#include "hid/wheelprotocol.h"
#include "roundcircle.h"
#include "scopedbus.h"
#include "ui_widget.h"
#include "hid/usbevent.h"
#include "usbthread.h"
#include "wheelbase.h"
#include "widget.h"

using sim::WheelBase;

namespace {

// Drives the configurator window against a simulated wheel base on a scoped bus, and checks what
// its decoders make of each reply and state report. Each test plugs a base, opens a window and
// waits until the window has decoded its start-up version reply. It then pushes input reports
// through the base with sendReply or sendState, which block until the window holds or has decoded
// them. Finally it compares widget text, stylesheets, gauges, timers and the feature reports the
// base recorded. The helpers build 20-byte input reports and 64-byte command reports from hex,
// list lamps and gauges in decoding order, and snapshot the whole window for no-change checks.
// cleanup unplugs every device after each test so that the next test starts on an empty bus.
const QString kLinkGrey = "image: url(://LedGrayThree.png);";
// Button lamp sheets: lit lamps carry the blue image, unlit ones the same grey image as
// kStatusGrey, both with white caption text.
const QString kButtonOn = "color: rgb(255, 255, 255);image: url(://LedBlueThree.png);";
const QString kButtonOff = "color: rgb(255, 255, 255);image: url(://LEDGrayG.png);";
// Status lamp sheets: the lit lamp is green for status 0 and red otherwise; every other lamp is
// grey.
const QString kStatusGreen = "image: url(://LedGreen.png);";
const QString kStatusRed = "image: url(://LedRed.png);";
const QString kStatusGrey = "image: url(://LEDGrayG.png);";

// A 20-byte input report from the hexadecimal text of its first bytes.
QByteArray input(const char* hex) {
    // Bytes after the given hex are zero, so input("800a") is 0x80, 0x0A and eighteen zeros.
    // leftJustified does not truncate by default, so longer hex would be kept whole.
    return QByteArray::fromHex(hex).leftJustified(proto::kInputReportLength, '\0');
}

// A 20-byte version reply.
QByteArray versionReply(quint16 mask, quint16 status, quint16 firmware, quint16 voltage) {
    // Byte 0 is the reply id and byte 1 the command. The four values follow little-endian from
    // byte 2: mask in bytes 2..3, status 4..5, firmware 6..7 and voltage 8..9. For example,
    // firmware 5100 (0x13EC) lands as EC 13.
    QByteArray reply = input("800a");
    const quint16 values[4] = {mask, status, firmware, voltage};
    for (int i = 0; i < 4; ++i) {
        // Low byte first, then the high byte, matching how the burst test writes firmware as
        // "ec13".
        reply[2 + 2 * i] = char(values[i] & 0xFF);
        reply[3 + 2 * i] = char(values[i] >> 8);
    }
    return reply;
}

// A command report as the window sends it to a base with 64-byte feature reports.
QByteArray commandReport(const char* hex) {
    // Sent commands are compared byte for byte with what the base recorded, so the expected bytes
    // are zero-padded to the full 64.
    return QByteArray::fromHex(hex).leftJustified(64, '\0');
}

// The lamps of the input page in caption order, by object name.
QStringList buttonLampNames() {
    // Captions 1..8 are led_1..led_8 and captions 9..64 are led_57..led_112, which gives 64 names
    // in total.
    QStringList names;
    for (int n = 1; n <= 8; ++n)
        names << QString("led_%1").arg(n);
    for (int n = 57; n <= 112; ++n)
        names << QString("led_%1").arg(n);
    return names;
}

// Commands of the feature reports the base received.
QList<int> commandsReceived(const WheelBase& base) {
    QList<int> commands;
    // Byte 1 of a command report is its command. A report too short to carry one shows as -1, so
    // it still counts in the comparisons.
    for (const auto& record : base.featureReports())
        commands << (record.bytes.size() > 1 ? quint8(record.bytes.at(1)) : -1);
    return commands;
}

// A state report with the wheel, the six axes and the 64 buttons all at their ends.
QByteArray everythingAtItsEnd() {
    // Byte 0 is the state id used throughout. Bytes 1..2 set the wheel to 0xFFFF, bytes 3..11 put
    // all six 12-bit axes at 4095, and bytes 12..19 set all 64 buttons: 20 bytes in all.
    return input(
        "01ffff"
        "ffffffffffffffffff"
        "ffffffffffffffff");
}

// The six axis gauges X, Y, Z, RX, RY, RZ.
QList<GaugeSimple*> axisGauges(const Ui::Widget& ui) {
    // Same order as in the report: X and Y share bytes 3..5, Z and RX bytes 6..8, RY and RZ bytes
    // 9..11.
    return {ui.progressBar,   ui.progressBar_2, ui.progressBar_3,
            ui.progressBar_4, ui.progressBar_5, ui.progressBar_6};
}

// Everything a decoder could change on the window, as text, for "nothing changed" checks.
QStringList windowState(Widget& w) {
    // Takes each label's name, text, sheet and enabled flag, plus edits, sliders, combos, gauges,
    // the wheel arc's range and value, the reset disc, the window's cached angle, command byte and
    // flags, and both timers. Two snapshots compare equal only if none of these moved.
    QStringList state;
    for (QLabel* label : w.findChildren<QLabel*>())
        state << label->objectName() + " " + label->text() + " " + label->styleSheet() + " " +
                     QString::number(label->isEnabled());
    for (QLineEdit* edit : w.findChildren<QLineEdit*>())
        state << edit->objectName() + " " + edit->text() + " " + QString::number(edit->isEnabled());
    for (QSlider* slider : w.findChildren<QSlider*>())
        state << slider->objectName() + " " + QString::number(slider->value()) + " " +
                     QString::number(slider->isEnabled());
    for (QComboBox* combo : w.findChildren<QComboBox*>())
        state << combo->objectName() + " " + QString::number(combo->currentIndex());
    for (GaugeSimple* gauge : w.findChildren<GaugeSimple*>())
        state << gauge->objectName() + " " + QString::number(gauge->getValue());
    GaugeArc* arc = w.form()->gaugeArc;
    state << QString("gaugeArc %1 %2 %3")
                 .arg(arc->getMinValue())
                 .arg(arc->getMaxValue())
                 .arg(arc->getValue());
    state << QString("Factory_wait hidden %1").arg(w.form()->Factory_wait->isHidden());
    state << QString("angle %1 command %2 filter %3 device %4")
                 .arg(w.currentSteeringAngle())
                 .arg(w.currentCommandByte())
                 .arg(w.isFilterSendEnabled())
                 .arg(w.isDeviceFound());
    state << QString("timers state %1 heartbeat %2")
                 .arg(w.stateDecodeTimer()->isActive())
                 .arg(w.linkLampHeartbeat()->isActive());
    return state;
}

}  // namespace

// Every test is a private slot. Those ending in _data fill rows that QFETCH reads in the slot of
// the same name, and each row gets a fresh base and window from plugBase and openWindow.
class TestConfiguratorDecoding : public QObject {
    Q_OBJECT
private slots:
    // initTestCase and cleanupTestCase run once around the whole run; cleanup runs after each test
    // function call, once per data row.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void versionReplyFirmwareGate_data();
    void versionReplyFirmwareGate();
    void versionReplyStatusLamps_data();
    void versionReplyStatusLamps();
    void versionReplyCapabilityMask_data();
    void versionReplyCapabilityMask();

    void stateReportButtonLamps_data();
    void stateReportButtonLamps();
    void stateReportWheelPosition_data();
    void stateReportWheelPosition();
    void stateReportAxes_data();
    void stateReportAxes();
    void stateReportWithoutSteeringAngleLeavesGaugeAtZero();
    void linkClosingDropsTheAxisGaugesKeepsTheWheel_data();
    void linkClosingDropsTheAxisGaugesKeepsTheWheel();
    void replugWithoutStateReportShowsNothing();
    void stateReportOnItsWayWhenTheLinkClosesIsDropped();

    void settingsReplyIsShownAndNotSentBack_data();
    void settingsReplyIsShownAndNotSentBack();
    void gameEffectsReplyIsShownAndNotSentBack();
    void modesReplySetsCombosWithoutEcho_data();
    void modesReplySetsCombosWithoutEcho();
    void itemlessComboSendsTheBasesIndex_data();
    void itemlessComboSendsTheBasesIndex();
    void factoryResetReply_data();
    void factoryResetReply();
    void undecodedRepliesChangeNothing_data();
    void undecodedRepliesChangeNothing();
    void burstIsDecodedInOnePass();

    void factoryResetEndToEnd_data();
    void factoryResetEndToEnd();
    void linkClosingDuringFactoryResetHidesTheDisc_data();
    void linkClosingDuringFactoryResetHidesTheDisc();

    void badInputNeverCrashes();

private:
    // Plugs a base before the window exists (a base present at start announces nothing).
    std::shared_ptr<WheelBase> plugBase();
    // A window on the plugged base, after its start-up replies were decoded; null when they
    // did not come.
    std::unique_ptr<Widget> openWindow(WheelBase& base);
    // Sends a reply through the base and waits until the window's decoder has taken it; false
    // when it did not.
    bool sendReply(Widget& w, WheelBase& base, const QByteArray& reply);
    // Sends a state report through the base and waits until the window holds it.
    bool sendState(Widget& w, WheelBase& base, const QByteArray& report);

    // Created in initTestCase and destroyed in cleanupTestCase. Every base in the run is plugged
    // into and unplugged from this bus.
    std::unique_ptr<sim::ScopedBus> m_bus;
};

void TestConfiguratorDecoding::initTestCase() {
    // Created before any test so that windows made by the tests find their bases on this bus.
    m_bus = std::make_unique<sim::ScopedBus>();
}

void TestConfiguratorDecoding::cleanupTestCase() {
    m_bus.reset();
}

void TestConfiguratorDecoding::cleanup() {
    // Unplugging every device closes the link of any window a test left behind, so the next row
    // starts with no base present.
    for (const auto& device : m_bus->bus().devices())
        m_bus->bus().unplug(device);
    // Gives the unplug notifications time to reach the windows and reader threads before the next
    // test plugs a new base.
    QTest::qWait(50);
}

std::shared_ptr<WheelBase> TestConfiguratorDecoding::plugBase() {
    auto base = std::make_shared<WheelBase>();
    // The base is plugged before any window exists, so a window created afterwards finds it at
    // start-up.
    m_bus->bus().plug(base);
    QTest::qWait(50);
    return base;
}

std::unique_ptr<Widget> TestConfiguratorDecoding::openWindow(WheelBase& base) {
    // Constructing the window starts its own device search and start-up requests.
    auto w = std::make_unique<Widget>();
    // Ready means one open read handle on the base, a stored version reply and that reply no
    // longer pending, that is, decoded. qWaitFor gives up after its default five seconds.
    const bool ready = QTest::qWaitFor([&] {
        return base.openReadHandles() == 1 && !w->replyFor(proto::CmdVersion).isEmpty() &&
               !w->isReplyPending(proto::CmdVersion);
    });
    // A null result makes the caller's QVERIFY(w) fail instead of testing a half-started window.
    return ready ? std::move(w) : nullptr;
}

bool TestConfiguratorDecoding::sendReply(Widget& w, WheelBase& base, const QByteArray& reply) {
    // The command is read from byte 1, so the reply must be at least two bytes long; every caller
    // passes a 20-byte report.
    const quint8 command = quint8(reply.at(1));
    // sendInput returning 1 is taken as delivered. The wait then needs the exact bytes stored
    // under that command and its pending flag cleared by the decoder.
    return base.sendInput(reply) == 1 && QTest::qWaitFor([&] {
               return w.replyFor(command) == reply && !w.isReplyPending(command);
           });
}

bool TestConfiguratorDecoding::sendState(Widget& w, WheelBase& base, const QByteArray& report) {
    // Waits only until the window holds the report, not for a decode tick. Callers therefore check
    // widgets with QTRY_ or a tick spy.
    return base.sendInput(report) == 1 &&
           QTest::qWaitFor([&] { return w.latestStateReport() == report; });
}

// --- Version reply ---------------------------------------------------------------------------

void TestConfiguratorDecoding::versionReplyFirmwareGate_data() {
    // Rows sit on both sides of the gate at 5000, plus the extremes 0 and 65535.
    QTest::addColumn<int>("firmware");
    QTest::addColumn<bool>("refused");
    QTest::newRow("firmware 4999 closes the link") << 4999 << true;
    QTest::newRow("firmware 0 closes the link") << 0 << true;
    QTest::newRow("firmware 5000 keeps the link") << 5000 << false;
    QTest::newRow("firmware 65535 keeps the link") << 65535 << false;
}

void TestConfiguratorDecoding::versionReplyFirmwareGate() {
    QFETCH(int, firmware);
    QFETCH(bool, refused);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    QVERIFY(w->isDeviceFound());
    // ServoVersion is expected once per decoded version reply, carrying the firmware as ushort.
    QSignalSpy versions(w.get(), &Widget::ServoVersion);
    // The reader is taken before the reply, so the test can still wait on it after a refused link
    // lets it end.
    USBThread* reader = w->currentReader();

    // Status 3 should light the fourth lamp red, voltage 236 shows as text, and mask 0x0040
    // enables only the periodic pair.
    base->setFirmwareVersion(quint16(firmware));
    base->setStatus(3);
    base->setVoltage(236);
    base->setCapabilityMask(0x0040);
    QVERIFY(sendReply(*w, *base, base->reply(proto::CmdVersion)));
    QCOMPARE(versions.count(), 1);
    QCOMPARE(versions.first().first().value<ushort>(), ushort(firmware));

    // On refusal the device counts as lost, the firmware label falls back to "0", and both the
    // state timer and the lamp heartbeat stop.
    QCOMPARE(w->isDeviceFound(), !refused);
    QCOMPARE(ui->label_16->text(), refused ? QString("0") : QString::number(firmware));
    QCOMPARE(w->stateDecodeTimer()->isActive(), !refused);
    QCOMPARE(w->linkLampHeartbeat()->isActive(), !refused);
    // In both cases the reply timer is idle again once its single decode pass is done.
    QVERIFY(!w->replyDecodeTimer()->isActive());
    if (refused) {
        // These three link lamps go grey when the link is refused.
        for (QLabel* lamp : {ui->label_54, ui->label_56, ui->label_62})
            QCOMPARE(lamp->styleSheet(), kLinkGrey);
        // A refused link must let the reader thread finish within five seconds.
        QVERIFY(reader->wait(5000));
    } else {
        // Given 100 ms to stop, an accepted link's reader must still be running.
        QTest::qWait(100);
        QVERIFY(reader->isRunning());
    }

    // The rest of the reply shows in both cases.
    QCOMPARE(ui->label_33->text(), QString("236"));
    QCOMPARE(ui->imagePilot4->styleSheet(), kStatusRed);
    QCOMPARE(ui->imagePilot1->styleSheet(), kStatusGrey);
    QVERIFY(ui->lineGamesSinOne->isEnabled());
    QVERIFY(ui->SliderGamesSinOne->isEnabled());
    QVERIFY(!ui->lineGamesconstant->isEnabled());
    QVERIFY(!ui->SliderGamesconstant->isEnabled());

    // The check itself.
    QCOMPARE(w->slot_VersionCheck(5000), 0);
    QCOMPARE(w->slot_VersionCheck(4999), 1);
    QVERIFY(!w->isDeviceFound());
}

void TestConfiguratorDecoding::versionReplyStatusLamps_data() {
    QTest::addColumn<int>("status");
    // litLamp indexes the lamps list below, and litSheet is the sheet that one lamp must carry.
    QTest::addColumn<int>("litLamp");  // -1: all grey
    QTest::addColumn<QString>("litSheet");
    // Status n from 0 to 8 lights lamp n (imagePilot n+1): green for 0, red for 1..8. Any value
    // from 9 up, including one with only the high byte set, leaves all nine grey.
    QTest::newRow("status 0 lights imagePilot1 green") << 0 << 0 << kStatusGreen;
    QTest::newRow("status 1 lights imagePilot2 red") << 1 << 1 << kStatusRed;
    QTest::newRow("status 3 lights imagePilot4 red") << 3 << 3 << kStatusRed;
    QTest::newRow("status 8 lights imagePilot9 red") << 8 << 8 << kStatusRed;
    QTest::newRow("status 9 greys all nine") << 9 << -1 << QString();
    QTest::newRow("status 0x0100 greys all nine") << 0x0100 << -1 << QString();
    QTest::newRow("status 65535 greys all nine") << 65535 << -1 << QString();
}

void TestConfiguratorDecoding::versionReplyStatusLamps() {
    QFETCH(int, status);
    QFETCH(int, litLamp);
    QFETCH(QString, litSheet);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // Start from a different lamp so every row proves a change.
    QVERIFY(sendReply(*w, *base, versionReply(0x01FF, status == 5 ? 6 : 5, 5100, 480)));
    QVERIFY(sendReply(*w, *base, versionReply(0x01FF, quint16(status), 5100, 480)));

    const QList<QLabel*> lamps = {ui->imagePilot1, ui->imagePilot2, ui->imagePilot3,
                                  ui->imagePilot4, ui->imagePilot5, ui->imagePilot6,
                                  ui->imagePilot7, ui->imagePilot8, ui->imagePilot9};
    // statusLamps() must list the nine labels in this order, which ties each list index to a
    // status value.
    QCOMPARE(w->statusLamps(), lamps);
    for (int i = 0; i < lamps.size(); ++i)
        QCOMPARE(lamps[i]->styleSheet(), i == litLamp ? litSheet : kStatusGrey);
}

void TestConfiguratorDecoding::versionReplyCapabilityMask_data() {
    QTest::addColumn<int>("mask");
    // Enabled pairs: constant, periodic, spring, damper, friction, inertia.
    QTest::addColumn<QList<bool>>("enabled");
    // From the rows: bit 0 enables constant; bits 1, 6 and 8 each enable periodic; bit 2 spring;
    // bit 3 damper; bit 4 friction; bit 5 inertia. Bits 9..15 enable nothing.
    QTest::newRow("0x0040 enables only the periodic force")
        << 0x0040 << QList<bool>{false, true, false, false, false, false};
    QTest::newRow("0x0000 disables all six")
        << 0x0000 << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("0x003F enables all six")
        << 0x003F << QList<bool>{true, true, true, true, true, true};
    QTest::newRow("0x0002 enables the periodic force")
        << 0x0002 << QList<bool>{false, true, false, false, false, false};
    QTest::newRow("0x0100 enables the periodic force")
        << 0x0100 << QList<bool>{false, true, false, false, false, false};
    QTest::newRow("0x0001 enables only the constant force")
        << 0x0001 << QList<bool>{true, false, false, false, false, false};
    QTest::newRow("0x0024 enables spring and inertia")
        << 0x0024 << QList<bool>{false, false, true, false, false, true};
    QTest::newRow("0x0018 enables damper and friction")
        << 0x0018 << QList<bool>{false, false, false, true, true, false};
    QTest::newRow("unused bits 0xFE00 enable nothing")
        << 0xFE00 << QList<bool>{false, false, false, false, false, false};
}

void TestConfiguratorDecoding::versionReplyCapabilityMask() {
    QFETCH(int, mask);
    QFETCH(QList<bool>, enabled);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // From the opposite state, so that every pair must change.
    const quint16 opposite = quint16(mask) ^ 0x003F;
    // Status 0 and firmware 5100 keep the link open, so only the mask changes between the two
    // replies.
    QVERIFY(sendReply(*w, *base, versionReply(opposite, 0, 5100, 480)));
    QVERIFY(sendReply(*w, *base, versionReply(quint16(mask), 0, 5100, 480)));

    // Pairs in the order of the enabled column.
    const QList<QPair<QLineEdit*, QSlider*>> pairs = {
        {ui->lineGamesconstant, ui->SliderGamesconstant},
        {ui->lineGamesSinOne, ui->SliderGamesSinOne},
        {ui->lineGamesJump, ui->SliderGamesJump},
        {ui->lineGamesDamping, ui->SliderGamesDamping},
        {ui->lineGamesFriction, ui->SliderGamesFriction},
        {ui->lineGamesInertia, ui->SliderGamesInertia}};
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(pairs[i].first->isEnabled(), enabled[i]);
        QCOMPARE(pairs[i].second->isEnabled(), enabled[i]);
    }
}

// --- State report ----------------------------------------------------------------------------

void TestConfiguratorDecoding::stateReportButtonLamps_data() {
    // Buttons start at byte 12, most significant bit first. Byte 12 bit 7 is caption 1, bit 0 is
    // caption 8, and byte 13 bit 7 is caption 9, which is led_57.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("lit");
    QTest::newRow("byte 12 = 0x80 lights only led_1") << input(
                                                             "01ff7f"
                                                             "000000000000000000"
                                                             "80")
                                                      << QStringList{"led_1"};
    QTest::newRow("byte 19 = 0x01 lights only led_112") << input(
                                                               "01ff7f"
                                                               "000000000000000000"
                                                               "00000000000000"
                                                               "01")
                                                        << QStringList{"led_112"};
    QTest::newRow("byte 12 = 0x01 lights only led_8") << input(
                                                             "01ff7f"
                                                             "000000000000000000"
                                                             "01")
                                                      << QStringList{"led_8"};
    QTest::newRow("byte 13 = 0x80 lights only led_57, caption 9") << input(
                                                                         "01ff7f"
                                                                         "000000000000000000"
                                                                         "0080")
                                                                  << QStringList{"led_57"};
    // Byte 18 is the seventh button byte, so 0x81 sets captions 49 and 56, list positions 48 and
    // 55. Those are led_(57+40) = led_97 and led_(57+47) = led_104.
    QTest::newRow("byte 18 = 0x81 lights led_97 and led_104") << input(
                                                                     "01ff7f"
                                                                     "000000000000000000"
                                                                     "000000000000"
                                                                     "81")
                                                              << QStringList{"led_97", "led_104"};
    // Only wheel and axis bytes are given; the padding leaves bytes 12..19 zero.
    QTest::newRow("axes and wheel do not light lamps") << input(
                                                              "01ffff"
                                                              "ffffffffffffffffff")
                                                       << QStringList{};
    QStringList all = buttonLampNames();
    QTest::newRow("all bits set light all 64") << input(
                                                      "01ff7f"
                                                      "000000000000000000"
                                                      "ffffffffffffffff")
                                               << all;
}

void TestConfiguratorDecoding::stateReportButtonLamps() {
    QFETCH(QByteArray, report);
    QFETCH(QStringList, lit);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);

    QStringList names;
    // buttonLamps() must list the 64 lamps in caption order, since the decoder walks the bits in
    // that order.
    for (QLabel* lamp : w->buttonLamps())
        names << lamp->objectName();
    QCOMPARE(names, buttonLampNames());

    // First every lamp on, so that each lamp has to change.
    const QByteArray allOn = input(
        "01ff7f"
        "000000000000000000"
        "ffffffffffffffff");
    // The all-64 row would equal the preload and prove nothing, so the preload is skipped there.
    if (lit.size() < 64) {
        QVERIFY(sendState(*w, *base, allOn));
        // The first lamp turning on shows that the preload was decoded before the row's report
        // goes out.
        QTRY_COMPARE(w->buttonLamps().first()->styleSheet(), kButtonOn);
    }
    QVERIFY(sendState(*w, *base, report));
    // One tick after the report arrived, every lamp shows it.
    QSignalSpy ticks(w->stateDecodeTimer(), &QTimer::timeout);
    QVERIFY(ticks.wait(1000));
    for (QLabel* lamp : w->buttonLamps())
        QCOMPARE(lamp->styleSheet(), lit.contains(lamp->objectName()) ? kButtonOn : kButtonOff);
}

void TestConfiguratorDecoding::stateReportWheelPosition_data() {
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("gauge");
    // half = angle / 2 in integers, and gauge = (position - 32767) * half / 32767, truncated
    // toward zero. With half 450: 65535 gives 32768 * 450 / 32767 ≈ 450.01, so 450; position 1
    // gives -32766 * 450 / 32767 ≈ -449.99, so -449.
    QTest::newRow("angle 900, all 16 bits set gives 450") << 900 << 65535 << 450;
    QTest::newRow("angle 900, position 0 gives -450") << 900 << 0 << -450;
    QTest::newRow("angle 900, centre 32767 gives 0") << 900 << 32767 << 0;
    QTest::newRow("angle 900, position 1 truncates to -449") << 900 << 1 << -449;
    QTest::newRow("angle 900, position 65533 truncates to 449") << 900 << 65533 << 449;
    // With half 540: (49151 - 32767) * 540 / 32767 = 16384 * 540 / 32767 ≈ 270.01, so 270.
    QTest::newRow("angle 1080, position 49151 gives 270") << 1080 << 49151 << 270;
    // 901 / 2 is 450 in integers, so odd angles behave like the even angle below them.
    QTest::newRow("odd angle 901 uses half 450") << 901 << 65535 << 450;
    QTest::newRow("angle 1600, all bits set gives 800") << 1600 << 65535 << 800;
}

void TestConfiguratorDecoding::stateReportWheelPosition() {
    QFETCH(int, angle);
    QFETCH(int, position);
    QFETCH(int, gauge);
    auto base = plugBase();
    QByteArray settings = WheelBase::defaultSettings();
    // The angle is stored little-endian in settings bytes 0..1 before the window opens, so the
    // start-up settings read delivers it.
    settings[0] = char(angle & 0xFF);
    settings[1] = char(angle >> 8);
    base->setSettings(settings);
    auto w = openWindow(*base);
    QVERIFY(w);
    QCOMPARE(int(w->currentSteeringAngle()), angle);
    GaugeArc* arc = w->form()->gaugeArc;
    // The arc's range is -half..half, so angle 901 gives -450..450.
    QCOMPARE(arc->getMinValue(), double(-(angle / 2)));
    QCOMPARE(arc->getMaxValue(), double(angle / 2));

    // From a known other value, so that the row's value must be set.
    base->setWheelPosition(40000);  // (40000 - 32767) * half / 32767
    QVERIFY(sendState(*w, *base, base->stateReport()));
    // For angle 900 this is 7233 * 450 / 32767 ≈ 99.3, so 99. For 1080 it is 119, and for 1600 it
    // is 176; none of these equals a row's expected gauge.
    const int before = (40000 - 32767) * (angle / 2) / 32767;
    QTRY_COMPARE(arc->getValue(), double(before));

    base->setWheelPosition(quint16(position));
    const QByteArray report = base->stateReport();
    // The position sits little-endian in report bytes 1..2.
    QCOMPARE(report.mid(1, 2), QByteArray(1, char(position & 0xFF)) + char(position >> 8));
    QVERIFY(sendState(*w, *base, report));
    QTRY_COMPARE(arc->getValue(), double(gauge));
}

void TestConfiguratorDecoding::stateReportAxes_data() {
    QTest::addColumn<QByteArray>("report");
    // Every three bytes hold two 12-bit axes. The first is byte0 | (byte1 & 0x0F) << 8, the second
    // is byte1 >> 4 | byte2 << 4. So "236145" gives 0x23 | 0x1 << 8 = 0x123 and 0x6 | 0x45 << 4 =
    // 0x456.
    QTest::addColumn<QList<int>>("axes");  // X, Y, Z, RX, RY, RZ
    QTest::newRow("bytes 3..5 = FF FF FF give X = Y = 4095") << input(
                                                                    "01ff7f"
                                                                    "ffffff")
                                                             << QList<int>{4095, 4095, 0, 0, 0, 0};
    QTest::newRow("six distinct axes") << input(
                                              "01ff7f"
                                              "236145"
                                              "89c7ab"
                                              "ef2d01")
                                       << QList<int>{0x123, 0x456, 0x789, 0xABC, 0xDEF, 0x012};
    // Low nibble 0xF in the middle byte gives 0xF00 to the first axis of each pair and nothing to
    // the second.
    QTest::newRow("low nibbles only") << input(
                                             "01ff7f"
                                             "000f00"
                                             "000f00"
                                             "000f00")
                                      << QList<int>{0xF00, 0, 0xF00, 0, 0xF00, 0};
    // High nibble 0xF in the middle byte gives 0x00F to the second axis of each pair.
    QTest::newRow("high nibbles only") << input(
                                              "01ff7f"
                                              "00f000"
                                              "00f000"
                                              "00f000")
                                       << QList<int>{0, 0x00F, 0, 0x00F, 0, 0x00F};
    QTest::newRow("all axes at 4095") << input(
                                             "01ff7f"
                                             "ffffffffffffffffff")
                                      << QList<int>{4095, 4095, 4095, 4095, 4095, 4095};
}

void TestConfiguratorDecoding::stateReportAxes() {
    QFETCH(QByteArray, report);
    QFETCH(QList<int>, axes);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    const QList<GaugeSimple*> gauges = axisGauges(*ui);
    // From 2048 on every axis, so that every value must be set.
    QVERIFY(sendState(*w, *base,
                      input("01ff7f"
                            "000880"
                            "000880"
                            "000880")));
    for (GaugeSimple* gauge : gauges)
        QTRY_COMPARE(gauge->getValue(), 2048.0);

    QVERIFY(sendState(*w, *base, report));
    for (int i = 0; i < gauges.size(); ++i)
        QTRY_COMPARE(gauges[i]->getValue(), double(axes[i]));
}

void TestConfiguratorDecoding::stateReportWithoutSteeringAngleLeavesGaugeAtZero() {
    auto base = plugBase();
    base->setRefuseFeatureReports(true);  // no read request: no reply 0x01, no angle
    // Built directly rather than through openWindow, which would wait for a version reply that
    // never comes here.
    Widget w;
    QTRY_COMPARE(base->openReadHandles(), 1);
    QCOMPARE(w.currentSteeringAngle(), quint16(0));
    // 7 is a marker that only a decoded state report could overwrite.
    w.form()->gaugeArc->setValue(7);
    // Before any state report the decoder shows nothing.
    QCOMPARE(w.ReadBufferToZreoOneReport(), 0);
    // Lets any running state ticks pass, to show that they do not touch the gauge either.
    QTest::qWait(120);
    QCOMPARE(w.form()->gaugeArc->getValue(), 7.0);
    // With angle 0, half is 0, so even position 65535 yields 0 and the marker 7 gives way.
    QVERIFY(sendState(w, *base, input("01ffff")));
    QTRY_COMPARE(w.form()->gaugeArc->getValue(), 0.0);
}

void TestConfiguratorDecoding::linkClosingDropsTheAxisGaugesKeepsTheWheel_data() {
    // The link can close in two ways: the base disappears, or the window refuses its firmware.
    QTest::addColumn<bool>("unplug");
    QTest::newRow("base unplugged") << true;
    QTest::newRow("firmware refused") << false;
}

void TestConfiguratorDecoding::linkClosingDropsTheAxisGaugesKeepsTheWheel() {
    QFETCH(bool, unplug);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    const QList<GaugeSimple*> gauges = axisGauges(*ui);
    GaugeArc* arc = ui->gaugeArc;
    // The base's default settings give angle 900, so a full position shows 450 on the arc.
    QCOMPARE(int(w->currentSteeringAngle()), 900);
    QVERIFY(sendState(*w, *base, everythingAtItsEnd()));
    for (GaugeSimple* gauge : gauges)
        QTRY_COMPARE(gauge->getValue(), 4095.0);
    QTRY_COMPARE(w->buttonLamps().last()->styleSheet(), kButtonOn);
    QTRY_COMPARE(arc->getValue(), 450.0);

    if (unplug) {
        m_bus->bus().unplug(base);
    } else {
        // A version reply below the 5000 gate makes the window close the link itself.
        base->setFirmwareVersion(4999);
        QCOMPARE(base->sendInput(base->reply(proto::CmdVersion)), 1);
    }
    QTRY_VERIFY(!w->isDeviceFound());
    // Compared without retry: once the device is lost, axis gauges are already at zero and lamps
    // off.
    for (GaugeSimple* gauge : gauges)
        QCOMPARE(gauge->getValue(), 0.0);
    for (QLabel* lamp : w->buttonLamps())
        QCOMPARE(lamp->styleSheet(), kButtonOff);
    // The wheel gauge keeps the last position it showed.
    QCOMPARE(arc->getValue(), 450.0);
    // The state decoder stopped: the last report is not shown again.
    QVERIFY(!w->stateDecodeTimer()->isActive());
    // Waits across what would have been state ticks, to show that the held report is not redrawn.
    QTest::qWait(150);
    for (GaugeSimple* gauge : gauges)
        QCOMPARE(gauge->getValue(), 0.0);
    QCOMPARE(arc->getValue(), 450.0);
}

// Buttons held and axes deflected when the base was unplugged; plugged in again, it sends no
// state report: nothing of the old state may come back.
void TestConfiguratorDecoding::replugWithoutStateReportShowsNothing() {
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    const QList<GaugeSimple*> gauges = axisGauges(*ui);
    QVERIFY(sendState(*w, *base, everythingAtItsEnd()));
    for (GaugeSimple* gauge : gauges)
        QTRY_COMPARE(gauge->getValue(), 4095.0);
    for (QLabel* lamp : w->buttonLamps())
        QTRY_COMPARE(lamp->styleSheet(), kButtonOn);

    m_bus->bus().unplug(base);
    QTRY_VERIFY(!w->isDeviceFound());
    // The held report is dropped when the link closes, not on the next plug.
    QVERIFY(w->latestStateReport().isEmpty());

    // The same base object is plugged in again, and it sends no state report on its own.
    m_bus->bus().plug(base);
    QTRY_VERIFY(w->isDeviceFound());
    QTRY_COMPARE(base->openReadHandles(), 1);
    QVERIFY(w->stateDecodeTimer()->isActive());
    // Several state ticks of the new link.
    QSignalSpy ticks(w->stateDecodeTimer(), &QTimer::timeout);
    // At least four ticks of the new link with nothing held must still leave everything at rest.
    QTRY_VERIFY(ticks.count() >= 4);

    QCOMPARE(w->buttonLamps().size(), 64);
    for (QLabel* lamp : w->buttonLamps())
        QCOMPARE(lamp->styleSheet(), kButtonOff);
    for (GaugeSimple* gauge : gauges)
        QCOMPARE(gauge->getValue(), 0.0);
    QVERIFY(w->latestStateReport().isEmpty());
}

// A report the old link's reader posted just before the link closed reaches the window after
// it: it is not kept either.
void TestConfiguratorDecoding::stateReportOnItsWayWhenTheLinkClosesIsDropped() {
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    // Queued, so it is delivered only when the event loop runs after the close below.
    QCoreApplication::postEvent(w.get(), new USBEvent(everythingAtItsEnd()));
    // Closed synchronously before the queued report can be delivered.
    w->slot_CloseUSBthread();
    // Delivers the queued report now that the link is closed; it must be dropped.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(w->latestStateReport().isEmpty());
    for (QLabel* lamp : w->buttonLamps())
        QCOMPARE(lamp->styleSheet(), kButtonOff);
}

// --- Replies ---------------------------------------------------------------------------------

void TestConfiguratorDecoding::settingsReplyIsShownAndNotSentBack_data() {
    // Bytes 2..3 carry the angle little-endian, byte 4 the command byte, byte 5 the total force as
    // a signed byte, and bytes 6..10 five unsigned values for the remaining pairs in order.
    // Example: 0x0438 = 1080, and 0x9C = 156 - 256 = -100.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("commandByte");
    // Total force, filter, spring, damper, return speed, friction.
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("byte 5 = 0x9C shows -100") << input(
                                                     "8001"
                                                     "3804"
                                                     "00"
                                                     "9c"
                                                     "0b16212c37")
                                              << 1080 << 0 << QList<int>{-100, 11, 22, 33, 44, 55};
    // 0x0640 = 1600, command byte 0x2D kept, and 0x64 = 100 read as a positive signed byte.
    QTest::newRow("angle 1600, 0x64 shows 100, command byte kept")
        << input(
               "8001"
               "4006"
               "2d"
               "64"
               "6400640064")
        << 1600 << 0x2D << QList<int>{100, 100, 0, 100, 0, 100};
    // 0x0320 = 800, and 0xFF read as signed gives -1.
    QTest::newRow("byte 5 = 0xFF shows -1") << input(
                                                   "8001"
                                                   "2003"
                                                   "00"
                                                   "ff"
                                                   "0102030405")
                                            << 800 << 0 << QList<int>{-1, 1, 2, 3, 4, 5};
}

void TestConfiguratorDecoding::settingsReplyIsShownAndNotSentBack() {
    QFETCH(QByteArray, reply);
    QFETCH(int, angle);
    QFETCH(int, commandByte);
    QFETCH(QList<int>, values);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // Clears the start-up reads, so only reports caused by this decode would show.
    base->clearFeatureReports();

    QVERIFY(sendReply(*w, *base, reply));
    QCOMPARE(ui->lineStreeingAngle->text(), QString::number(angle));
    QCOMPARE(ui->SliderStreeingAngle->value(), angle);
    // Decoding also updates the cached angle and the arc range -angle/2..angle/2.
    QCOMPARE(int(w->currentSteeringAngle()), angle);
    QCOMPARE(ui->gaugeArc->getMinValue(), double(-(angle / 2)));
    QCOMPARE(ui->gaugeArc->getMaxValue(), double(angle / 2));
    QCOMPARE(int(w->currentCommandByte()), commandByte);
    const QList<QPair<QLineEdit*, QSlider*>> pairs = {
        {ui->lineGramFreeBack, ui->SliderGramFreeBack},
        {ui->lineGramFreeBack_Flider, ui->SliderGramFreeBack_Flider},
        {ui->lineJump, ui->SliderJump},
        {ui->lineDamping, ui->SliderDamping},
        {ui->lineInertia, ui->SliderInertia},
        {ui->lineFriction, ui->SliderFriction}};
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(pairs[i].first->text(), QString::number(values[i]));
        QCOMPARE(pairs[i].second->value(), values[i]);
    }
    // Decoding must leave the page unarmed, so its send timer has nothing to send.
    QVERIFY(!w->isMachineryArmed());

    // Past two ticks of the 500 ms send timer: nothing went back to the base.
    QTest::qWait(1100);
    QCOMPARE(commandsReceived(*base), QList<int>{});
}

void TestConfiguratorDecoding::gameEffectsReplyIsShownAndNotSentBack() {
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    base->clearFeatureReports();

    // Byte 2 is 0xC8 = 200 for the first pair, then 0..4 for the other five, in the order of the
    // pairs below.
    QVERIFY(sendReply(*w, *base,
                      input("8002"
                            "c8"
                            "0001020304")));
    const QList<QPair<QLineEdit*, QSlider*>> pairs = {
        {ui->lineGamesJump, ui->SliderGamesJump},
        {ui->lineGamesDamping, ui->SliderGamesDamping},
        {ui->lineGamesInertia, ui->SliderGamesInertia},
        {ui->lineGamesFriction, ui->SliderGamesFriction},
        {ui->lineGamesconstant, ui->SliderGamesconstant},
        {ui->lineGamesSinOne, ui->SliderGamesSinOne}};
    const QList<int> values = {200, 0, 1, 2, 3, 4};
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(pairs[i].first->text(), QString::number(values[i]));
        QCOMPARE(pairs[i].second->value(), values[i]);
    }
    QVERIFY(!w->isGamesArmed());
    QTest::qWait(1100);
    QCOMPARE(commandsReceived(*base), QList<int>{});
}

void TestConfiguratorDecoding::modesReplySetsCombosWithoutEcho_data() {
    // From byte 2, hardness and response come as two 16-bit little-endian indexes.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("hardness");
    QTest::addColumn<int>("response");
    QTest::newRow("modes 2 and 1") << input(
                                          "8004"
                                          "0200"
                                          "0100")
                                   << 2 << 1;
    QTest::newRow("modes 1 and 0") << input(
                                          "8004"
                                          "0100"
                                          "0000")
                                   << 1 << 0;
    // Index 3 for hardness and 2 for response lie beyond the combos' items, and the combos then
    // show no current item (-1).
    QTest::newRow("index beyond the items leaves no current item") << input(
                                                                          "8004"
                                                                          "0300"
                                                                          "0200")
                                                                   << -1 << -1;
    // "0001" reads as 0x0100 = 256, so the high byte is not ignored.
    QTest::newRow("high byte counts: 0x0100 is beyond the items") << input(
                                                                         "8004"
                                                                         "0001"
                                                                         "0001")
                                                                  << -1 << -1;
}

void TestConfiguratorDecoding::modesReplySetsCombosWithoutEcho() {
    QFETCH(QByteArray, reply);
    QFETCH(int, hardness);
    QFETCH(int, response);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // Both combos start at index 0, so every row's decode shows as a change.
    QCOMPARE(ui->colorComboBox->currentIndex(), 0);
    QCOMPARE(ui->colorComboBox_2->currentIndex(), 0);
    base->clearFeatureReports();

    QVERIFY(sendReply(*w, *base, reply));
    QCOMPARE(ui->colorComboBox->currentIndex(), hardness);
    QCOMPARE(ui->colorComboBox_2->currentIndex(), response);
    // The decode leaves filter sending enabled, yet nothing is sent by the decode itself.
    QVERIFY(w->isFilterSendEnabled());
    QCOMPARE(commandsReceived(*base), QList<int>{});

    // The user's own change still sends report 0x04.
    ui->colorComboBox->setCurrentIndex(hardness == 0 ? 2 : 0);
    // The user's change is sent synchronously, as one modes report.
    QCOMPARE(commandsReceived(*base), QList<int>{proto::CmdModes});
}

void TestConfiguratorDecoding::itemlessComboSendsTheBasesIndex_data() {
    // The rows show the sent layout: byte 2 is the hardness low byte, byte 3 zero, byte 4 the
    // response low byte. Example: reply 80 04 05 01 01 holds hardness 0x0105 and response 1, and
    // picking response 0 sends 80 04 05 00 00.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("hardness 3 kept while the user picks response mode 1")
        << input("8004030000") << "colorComboBox_2" << 1 << commandReport("8004030001");
    QTest::newRow("response mode 5 kept while the user picks hardness 2")
        << input("8004010005") << "colorComboBox" << 2 << commandReport("8004020005");
    QTest::newRow("hardness 0x0105 goes back as its low byte 05")
        << input("8004050101") << "colorComboBox_2" << 0 << commandReport("8004050000");
    QTest::newRow("response mode 0x0100 goes back as its low byte 00")
        << input("800402000001") << "colorComboBox" << 1 << commandReport("8004010000");
    QTest::newRow("both beyond: the one left itemless keeps the base's index")
        << input("8004040003") << "colorComboBox" << 1 << commandReport("8004010003");
}

void TestConfiguratorDecoding::itemlessComboSendsTheBasesIndex() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, changed);
    QFETCH(int, index);
    QFETCH(QByteArray, expected);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    // The decode sets the base's indexes, which may leave a combo without a current item.
    QVERIFY(sendReply(*w, *base, reply));
    // Cleared after the decode, so only the user's change is recorded.
    base->clearFeatureReports();

    auto* combo = w->findChild<QComboBox*>(changed);
    QVERIFY(combo);
    combo->setCurrentIndex(index);
    // Exactly one report, sent synchronously on the index change.
    QCOMPARE(base->featureReports().size(), 1);
    QCOMPARE(base->featureReports().first().bytes, expected);
}

void TestConfiguratorDecoding::factoryResetReply_data() {
    // Only bytes 2..3 equal to the acknowledgement pair hide the disc and send a settings read.
    // Swapped bytes, an off-by-one byte, zeros, or the pair the window sends in its own reset
    // command all leave the disc spinning.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("acknowledged");
    QTest::newRow("4F 4B hides the disc and reads the settings") << input("80054f4b") << true;
    QTest::newRow("4F 4C leaves the disc spinning") << input("80054f4c") << false;
    QTest::newRow("4B 4F leaves the disc spinning") << input("80054b4f") << false;
    QTest::newRow("zeros leave the disc spinning") << input("8005") << false;
    QTest::newRow("the confirmation bytes leave the disc spinning") << input("80055253") << false;
}

void TestConfiguratorDecoding::factoryResetReply() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, acknowledged);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    RoundCircle* disc = w->form()->Factory_wait;
    QVERIFY(disc->isHidden());
    // Shown by hand, as if a reset were waiting for its answer.
    disc->show();
    base->clearFeatureReports();

    QVERIFY(sendReply(*w, *base, reply));
    QCOMPARE(disc->isHidden(), acknowledged);
    const auto reports = base->featureReports();
    if (acknowledged) {
        QCOMPARE(reports.size(), 1);
        // The read request is command 0x03 with byte 2 set to 1, padded to 64 bytes.
        QCOMPARE(reports.first().bytes, commandReport("800301"));
    } else {
        QCOMPARE(reports.size(), 0);
    }
}

void TestConfiguratorDecoding::undecodedRepliesChangeNothing_data() {
    QTest::addColumn<int>("command");
    // None of these commands has a decoder. Each row name carries the command as two uppercase hex
    // digits.
    for (int command : {0x06, 0x07, 0x08, 0x09, 0x0B, 0x10})
        QTest::newRow(
            qPrintable(QString("reply 0x%1 changes nothing")
                           .arg(QString::number(command, 16).rightJustified(2, '0').toUpper())))
            << command;
}

void TestConfiguratorDecoding::undecodedRepliesChangeNothing() {
    QFETCH(int, command);
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    // Stopped so that the before and after snapshots cannot differ through the heartbeat alone.
    w->linkLampHeartbeat()->stop();
    base->clearFeatureReports();
    const QStringList before = windowState(*w);

    // Contents that would show if decoded as a version, settings or reset reply.
    QByteArray reply = versionReply(0x0000, 3, 4000, 999);
    reply[1] = char(command);
    reply[2] = char(proto::kFactoryResetAck[0]);
    reply[3] = char(proto::kFactoryResetAck[1]);
    QCOMPARE(base->sendInput(reply), 1);
    // The reply is still stored under its own command byte.
    QTRY_COMPARE(w->replyFor(quint8(command)), reply);
    // The decode pass has run, and the extra wait lets any late effect show.
    QTRY_VERIFY(!w->replyDecodeTimer()->isActive());
    QTest::qWait(150);

    // Still pending after the pass, because no decoder claimed it.
    QVERIFY(w->isReplyPending(quint8(command)));
    QCOMPARE(windowState(*w), before);
    QCOMPARE(commandsReceived(*base), QList<int>{});
}

void TestConfiguratorDecoding::burstIsDecodedInOnePass() {
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // Counts decode passes: each timeout is one pass over all stored replies.
    QSignalSpy passes(w->replyDecodeTimer(), &QTimer::timeout);

    // Version with mask 0x3F, status 2, firmware 0x13EC = 5100 and voltage 0x0118 = 280; modes 1
    // and 1; six game values; settings with angle 0x04B0 = 1200 and force 0xF6 = -10.
    const QList<QByteArray> burst = {input("800a"
                                           "3f00"
                                           "0200"
                                           "ec13"
                                           "1801"),
                                     input("8004"
                                           "0100"
                                           "0100"),
                                     input("8002"
                                           "0a0b0c0d0e0f"),
                                     input("8001"
                                           "b004"
                                           "00"
                                           "f6"
                                           "0102030405")};
    for (const QByteArray& reply : burst)
        QCOMPARE(base->sendInput(reply), 1);
    // Waits until all four are decoded, whatever order they arrive in.
    QTRY_VERIFY(!w->isReplyPending(0x01) && !w->isReplyPending(0x02) && !w->isReplyPending(0x04) &&
                !w->isReplyPending(0x0A));
    QTest::qWait(250);
    // One pass must take the whole burst; the extra 250 ms shows that no second pass follows.
    QCOMPARE(passes.count(), 1);

    QCOMPARE(ui->label_16->text(), QString("5100"));
    QCOMPARE(ui->label_33->text(), QString("280"));
    // Status 2 lights the third lamp red.
    QCOMPARE(ui->imagePilot3->styleSheet(), kStatusRed);
    QCOMPARE(ui->colorComboBox->currentIndex(), 1);
    QCOMPARE(ui->colorComboBox_2->currentIndex(), 1);
    // The sixth game byte, 0x0F = 15, goes to the sine pair.
    QCOMPARE(ui->lineGamesSinOne->text(), QString("15"));
    QCOMPARE(ui->lineStreeingAngle->text(), QString("1200"));
    QCOMPARE(ui->lineGramFreeBack->text(), QString("-10"));
}

// --- Factory reset end to end ----------------------------------------------------------------

void TestConfiguratorDecoding::factoryResetEndToEnd_data() {
    // The answer is one of the base's reset behaviours. In the refused row the reset command
    // itself fails, so the disc never shows.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("restored");
    QTest::newRow("acknowledged: disc hides, settings come back")
        << int(WheelBase::ResetAnswer::Acknowledge) << false << true;
    QTest::newRow("acknowledgement withheld: disc keeps spinning")
        << int(WheelBase::ResetAnswer::Withhold) << false << false;
    QTest::newRow("acknowledgement corrupted: disc keeps spinning")
        << int(WheelBase::ResetAnswer::Corrupt) << false << false;
    QTest::newRow("report refused: disc stays hidden")
        << int(WheelBase::ResetAnswer::Acknowledge) << true << false;
}

void TestConfiguratorDecoding::factoryResetEndToEnd() {
    QFETCH(int, answer);
    QFETCH(bool, refused);
    QFETCH(bool, restored);
    auto base = plugBase();
    base->setResetAnswer(WheelBase::ResetAnswer(answer));
    // Angle 0x0438 = 1080 and force 0xF6, so the factory values read afterwards differ from the
    // start.
    base->setSettings(
        QByteArray::fromHex("3804"
                            "00"
                            "f6"
                            "0b16212c37"));
    base->setGameEffects(QByteArray::fromHex("0a0b0c0d0e0f"));
    base->setModes(QByteArray::fromHex("020001"));
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // The start-up values must already be on the page, so restoring them shows as a change.
    QCOMPARE(ui->lineStreeingAngle->text(), QString("1080"));
    QCOMPARE(ui->colorComboBox->currentIndex(), 2);
    RoundCircle* disc = ui->Factory_wait;
    QVERIFY(disc->isHidden());
    base->clearFeatureReports();
    base->setRefuseFeatureReports(refused);

    // The click sends the reset command synchronously.
    ui->tbt_original_state->click();
    QCOMPARE(base->featureReportCount(), 1);
    QCOMPARE(base->featureReports().first().bytes, commandReport("80055253"));
    // The disc shows only when the reset command was accepted.
    QCOMPARE(disc->isHidden(), refused);
    // The base accepts reports again, so the refused row proves that the window did not retry on
    // its own.
    base->setRefuseFeatureReports(false);

    if (!restored) {
        // With no acknowledgement, there is no read request and no restored values, even after 400
        // ms.
        QTest::qWait(400);
        QCOMPARE(disc->isHidden(), refused);
        QCOMPARE(base->featureReportCount(), 1);
        QCOMPARE(ui->lineStreeingAngle->text(), QString("1080"));
        return;
    }

    QTRY_VERIFY(disc->isHidden());
    // The acknowledgement triggers exactly one further report, the settings read.
    QTRY_COMPARE(base->featureReportCount(), 2);
    QCOMPARE(base->featureReports().at(1).bytes, commandReport("800301"));
    QCOMPARE(base->factoryResets(), 1);

    // The base's factory values come back into the page.
    const QList<QPair<QLineEdit*, QString>> expected = {{ui->lineStreeingAngle, "900"},
                                                        {ui->lineGramFreeBack, "100"},
                                                        {ui->lineGramFreeBack_Flider, "20"},
                                                        {ui->lineJump, "50"},
                                                        {ui->lineDamping, "30"},
                                                        {ui->lineInertia, "50"},
                                                        {ui->lineFriction, "10"},
                                                        {ui->lineGamesJump, "100"},
                                                        {ui->lineGamesDamping, "100"},
                                                        {ui->lineGamesInertia, "100"},
                                                        {ui->lineGamesFriction, "100"},
                                                        {ui->lineGamesconstant, "100"},
                                                        {ui->lineGamesSinOne, "100"}};
    for (const auto& [edit, text] : expected)
        QTRY_COMPARE(edit->text(), text);
    QCOMPARE(ui->SliderStreeingAngle->value(), 900);
    QCOMPARE(ui->SliderJump->value(), 50);
    // The combos return to index 0 from the hardness 2 set before.
    QTRY_COMPARE(ui->colorComboBox->currentIndex(), 0);
    QTRY_COMPARE(ui->colorComboBox_2->currentIndex(), 0);
    QCOMPARE(int(w->currentSteeringAngle()), 900);

    // Nothing decoded is sent back, even after the send timers' ticks.
    QTest::qWait(1100);
    // Across the whole reset only the reset command and the read request reach the base; decoding
    // the restored values sends nothing.
    QCOMPARE(commandsReceived(*base), (QList<int>{proto::CmdFactoryReset, proto::CmdReadOrSave}));
}

void TestConfiguratorDecoding::linkClosingDuringFactoryResetHidesTheDisc_data() {
    QTest::addColumn<bool>("unplug");
    QTest::newRow("base unplugged before its acknowledgement") << true;
    QTest::newRow("firmware refused before the acknowledgement") << false;
}

void TestConfiguratorDecoding::linkClosingDuringFactoryResetHidesTheDisc() {
    QFETCH(bool, unplug);
    auto base = plugBase();
    // The base never acknowledges, so only the closing link can hide the disc.
    base->setResetAnswer(WheelBase::ResetAnswer::Withhold);
    auto w = openWindow(*base);
    QVERIFY(w);
    RoundCircle* disc = w->form()->Factory_wait;

    w->form()->tbt_original_state->click();
    QTRY_COMPARE(base->factoryResets(), 1);
    QVERIFY(!disc->isHidden());
    // With no reply, the disc keeps spinning.
    QTest::qWait(150);
    QVERIFY(!disc->isHidden());

    if (unplug) {
        m_bus->bus().unplug(base);
    } else {
        base->setFirmwareVersion(4999);
        QCOMPARE(base->sendInput(base->reply(proto::CmdVersion)), 1);
    }
    QTRY_VERIFY(!w->isDeviceFound());
    // Losing the link hides the disc, whichever way the link closed.
    QVERIFY(disc->isHidden());
}

// --- Bad input -------------------------------------------------------------------------------

void TestConfiguratorDecoding::badInputNeverCrashes() {
    auto base = plugBase();
    auto w = openWindow(*base);
    QVERIFY(w);
    Ui::Widget* ui = w->form();
    // A fixed seed keeps every run on the same inputs.
    QRandomGenerator random(20261217);
    // Decoded commands, undecoded ones, 0x03, 0x00 and 0xFF.
    const quint8 commands[] = {0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08,
                               0x09, 0x0A, 0x0B, 0x10, 0x03, 0x00, 0xFF};

    // Through the base and the reader: 20-byte reports of any content.
    for (int i = 0; i < 2000; ++i) {
        QByteArray report(proto::kInputReportLength, '\0');
        for (char& c : report)
            c = char(random.bounded(256));
        // Odd reports are replies with a command byte picked from the list; even ones are state
        // reports with random content.
        report[0] = char(i % 2 ? proto::kReplyReportId : proto::kStateReportId);
        if (i % 2)
            report[1] = char(commands[random.bounded(int(sizeof commands))]);
        // The return value is not checked, because only survival matters here.
        base->sendInput(report);
        // Every 50 reports the test pauses so the reader and the window can drain.
        if (i % 50 == 0)
            QTest::qWait(20);
    }
    QTest::qWait(200);

    // Straight to the window, bypassing the reader's zero fill: any length, including none.
    for (int i = 0; i < 3000; ++i) {
        // Lengths 0..40, since bounded(0, 41) excludes 41; this covers empty, short and oversize
        // reports.
        QByteArray report(int(random.bounded(0, 41)), '\0');
        for (char& c : report)
            c = char(random.bounded(256));
        // Id and command are written only where the report has room for them.
        if (!report.isEmpty())
            report[0] = char(i % 2 ? proto::kReplyReportId : proto::kStateReportId);
        if (report.size() > 1 && i % 2)
            report[1] = char(commands[random.bounded(int(sizeof commands))]);
        // Sent synchronously, so the window stores it before both decoders are called.
        USBEvent event(report);
        QCoreApplication::sendEvent(w.get(), &event);
        // Both decoders must return 0 after every report, whatever it held.
        QCOMPARE(w->ReadReportBufferToSetGames(), 0);
        QCOMPARE(w->ReadBufferToZreoOneReport(), 0);
    }

    // Still decoding.
    USBEvent settings(
        input("8001"
              "5802"
              "00"
              "e2"
              "0102030405"));
    // 0x0258 = 600 and 0xE2 = -30 must show, proving that the reply decoder still works after the
    // noise.
    QCoreApplication::sendEvent(w.get(), &settings);
    QCOMPARE(w->ReadReportBufferToSetGames(), 0);
    QCOMPARE(ui->lineStreeingAngle->text(), QString("600"));
    QCOMPARE(ui->lineGramFreeBack->text(), QString("-30"));
    USBEvent state(
        input("01ff7f"
              "ffffff"));
    // "ffffff" gives X = Y = 4095, and progressBar_2 is Y.
    QCoreApplication::sendEvent(w.get(), &state);
    QCOMPARE(w->ReadBufferToZreoOneReport(), 0);
    QCOMPARE(ui->progressBar_2->getValue(), 4095.0);
}

// Runs every private slot in declaration order, feeding each its _data rows.
QTEST_MAIN(TestConfiguratorDecoding)
#include "tst_configurator_decoding.moc"
