// The configurator's device link against the simulated bus: start with and without the base,
// plug and unplug, the heartbeat, report framing, reply filing and the reader thread.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "gaugesimple.h"
#include "hid/devicelink.h"
#include "hid/simulatedbus.h"
#include "hid/usbevent.h"
#include "hid/wheelprotocol.h"
#include "messagelog.h"
#include "threadtimes.h"
#include "ui_widget.h"
#include "usbthread.h"
#include "wheelbase.h"
#include "widget.h"

namespace {

// Drives the configurator window against a simulated HID bus, installed once as the backend. The
// tests plug and unplug simulated bases, then read back lamp style sheets, timers, filed replies,
// reader threads and message boxes. Each case builds its own Widget, and cleanup unplugs every
// device left on the bus and drains the messages, so the next case starts from an empty bus. A
// base meant to be present at start is plugged and its arrival messages drained before the window
// is built; a base plugged after construction reaches the window as an arrival. Helpers count
// reader threads by name through per-thread CPU times, watch message boxes through an
// application-wide event filter, and flood or vanish devices from their own threads.
const QString kGrey = "image: url(://LedGrayThree.png);";
const QString kBlue = "image: url(://LedBlueThree.png);";
const QString kGreen = "image: url(://LedGreenThree.png);";
const QString kButtonOn = "color: rgb(255, 255, 255);image: url(://LedBlueThree.png);";
const QString kButtonOff = "color: rgb(255, 255, 255);image: url(://LEDGrayG.png);";

// Builds a byte array from ints, each cast to a char, so {0x80, 0x01} gives the two bytes 0x80 and
// 0x01.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The read request the window is expected to send once linked: a zero-filled report of the base's
// feature report length, with 0x80, 0x03, 0x01 as its first three bytes. For length 11 that is
// those three bytes followed by eight zeros.
QByteArray readRequest(int length) {
    QByteArray expected(length, '\0');
    expected[0] = char(0x80);
    expected[1] = char(0x03);
    expected[2] = char(0x01);
    return expected;
}

// CPU time (user + system) of this process's threads named `name`, in milliseconds.
double threadCpuMs(const QString& name, int* threads = nullptr) {
    // Sums over every thread whose name matches exactly, so two readers with the same name double
    // the total; the count lets callers tell how many such threads are alive.
    double ms = 0;
    int count = 0;
    for (const auto& thread : threadtimes::all()) {
        // Names are compared as the UTF-8 bytes of the requested name.
        if (thread.name != name.toUtf8())
            continue;
        ms += thread.seconds * 1000.0;
        ++count;
    }
    // The count is optional; callers that only want the time pass nothing.
    if (threads)
        *threads = count;
    return ms;
}

// Counts live operating-system threads named as the reader, ignoring their time, so a reader
// thread still running after its object is gone is counted too.
int runningReaderThreads() {
    int count = 0;
    threadCpuMs("USBThread", &count);
    return count;
}

// A device that disappears while the host writes to it.
class VanishingDevice final : public hid::SimulatedDevice {
public:
    // Identifies itself with the base's vendor and product id, so the window links to it like any
    // base.
    VanishingDevice() : SimulatedDevice(proto::kVendorId, proto::kWheelBaseProductId) {}
    // Armed by the test just before a send and cleared on use, so only the next feature report
    // makes the device go.
    bool vanishOnNextReport = false;

protected:
    // Called for each feature report the host writes; when armed it unplugs the device from inside
    // the write, so the host's send meets a device that disappears mid-call.
    void featureReport(const QByteArray&) override {
        if (vanishOnNextReport) {
            vanishOnNextReport = false;
            unplug();
        }
    }
};

// Sends a base's state report back to back from its own thread, as fast as the simulated bus
// takes them, for as long as it lives.
class StateFlood final {
public:
    // The thread starts in the constructor and calls sendStateReport in a tight loop; the base
    // must outlive the flood.
    explicit StateFlood(sim::WheelBase& base)
        : m_thread([this, &base] {
              // The atomic flag is the only state shared with the test thread; it is checked
              // between reports, so a stop takes effect after at most one more report.
              while (!m_stop)
                  base.sendStateReport();
          }) {}
    // Sets the flag, then joins, so destruction blocks until the loop has returned. Resetting an
    // optional that holds a flood is how the tests pause it.
    ~StateFlood() {
        m_stop = true;
        m_thread.join();
    }

private:
    // Declared before the thread so it is initialised before the thread body can read it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Every message box shown while alive, in order, and which of them are still open.
class BoxWatch final : public QObject {
public:
    // Filters the events of every object in the application, so a box created anywhere is seen;
    // the filter is removed again on destruction.
    BoxWatch() { qApp->installEventFilter(this); }
    ~BoxWatch() override { qApp->removeEventFilter(this); }
    // Appended on each Show event, so a box shown twice is recorded twice.
    QStringList shown;  // "<title>|<text>"
    // Guarded pointers turn null when a box is deleted, so open() skips boxes that are gone.
    QList<QPointer<QMessageBox>> boxes;
    // Counts boxes that still exist and are visible; a box that gave way to a newer one drops out
    // once it is hidden or deleted.
    int open() const {
        int count = 0;
        for (const auto& box : boxes)
            count += box && box->isVisible() ? 1 : 0;
        return count;
    }

protected:
    // Records only Show events of a QMessageBox; returning false lets every event through
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            shown << box->windowTitle() + "|" + box->text();
            boxes << box;
        }
        return false;
    }
};

// Sets the default locale for its lifetime and restores the previous one afterwards, so a Chinese
// test row does not leak into later rows.
class LocaleScope final {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    // Default-constructed before the constructor body runs, so it captures the default locale that
    // was in effect before the change.
    QLocale m_saved;
};

}  // namespace

// Each private slot is a Qt Test case, run in declaration order with cleanup after each; a slot
// ending in _data supplies the rows for the case of the same name.
class TestConfiguratorLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void startWithoutDevice();
    void startWithDeviceSendsReadRequest_data();
    void startWithDeviceSendsReadRequest();
    void plugHandlesOneArrivalOfSeveral();
    void heartbeatRunsThroughFourPhases();
    void unplugClosesTheLink();
    void secondRemovalIsIgnored();
    void otherDeviceIsIgnored();
    void plugUnplugCyclesLeaveOneReader();
    void refusedReportReturnsZeroAndNextIsTried();
    void withoutWriteHandleEverySendIsRefused();
    void arrivalLinksOnceTheNodeOpens_data();
    void arrivalLinksOnceTheNodeOpens();
    void arrivalThatNeverOpensIsNamedOnce();
    void removalEndsTheTriesToOpen();
    void unusableBaseIsToldAndShowsNoLink_data();
    void unusableBaseIsToldAndShowsNoLink();
    void usableReplugEndsTheWord();
    void refusedDescriptorIsNamedOncePerArrival_data();
    void refusedDescriptorIsNamedOncePerArrival();
    void inputReportsAreFiled_data();
    void inputReportsAreFiled();
    void replyDoesNotRestartRunningTimer();
    void shortReportsAreZeroFilled();
    void burstReachesTheWindowWholeAndInOrder();
    void readerUsesNoProcessorWhileWaiting_data();
    void readerUsesNoProcessorWhileWaiting();
    void garbageInputNeverCrashes();
    void deviceVanishingDuringReadLeavesWindowUsable();
    void firmwareRefusedWhileStreamingLeavesNoStateForTheNextPlug();
    void deviceVanishingDuringWriteLeavesWindowUsable();
    void tabButtonsShowTheirPage_data();
    void tabButtonsShowTheirPage();
    void dragOnLabelMovesWindowNotOnButton();
    void escapeClosesReadHandleAndQuits();

private:
    std::shared_ptr<hid::SimulatedDevice> plugBase(int featureLength = 64);
    // Spins the event loop for 50 ms so queued bus notifications are delivered before the next
    // step.
    void waitForMessages() { QTest::qWait(50); }

    // Ownership passes to the HID backend in initTestCase; this pointer is kept only to plug and
    // unplug devices.
    hid::SimulatedBus* m_bus = nullptr;
};

// Runs once before all cases and makes the simulated bus the process-wide backend. The raw pointer
// is taken before the unique_ptr is moved away.
void TestConfiguratorLink::initTestCase() {
    auto bus = std::make_unique<hid::SimulatedBus>();
    m_bus = bus.get();
    hid::setBackend(std::move(bus));
}

// Runs after every case, failed ones included, so a failure never leaves a device plugged for the
// next case.
void TestConfiguratorLink::cleanup() {
    for (const auto& device : m_bus->devices())
        m_bus->unplug(device);
    waitForMessages();
}

// Creates a wheel base with the given feature report length, 64 bytes by default, and plugs it.
std::shared_ptr<hid::SimulatedDevice> TestConfiguratorLink::plugBase(int featureLength) {
    auto device =
        std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    device->setFeatureReportLength(featureLength);
    m_bus->plug(device);
    // Let the arrival messages pass before a window exists: a base present at start announces
    // nothing to it.
    waitForMessages();
    return device;
}

// With an empty bus the window starts unlinked: link lamps grey, heartbeat stopped and sends
// refused with -1. The state decode timer and the reader thread still run from construction.
void TestConfiguratorLink::startWithoutDevice() {
    Widget w;
    Ui::Widget* ui = w.form();
    for (QLabel* lamp : {ui->label_54, ui->label_56, ui->label_62})
        QCOMPARE(lamp->styleSheet(), kGrey);
    QVERIFY(!w.isDeviceFound());
    QVERIFY(!w.linkLampHeartbeat()->isActive());
    QVERIFY(w.stateDecodeTimer()->isActive());
    QByteArray report = readRequest(64);
    // Here -1 means there is no write handle at all, as distinct from 0, a report the device
    // refused.
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), -1);
    // Returns 0 while there is no link.
    QCOMPARE(w.ReadOrSaveValue(), 0);
    // The reader runs and waits for a handle.
    QVERIFY(w.currentReader()->isRunning());
    // Checked again after a wait, so a reader that exits at once on finding no handle would fail.
    QTest::qWait(50);
    QVERIFY(w.currentReader()->isRunning());
}

void TestConfiguratorLink::startWithDeviceSendsReadRequest_data() {
    // The rows cover a full 64-byte report, an odd length, and exactly the 11 bytes a command
    // needs.
    QTest::addColumn<int>("length");
    QTest::newRow("64-byte feature report") << 64;
    QTest::newRow("33-byte feature report") << 33;
    QTest::newRow("exactly the 11 command bytes") << 11;
}

// The read request must be zero-padded to the base's own feature report length, so the window has
// to learn that length from the device instead of assuming 64.
void TestConfiguratorLink::startWithDeviceSendsReadRequest() {
    QFETCH(int, length);
    auto base = plugBase(length);
    Widget w;
    QVERIFY(w.isDeviceFound());
    QCOMPARE(w.featureReportLength(), length);
    const auto reports = base->featureReports();
    // Exactly one feature report: building the window with a base present sends the read request
    // once and nothing else.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().bytes, readRequest(length));
    QVERIFY(w.linkLampHeartbeat()->isActive());
}

// Three arrival messages for one plug must yield one reader and one read request; handling each
// message would start extra readers and send duplicate requests.
void TestConfiguratorLink::plugHandlesOneArrivalOfSeveral() {
    Widget w;
    // Long enough that the decoding pass started by the arrival is still pending when checked.
    w.replyDecodeTimer()->setInterval(10000);
    auto base =
        std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    base->setArrivalMessages(3);
    m_bus->plug(base);
    QTRY_VERIFY(w.isDeviceFound());
    // Extra wait so that any late duplicate arrival has been handled before the counts are taken.
    QTest::qWait(100);
    // One handled arrival: one new reader, one read request.
    QCOMPARE(base->featureReportCount(), 1);
    QCOMPARE(base->featureReports().first().bytes, readRequest(64));
    QCOMPARE(w.findChildren<USBThread*>().size(), 1);
    QTRY_COMPARE(base->openReadHandles(), 1);
    QVERIFY(w.linkLampHeartbeat()->isActive());
    // The heartbeat steps once a second, the rate the phase test below relies on.
    QCOMPARE(w.linkLampHeartbeat()->interval(), 1000);
    QVERIFY(w.replyDecodeTimer()->isActive());
    QVERIFY(w.stateDecodeTimer()->isActive());
}

// Each call to usbStatuLedShow advances one of four phases. Phases 0 to 2 light one lamp group
// blue, and phase 3 lights the last group green.
void TestConfiguratorLink::heartbeatRunsThroughFourPhases() {
    auto base = plugBase();
    Widget w;
    Ui::Widget* ui = w.form();
    const QList<QList<QLabel*>> lamps = {{ui->label_47, ui->label_125, ui->label_49},
                                         {ui->label_50, ui->label_59, ui->label_60},
                                         {ui->label_51, ui->label_58, ui->label_61},
                                         {ui->label_54, ui->label_56, ui->label_62}};
    // Row is the phase, column the lamp group: phase 2, for example, gives grey, grey, blue, grey.
    const QList<QStringList> phases = {{kBlue, kGrey, kGrey, kGrey},
                                       {kGrey, kBlue, kGrey, kGrey},
                                       {kGrey, kGrey, kBlue, kGrey},
                                       {kGrey, kGrey, kGrey, kGreen}};
    // Two rounds, so the wrap from phase 3 back to 0 is checked.
    for (int round = 0; round < 2; ++round) {
        for (int phase = 0; phase < 4; ++phase) {
            QCOMPARE(w.heartbeatPhase(), phase);
            w.usbStatuLedShow();
            for (int lamp = 0; lamp < 4; ++lamp)
                for (QLabel* label : lamps[lamp])
                    QCOMPARE(label->styleSheet(), phases[phase][lamp]);
        }
    }
    // The timer drives it once a second.
    QTRY_COMPARE_WITH_TIMEOUT(w.heartbeatPhase(), 1, 1500);
}

// Unplugging must reset the view as well as the flag. The labels set here to non-zero values must
// return to zero, and the lamp lit by one heartbeat step must return to grey.
void TestConfiguratorLink::unplugClosesTheLink() {
    auto base = plugBase();
    Widget w;
    Ui::Widget* ui = w.form();
    ui->label_16->setText("5000");
    ui->label_33->setText("24");
    ui->progressBar_3->setValue(1000);
    w.usbStatuLedShow();
    // Taken before the unplug, so the wait below targets the reader that ran while the base was
    // linked.
    USBThread* reader = w.currentReader();
    QTRY_COMPARE(base->openReadHandles(), 1);

    m_bus->unplug(base);
    QTRY_VERIFY(!w.isDeviceFound());
    for (QLabel* lamp : {ui->label_54, ui->label_56, ui->label_62})
        QCOMPARE(lamp->styleSheet(), kGrey);
    QCOMPARE(ui->label_16->text(), QString("0"));
    QCOMPARE(ui->label_33->text(), QString("0"));
    QCOMPARE(ui->progressBar_3->getValue(), 0.0);
    QVERIFY(!w.linkLampHeartbeat()->isActive());
    QVERIFY(!w.stateDecodeTimer()->isActive());
    QVERIFY(!w.replyDecodeTimer()->isActive());
    // The reader must finish within two seconds, so an unplug does not leave it blocked on the
    // vanished device.
    QVERIFY(reader->wait(2000));
    QByteArray report = readRequest(64);
    // -1 after the unplug: the write handle is closed, not just refusing reports.
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), -1);
}

// A second RemoveComplete for a node that is already gone is emitted by hand. The text set after
// unlinking surviving shows that no reset ran again.
void TestConfiguratorLink::secondRemovalIsIgnored() {
    auto base = plugBase();
    Widget w;
    m_bus->unplug(base);
    QTRY_VERIFY(!w.isDeviceFound());
    w.form()->label_16->setText("kept");
    hid::DeviceChange removal;
    removal.event = hid::DeviceChange::RemoveComplete;
    removal.name = base->interfacePath();
    // Emitted directly on the bus notifier, so the window sees a removal with no device behind it.
    emit m_bus->notifier()->deviceChanged(removal);
    QCOMPARE(w.form()->label_16->text(), QString("kept"));

    // The next arrival opens the link again.
    m_bus->plug(base);
    QTRY_VERIFY(w.isDeviceFound());
    QTRY_COMPARE(base->openReadHandles(), 1);
}

// Both vendor and product id have to match the base. A device with another vendor, and the
// steering wheel with the base's vendor, are each left alone: no report is written and no read
// handle is opened.
void TestConfiguratorLink::otherDeviceIsIgnored() {
    Widget w;
    auto mouse = std::make_shared<hid::SimulatedDevice>(0x046D, 0xC077);
    auto wheel =
        std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kSteeringWheelProductId);
    m_bus->plug(mouse);
    m_bus->plug(wheel);
    // A fixed wait, since nothing is expected to happen; a QTRY check would pass at once.
    QTest::qWait(100);
    QVERIFY(!w.isDeviceFound());
    QCOMPARE(mouse->featureReportCount(), 0);
    QCOMPARE(wheel->featureReportCount(), 0);
    QCOMPARE(mouse->openReadHandles() + wheel->openReadHandles(), 0);
}

// Fifty plug and unplug cycles, each with two arrival messages, must leave one reader object, one
// running reader thread and one open read handle.
void TestConfiguratorLink::plugUnplugCyclesLeaveOneReader() {
    Widget w;
    auto base =
        std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    base->setArrivalMessages(2);
    for (int cycle = 0; cycle < 50; ++cycle) {
        m_bus->plug(base);
        QTRY_VERIFY(w.isDeviceFound());
        m_bus->unplug(base);
        QTRY_VERIFY(!w.isDeviceFound());
    }
    m_bus->plug(base);
    QTRY_VERIFY(w.isDeviceFound());
    QTest::qWait(50);
    QCOMPARE(w.findChildren<USBThread*>().size(), 1);
    QVERIFY(w.currentReader()->isRunning());
    // Counts threads rather than QObject children, so a reader object deleted while its thread
    // still runs is caught.
    QTRY_COMPARE(runningReaderThreads(), 1);
    QTRY_COMPARE(base->openReadHandles(), 1);
    // 51 is the 50 cycles plus the final plug: one read request per plug, and none for the
    // duplicate arrival messages.
    QCOMPARE(base->featureReportCount(), 51);
}

// A refused feature report returns 0 and leaves the link usable: the next send is tried and
// returns 1.
void TestConfiguratorLink::refusedReportReturnsZeroAndNextIsTried() {
    auto base = plugBase();
    Widget w;
    QByteArray report = readRequest(64);
    base->setRefuseFeatureReports(true);
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), 0);
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), 0);
    base->setRefuseFeatureReports(false);
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), 1);
    const auto reports = base->featureReports();
    // Four reports: the read request sent at link time, the two refused sends and the accepted
    // one. Index 1 is therefore the first refused send and index 3 the accepted one.
    QCOMPARE(reports.size(), 4);
    QVERIFY(!reports.at(1).accepted);
    QVERIFY(reports.at(3).accepted);
}

// A base whose write handle cannot be opened is still found and read from; only sending is
// refused.
void TestConfiguratorLink::withoutWriteHandleEverySendIsRefused() {
    auto base =
        std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    base->setNoWriteHandle(true);
    m_bus->plug(base);
    waitForMessages();
    // Started before the window is built, so the window's message about the node is captured.
    MessageLog log;
    Widget w;
    QVERIFY(w.isDeviceFound());
    // Named once; not a matter of access, so no word of the rule.
    const QStringList lines = log.containing(base->interfacePath());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("for writing: Input/output error"), qPrintable(lines.first()));
    QVERIFY2(!lines.first().contains("70-torvake.rules"), qPrintable(lines.first()));
    QByteArray report = readRequest(64);
    // -1 and no report reaching the base: without a write handle no write is attempted.
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), -1);
    QCOMPARE(base->featureReportCount(), 0);
    // The reader still reads.
    QTRY_COMPARE(base->openReadHandles(), 1);
    // A reply to command 0x01, padded to the 20-byte input report length; its being filed proves
    // the reader works.
    base->sendInput(bytes({0x80, 0x01, 0x10}).leftJustified(20, '\0'));
    QTRY_VERIFY(w.isReplyPending(0x01));
}

void TestConfiguratorLink::arrivalLinksOnceTheNodeOpens_data() {
    QTest::addColumn<int>("deniedMs");
    QTest::addColumn<int>("messages");
    QTest::newRow("opens denied for 300 ms after plugging") << 300 << 1;
    QTest::newRow("opens denied for 1200 ms, three arrival messages") << 1200 << 3;
}

// Denied opens at first must not make the window give up. It keeps trying to open the node and
// links once access comes, with one reader and one read request.
void TestConfiguratorLink::arrivalLinksOnceTheNodeOpens() {
    QFETCH(int, deniedMs);
    QFETCH(int, messages);
    MessageLog log;
    Widget w;
    auto base = std::make_shared<sim::WheelBase>();
    base->setOpensDeniedFor(deniedMs);
    base->setArrivalMessages(messages);
    m_bus->plug(base);

    // Without a re-plug: the read request reaches the base and its replies fill the page.
    QTRY_COMPARE_WITH_TIMEOUT(base->readRequests(), 1, 10000);
    QVERIFY(w.isDeviceFound());
    // label_16 shows the firmware version from the base's reply to the read request.
    QTRY_COMPARE(w.form()->label_16->text(), QString("5100"));
    QTRY_COMPARE(base->openReadHandles(), 1);
    QVERIFY(w.linkLampHeartbeat()->isActive());
    QCOMPARE(w.findChildren<USBThread*>().size(), 1);

    // A version reply sent later shows too: the reader reads.
    base->setFirmwareVersion(5200);
    // A reply sent unasked; readRequests staying at 1 shows that the new version came from this
    // reply, not from a second request.
    QCOMPARE(base->sendInput(base->reply(proto::CmdVersion)), 1);
    QTRY_COMPARE(w.form()->label_16->text(), QString("5200"));
    QCOMPARE(base->readRequests(), 1);
    // The node opened in the end: nothing to say about it.
    QVERIFY(log.containing(base->interfacePath()).isEmpty());
}

// With opens denied for good, the window gives up after its tries and then behaves as for an
// unusable base. It is found, sends are refused with -1, no read request is made, and one message
// names the node, the reason and the access rule.
void TestConfiguratorLink::arrivalThatNeverOpensIsNamedOnce() {
    MessageLog log;
    Widget w;
    auto base = std::make_shared<sim::WheelBase>();
    base->setOpensDeniedFor(hid::SimulatedDevice::kOpensAlwaysDenied);
    m_bus->plug(base);

    // Once the tries are over, as for a base whose handles cannot be opened: found, sends
    // refused, the reader waits without a handle.
    QTRY_VERIFY_WITH_TIMEOUT(w.isDeviceFound(), 10000);
    QTRY_COMPARE(log.containing(base->interfacePath()).size(), 1);
    const QString line = log.containing(base->interfacePath()).first();
    QVERIFY2(line.contains("Permission denied"), qPrintable(line));
    QVERIFY2(line.contains("udev/70-torvake.rules"), qPrintable(line));
    QByteArray report = readRequest(64);
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), -1);
    QCOMPARE(base->featureReportCount(), 0);
    QCOMPARE(base->readRequests(), 0);

    // No reader holds the base or reads: one reader, waiting.
    QTest::qWait(500);
    QCOMPARE(w.findChildren<USBThread*>().size(), 1);
    QTRY_COMPARE(runningReaderThreads(), 1);
    QCOMPARE(base->openReadHandles(), 0);
    // Still one line after the wait: the message is not repeated while the reader waits.
    QCOMPARE(log.containing(base->interfacePath()).size(), 1);
}

void TestConfiguratorLink::refusedDescriptorIsNamedOncePerArrival_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("present at start") << true;
    QTest::newRow("plugged in") << false;
}

// The descriptor failure must be logged once per arrival, whether the base was present at start or
// plugged in later.
void TestConfiguratorLink::refusedDescriptorIsNamedOncePerArrival() {
    QFETCH(bool, atStart);
    MessageLog log;
    auto base = std::make_shared<sim::WheelBase>();
    base->setRefuseDescriptor(true);
    // Without a read handle an arrival is tried again and again, and each try reads the
    // descriptor through the write handle.
    base->setNoReadHandle(true);
    if (atStart)
        m_bus->plug(base, false);
    Widget w;
    if (!atStart)
        m_bus->plug(base);

    QTRY_VERIFY_WITH_TIMEOUT(w.isDeviceFound(), 10000);
    // Found only once the tries are over; none comes after.
    QTest::qWait(500);
    const QStringList lines = log.containing("the report descriptor cannot be read");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(base->interfacePath()), qPrintable(lines.first()));
    // The failure to open is named once as well, on a line of its own.
    QCOMPARE(log.containing("cannot open " + base->interfacePath()).size(), 1);
    // Its length unknown, the base gets no command report.
    QCOMPARE(w.featureReportLength(), 0);
    QCOMPARE(base->featureReportCount(), 0);
}

// Unplugging during the tries must stop them. Once the retry limit has passed, the window has
// neither linked nor logged the vanished base.
void TestConfiguratorLink::removalEndsTheTriesToOpen() {
    MessageLog log;
    Widget w;
    auto base = std::make_shared<sim::WheelBase>();
    base->setOpensDeniedFor(hid::SimulatedDevice::kOpensAlwaysDenied);
    m_bus->plug(base);
    QTest::qWait(300);
    m_bus->unplug(base);
    // Past the time the tries would have taken: the window never linked the gone base.
    QTest::qWait(hid::ArrivalOpener::kRetryLimitMs + 500);
    QVERIFY(!w.isDeviceFound());
    QVERIFY(!w.linkLampHeartbeat()->isActive());
    QVERIFY(log.containing(base->interfacePath()).isEmpty());

    // Plugged again with access, it links at once.
    base->setOpensDeniedFor(0);
    m_bus->plug(base);
    QTRY_COMPARE(base->readRequests(), 1);
    QTRY_COMPARE(base->openReadHandles(), 1);
}

void TestConfiguratorLink::unusableBaseIsToldAndShowsNoLink_data() {
    // The columns are the fault to set, whether the base is present before the window, whether the
    // default locale is Chinese, the phrases the box must hold, and whether the heartbeat runs
    // afterwards.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("told");  // in the box's text; empty: no box
    QTest::addColumn<bool>("heartbeat");
    // The access-rule hint is expected only for denied opens; the test also checks that no other
    // fault mentions the rule file.
    const QString rule =
        "The access rule udev/70-torvake.rules is needed: see \"Access to the "
        "devices\" in README.md.";
    QTest::newRow("opens normally: no box, the heartbeat runs")
        << "none" << true << false << QStringList() << true;
    QTest::newRow("opens denied, present at start")
        << "denied" << true << false << QStringList{"It cannot be opened: Permission denied.", rule}
        << false;
    QTest::newRow("opens denied, plugged in")
        << "denied" << false << false
        << QStringList{"It cannot be opened: Permission denied.", rule} << false;
    QTest::newRow("opens denied, plugged in, Chinese")
        << "denied" << false << true
        << QStringList{"无法打开：没有访问权限。", "需要安装访问规则 udev/70-torvake.rules"}
        << false;
    QTest::newRow("no write handle, present at start")
        << "no write" << true << false
        << QStringList{"It cannot be opened for writing: Input/output error."} << false;
    QTest::newRow("no write handle, plugged in")
        << "no write" << false << false
        << QStringList{"It cannot be opened for writing: Input/output error."} << false;
    QTest::newRow("report descriptor refused, present at start")
        << "descriptor" << true << false
        << QStringList{"Its report descriptor cannot be used: the report descriptor cannot be "
                       "read."}
        << false;
    QTest::newRow("report descriptor refused, plugged in, Chinese")
        << "descriptor" << false << true
        << QStringList{"报告描述符不可用：the report descriptor cannot be read。"} << false;
    // A feature report of 8 bytes cannot carry the 11 bytes a command needs, so the base is told
    // of as unusable.
    QTest::newRow("feature report too short for a command, plugged in")
        << "short" << false << false
        << QStringList{"Its feature report holds 8 bytes; a command needs 11."} << false;
    // Reports still reach the base: told, but the link is live.
    QTest::newRow("no read handle, plugged in: told, the heartbeat runs")
        << "no read" << false << false
        << QStringList{"It cannot be opened for reading: Input/output error."} << true;
}

// For each fault there is one warning box per arrival, naming the node and the reason. A re-plug
// shows the same text again, while the earlier box gives way so that one stays open.
void TestConfiguratorLink::unusableBaseIsToldAndShowsNoLink() {
    QFETCH(QString, fault);
    QFETCH(bool, atStart);
    QFETCH(bool, chinese);
    QFETCH(QStringList, told);
    QFETCH(bool, heartbeat);
    // Set before the window is built, since the box title and text are expected in the default
    // locale.
    LocaleScope locale(chinese ? QLocale(QLocale::Chinese, QLocale::China)
                               : QLocale(QLocale::English, QLocale::UnitedStates));
    auto base = std::make_shared<sim::WheelBase>();
    if (fault == "denied")
        base->setOpensDeniedFor(hid::SimulatedDevice::kOpensAlwaysDenied);
    else if (fault == "no write")
        base->setNoWriteHandle(true);
    else if (fault == "no read")
        base->setNoReadHandle(true);
    else if (fault == "descriptor")
        base->setRefuseDescriptor(true);
    else if (fault == "short")
        base->setFeatureReportLength(8);
    // Watching starts before the plug and the window, so a box shown during construction is
    // caught.
    BoxWatch boxes;
    if (atStart)
        m_bus->plug(base, false);
    Widget w;
    Ui::Widget* ui = w.form();
    if (!atStart)
        m_bus->plug(base);
    QTRY_VERIFY_WITH_TIMEOUT(w.isDeviceFound(), 10000);

    // A dead link means the heartbeat has stopped and the link lamps are grey. The no-read row
    // keeps its heartbeat, since reports still reach the base.
    const auto checkLink = [&] {
        QCOMPARE(w.linkLampHeartbeat()->isActive(), heartbeat);
        if (!heartbeat)
            for (QLabel* lamp : {ui->label_54, ui->label_56, ui->label_62})
                QCOMPARE(lamp->styleSheet(), kGrey);
    };
    // Rows with no expected text only check that no box appears within 300 ms.
    if (told.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(boxes.shown, QStringList());
        checkLink();
        return;
    }
    // Once the tries to open are over, one box that names the node and the reason.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, 10000);
    // Three more retry intervals, to see that no further box comes from later tries of the same
    // arrival.
    QTest::qWait(hid::ArrivalOpener::kRetryIntervalMs * 3);
    QCOMPARE(boxes.shown.size(), 1);
    const QString shown = boxes.shown.first();
    // The title is checked as the prefix before the separator BoxWatch puts between title and
    // text.
    QVERIFY2(shown.startsWith(chinese ? "信息|" : "Warning|"), qPrintable(shown));
    QVERIFY2(shown.contains(base->interfacePath()), qPrintable(shown));
    for (const QString& text : told)
        QVERIFY2(shown.contains(text), qPrintable(shown));
    // Only the denied fault may mention the access rule file.
    QVERIFY2(fault == "denied" || !shown.contains("70-torvake.rules"), qPrintable(shown));
    checkLink();
    // The re-plug steps depend on the first box, so a failure here stops the row before it piles
    // up more failures.
    if (QTest::currentTestFailed())
        return;

    // Each arrival is told once more; the earlier box gives way to the new one.
    m_bus->unplug(base);
    QTRY_VERIFY(!w.isDeviceFound());
    m_bus->plug(base);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 2, 10000);
    QTest::qWait(hid::ArrivalOpener::kRetryIntervalMs * 3);
    QCOMPARE(boxes.shown.size(), 2);
    // The second arrival shows exactly the first text again.
    QCOMPARE(boxes.shown.last(), shown);
    QCOMPARE(boxes.open(), 1);
    checkLink();
}

// The box shown for an unusable base closes once the same base comes back usable. The read request
// goes out, no new box appears, and the heartbeat runs.
void TestConfiguratorLink::usableReplugEndsTheWord() {
    BoxWatch boxes;
    Widget w;
    auto base = std::make_shared<sim::WheelBase>();
    base->setNoWriteHandle(true);
    m_bus->plug(base);
    QTRY_COMPARE(boxes.open(), 1);
    QVERIFY(!w.linkLampHeartbeat()->isActive());

    m_bus->unplug(base);
    QTRY_VERIFY(!w.isDeviceFound());
    base->setNoWriteHandle(false);
    m_bus->plug(base);
    QTRY_COMPARE(base->readRequests(), 1);
    QTRY_COMPARE(boxes.open(), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(w.linkLampHeartbeat()->isActive());
}

void TestConfiguratorLink::inputReportsAreFiled_data() {
    // The columns are the raw input report, the command byte it should be stored under (or -1),
    // whether it starts the reply decode timer, and whether it is kept as the latest state report.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("storedUnder");  // -1: nothing stored
    QTest::addColumn<bool>("startsReplyTimer");
    QTest::addColumn<bool>("isState");
    // 18 zeros after the two leading bytes make every row a full 20-byte report.
    const QByteArray pad(18, '\0');
    QTest::newRow("reply 0x01 filed under 0x01")
        << bytes({0x80, 0x01}) + pad << 0x01 << true << false;
    QTest::newRow("version reply filed under 0x0A")
        << bytes({0x80, 0x0A}) + pad << 0x0A << true << false;
    QTest::newRow("reply 0x10 filed under 0x10")
        << bytes({0x80, 0x10}) + pad << 0x10 << true << false;
    // Reports starting with 0x80 start the reply timer even when their command byte is one under
    // which nothing is stored.
    QTest::newRow("command 0x03 stores nothing but starts the timer")
        << bytes({0x80, 0x03}) + pad << -1 << true << false;
    QTest::newRow("unknown command 0x7F stores nothing")
        << bytes({0x80, 0x7F}) + pad << -1 << true << false;
    // A first byte of 0x01 marks a state report, which is kept whole as the latest instead of
    // being filed by command.
    QTest::newRow("state report kept as the latest")
        << bytes({0x01, 0x11}) + pad << -1 << false << true;
    QTest::newRow("unknown identifier ignored")
        << bytes({0x42, 0x01}) + pad << -1 << false << false;
}

// Checks the filing of one report across all 256 command slots, so a report stored under a wrong
// or extra slot, or under none when one is expected, fails.
void TestConfiguratorLink::inputReportsAreFiled() {
    QFETCH(QByteArray, report);
    QFETCH(int, storedUnder);
    QFETCH(bool, startsReplyTimer);
    QFETCH(bool, isState);
    auto base = plugBase();
    Widget w;
    w.replyDecodeTimer()->stop();
    // A decoding pass would clear the pending flag it checks; the 100 ms timer may fire (a
    // little early at that) before the checks. Filing does not depend on the interval.
    w.replyDecodeTimer()->setInterval(60000);
    QTRY_COMPARE(base->openReadHandles(), 1);
    base->sendInput(report);
    if (startsReplyTimer)
        QTRY_VERIFY(w.replyDecodeTimer()->isActive());
    if (isState)
        QTRY_COMPARE(w.latestStateReport(), report);
    // Settling wait, so a report that starts the timer or is filed late shows in the checks below.
    QTest::qWait(50);
    QCOMPARE(w.replyDecodeTimer()->isActive(), startsReplyTimer);
    for (int command = 0; command < 256; ++command) {
        const bool expected = command == storedUnder;
        QCOMPARE(w.isReplyPending(quint8(command)), expected);
        // replyFor gives an empty array for any command with nothing filed.
        QCOMPARE(w.replyFor(quint8(command)), expected ? report : QByteArray());
    }
    if (!isState)
        QVERIFY(w.latestStateReport().isEmpty());
}

// A second reply arriving while the reply timer runs must not restart it; a steady trickle of
// replies would otherwise keep postponing the decoding pass.
void TestConfiguratorLink::replyDoesNotRestartRunningTimer() {
    auto base = plugBase();
    Widget w;
    QTRY_COMPARE(base->openReadHandles(), 1);
    // A long interval makes a restart visible in the remaining time.
    w.replyDecodeTimer()->stop();
    w.replyDecodeTimer()->setInterval(10000);
    base->sendInput(bytes({0x80, 0x01}).leftJustified(20, '\0'));
    QTRY_VERIFY(w.replyDecodeTimer()->isActive());
    const int firstRemaining = w.replyDecodeTimer()->remainingTime();
    QTest::qWait(300);
    base->sendInput(bytes({0x80, 0x02}).leftJustified(20, '\0'));
    QTRY_VERIFY(w.isReplyPending(0x02));
    // After 300 ms the remaining time must have fallen by at least 250 ms, whereas a restart would
    // put it back near 10 s. The 50 ms of slack allows for timer coarseness.
    QVERIFY(w.replyDecodeTimer()->remainingTime() <= firstRemaining - 250);
}

// Input reports are brought to 20 bytes: a 3-byte report gets 17 zeros added, and a 42-byte report
// is cut to 20.
void TestConfiguratorLink::shortReportsAreZeroFilled() {
    auto base = plugBase();
    Widget w;
    // No decoding pass may clear the pending flags before they are checked.
    w.replyDecodeTimer()->stop();
    w.replyDecodeTimer()->setInterval(60000);
    QTRY_COMPARE(base->openReadHandles(), 1);
    base->sendInput(bytes({0x80, 0x01, 0x05}));
    QTRY_VERIFY(w.isReplyPending(0x01));
    QCOMPARE(w.replyFor(0x01), bytes({0x80, 0x01, 0x05}) + QByteArray(17, '\0'));
    // A longer report is cut to the 20 bytes an input report has.
    base->sendInput(bytes({0x80, 0x02}) + QByteArray(40, '\x7f'));
    QTRY_VERIFY(w.isReplyPending(0x02));
    QCOMPARE(w.replyFor(0x02).size(), 20);
}

namespace {

// Records the sequence numbers (bytes 1..2) of the state reports posted to a window.
class ReportCounter final : public QObject {
public:
    // Sequence numbers of the state reports, in the order the window received their events.
    QVector<int> sequence;

protected:
    // Counts only USBEvent posts of kind 0x01. The number is little-endian, byte 1 low and byte 2
    // high, so bytes 0x2C and 0x01 give 300. Returning false leaves delivery to the window
    // unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == USBEvent::EventType) {
            const auto* report = static_cast<USBEvent*>(event);
            if (report->kind == 0x01)
                sequence.append(quint8(report->report[1]) | quint8(report->report[2]) << 8);
        }
        return false;
    }
};

}  // namespace

// 400 state reports, numbered 0 to 399 in bytes 1 and 2, must each reach the window once and in
// order, with none dropped or merged.
void TestConfiguratorLink::burstReachesTheWindowWholeAndInOrder() {
    auto base = plugBase();
    Widget w;
    ReportCounter counter;
    w.installEventFilter(&counter);
    QTRY_COMPARE(base->openReadHandles(), 1);
    constexpr int kReports = 400;
    for (int i = 0; i < kReports; ++i) {
        QByteArray report(20, '\0');
        report[0] = 0x01;
        report[1] = char(i & 0xFF);
        report[2] = char(i >> 8);
        base->sendInput(report);
        // A short event-loop pause every 50 reports lets the window take events while the burst is
        // still going on.
        if (i % 50 == 0)
            QTest::qWait(3);
    }
    QTRY_COMPARE(counter.sequence.size(), kReports);
    for (int i = 0; i < kReports; ++i)
        QCOMPARE(counter.sequence[i], i);
}

void TestConfiguratorLink::readerUsesNoProcessorWhileWaiting_data() {
    QTest::addColumn<bool>("withDevice");
    QTest::newRow("no device: waits for a handle") << false;
    QTest::newRow("silent device: waits for a report") << true;
}

// The reader must block rather than poll: over one idle second its thread may use under 10 ms of
// CPU, both without a device and with a silent one.
void TestConfiguratorLink::readerUsesNoProcessorWhileWaiting() {
    QFETCH(bool, withDevice);
    std::shared_ptr<hid::SimulatedDevice> base;
    if (withDevice)
        base = plugBase();
    Widget w;
    if (withDevice)
        QTRY_COMPARE(base->openReadHandles(), 1);
    // Settling time, so start-up work is not counted.
    QTest::qWait(100);
    int threads = 0;
    const double before = threadCpuMs("USBThread", &threads);
    // Exactly one reader thread, so the time measured is that reader's alone.
    QCOMPARE(threads, 1);
    QTest::qWait(1000);
    const double used = threadCpuMs("USBThread") - before;
    QVERIFY2(used < 10.0, qPrintable(QString("reader used %1 ms in one idle second").arg(used)));
}

// 3000 random reports of 0 to 64 bytes must not crash the window; a fixed seed makes each run send
// the same bytes.
void TestConfiguratorLink::garbageInputNeverCrashes() {
    auto base = plugBase();
    Widget w;
    QTRY_COMPARE(base->openReadHandles(), 1);
    QRandomGenerator random(20261216);
    for (int i = 0; i < 3000; ++i) {
        // bounded(0, 65) excludes 65, so the lengths run from 0 to 64.
        QByteArray report(int(random.bounded(0, 65)), '\0');
        for (char& c : report)
            c = char(random.bounded(256));
        // Bias towards the identifiers the window looks at.
        if (!report.isEmpty() && i % 3 == 0)
            report[0] = char(i % 2 ? 0x80 : 0x01);
        base->sendInput(report);
        // Events are processed every 100 reports, so reports are handled during the run and not
        // all at the end.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QTest::qWait(200);
    // Garbage may include a version reply below the gate, which closes the link; a new plug
    // opens it again and the window files replies as before.
    m_bus->unplug(base);
    m_bus->plug(base);
    QTRY_VERIFY(w.isDeviceFound());
    QTRY_COMPARE(base->openReadHandles(), 1);
    // Reply 0x0B, carrying 0x42, is filed whole after the garbage, so filing still works.
    base->sendInput(bytes({0x80, 0x0B, 0x42}).leftJustified(20, '\0'));
    QTRY_COMPARE(w.replyFor(0x0B), bytes({0x80, 0x0B, 0x42}).leftJustified(20, '\0'));
}

// Unplugging the device itself while the reader waits must end the reader within two seconds. The
// window must then be able to link the base again and file its replies.
void TestConfiguratorLink::deviceVanishingDuringReadLeavesWindowUsable() {
    auto base = plugBase();
    Widget w;
    QTRY_COMPARE(base->openReadHandles(), 1);
    // The reader is blocked in a read when the device goes.
    base->unplug();
    QTRY_VERIFY(!w.isDeviceFound());
    QVERIFY(w.currentReader()->wait(2000));
    // Without a link ReadOrSaveValue returns 0, as it does at start with no device.
    QCOMPARE(w.ReadOrSaveValue(), 0);
    m_bus->plug(base);
    QTRY_COMPARE(base->openReadHandles(), 1);
    base->sendInput(bytes({0x80, 0x01, 0x07}).leftJustified(20, '\0'));
    QTRY_VERIFY(w.isReplyPending(0x01));
}

// A base streaming state reports as fast as it can, every button held, whose firmware is
// refused: its reader is still posting reports while the link closes. A base plugged in next
// that sends no state report must find every button lamp grey. Repeated, as the reader's last
// reports race the close.
void TestConfiguratorLink::firmwareRefusedWhileStreamingLeavesNoStateForTheNextPlug() {
    constexpr int kRuns = 40;
    Widget w;
    QStringList litRuns;
    for (int run = 0; run < kRuns; ++run) {
        auto streaming = std::make_shared<sim::WheelBase>();
        // Every bit set, so every button lamp is lit while the base streams.
        streaming->setButtons(~quint64(0));
        m_bus->plug(streaming);
        QVERIFY(QTest::qWaitFor([&] { return streaming->openReadHandles() == 1; }));
        // Held in an optional so it can be stopped and started again; reset destroys the flood,
        // which joins its thread.
        std::optional<StateFlood> flood(std::in_place, *streaming);
        // Waits for the last button lamp to show on, so the streamed state has reached the window.
        QVERIFY(QTest::qWaitFor([&] { return w.buttonLamps().last()->styleSheet() == kButtonOn; }));

        // The flood would push the version reply out of the full input queue: held back
        // until the reply is in.
        flood.reset();
        // 4999 is a version the window refuses, which closes the link. The reply is sent on its
        // own, and the test waits until it is filed.
        streaming->setFirmwareVersion(4999);
        const QByteArray refused = streaming->reply(proto::CmdVersion);
        QCOMPARE(streaming->sendInput(refused), 1);
        QVERIFY(QTest::qWaitFor([&] { return w.replyFor(proto::CmdVersion) == refused; }));
        // Resumed so that state reports are still arriving while the refusal closes the link.
        flood.emplace(*streaming);
        QVERIFY(QTest::qWaitFor([&] { return !w.isDeviceFound(); }));
        // Reports still under way reach the window meanwhile.
        QTest::qWait(10);
        flood.reset();
        m_bus->unplug(streaming);

        auto silent = std::make_shared<sim::WheelBase>();
        m_bus->plug(silent);
        QVERIFY(QTest::qWaitFor([&] { return silent->openReadHandles() == 1; }));
        QVERIFY(w.isDeviceFound());
        // Two ticks of the state decode timer give any state left over from the streaming base two
        // chances to be drawn onto the lamps.
        QSignalSpy ticks(w.stateDecodeTimer(), &QTimer::timeout);
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }));
        int lit = 0;
        for (QLabel* lamp : w.buttonLamps())
            lit += lamp->styleSheet() != kButtonOff;
        // Failures are gathered rather than stopping at the first, so the message tells how many
        // of the runs left lamps lit.
        if (lit > 0)
            litRuns << QString("run %1: %2 lamps").arg(run).arg(lit);

        m_bus->unplug(silent);
        QVERIFY(QTest::qWaitFor([&] { return !w.isDeviceFound(); }));
    }
    QVERIFY2(litRuns.isEmpty(), qPrintable(QString("lamps lit after %1 of %2 runs (%3)")
                                               .arg(litRuns.size())
                                               .arg(kRuns)
                                               .arg(litRuns.join(", "))));
}

// A device that unplugs itself inside the host's write may have the send return either 1 or 0.
// Either way the window must unlink and, after a re-plug, accept sends again.
void TestConfiguratorLink::deviceVanishingDuringWriteLeavesWindowUsable() {
    auto base = std::make_shared<VanishingDevice>();
    m_bus->plug(base);
    waitForMessages();
    Widget w;
    QTRY_COMPARE(base->openReadHandles(), 1);
    base->vanishOnNextReport = true;
    QByteArray report = readRequest(64);
    const int result = w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data()));
    QVERIFY(result == 1 || result == 0);
    QTRY_VERIFY(!w.isDeviceFound());
    // The busy flag was released: after a new plug sends work again.
    m_bus->plug(base);
    QTRY_VERIFY(w.isDeviceFound());
    QCOMPARE(w.SendDataToUsb(reinterpret_cast<UCHAR*>(report.data())), 1);
}

void TestConfiguratorLink::tabButtonsShowTheirPage_data() {
    // Nine rows in all: each of three buttons per page must show its page.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    const char* buttons[3][3] = {{"ValueSet", "ValueSet_2", "ValueSet_3"},
                                 {"toolButton_4", "toolButton_7", "toolButton_9"},
                                 {"toolButton_6", "toolButton_8", "toolButton_10"}};
    for (int page = 0; page < 3; ++page)
        for (const char* button : buttons[page])
            QTest::newRow(qPrintable(QString("%1 shows page %2").arg(button).arg(page)))
                << QString(button) << page;
}

// The button is clicked from each of the three starting pages and must land on its own page every
// time, so a button that toggles or steps between pages fails.
void TestConfiguratorLink::tabButtonsShowTheirPage() {
    QFETCH(QString, button);
    QFETCH(int, page);
    Widget w;
    w.show();
    auto* tab = w.findChild<QToolButton*>(button);
    // A missing button fails the row instead of crashing on a null pointer.
    QVERIFY(tab);
    for (int from = 0; from < 3; ++from) {
        w.form()->stackedWidget->setCurrentIndex(from);
        tab->click();
        QCOMPARE(w.form()->stackedWidget->currentIndex(), page);
    }
}

// Pressing on the title label and moving drags the window by the same offset; pressing on a tool
// button and moving leaves it where it is.
void TestConfiguratorLink::dragOnLabelMovesWindowNotOnButton() {
    Widget w;
    w.move(100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto press = [&](QWidget* target) {
        const QPoint at(5, 5);
        QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Move events go to the window itself, at positions offset from the label's press point, with
    // the left button held.
    auto moveWindowBy = [&](QPoint delta) {
        const QPoint at = w.form()->label_53->mapTo(&w, QPoint(5, 5)) + delta;
        QMouseEvent event(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    // A press on the title label reaches the window, which follows the mouse.
    const QPoint start = w.pos();
    press(w.form()->label_53);
    moveWindowBy(QPoint(30, 20));
    // 30 right and 20 down from the start: the window follows the mouse offset exactly.
    QCOMPARE(w.pos(), start + QPoint(30, 20));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The release ends the first drag before the second press.
    QApplication::sendEvent(&w, &release);

    // A press on a tool button stops dragging.
    const QPoint after = w.pos();
    press(w.form()->toolButton_11);
    moveWindowBy(QPoint(30, 20));
    QCOMPARE(w.pos(), after);
}

// Escape must close the base's read handle and end the local loop with code 0. The guard timer
// exits the loop with 1 after 5 s, so a window that never quits fails instead of hanging.
void TestConfiguratorLink::escapeClosesReadHandleAndQuits() {
    auto base = plugBase();
    // Heap-allocated so it can be deleted explicitly after the loop, at a point the test controls.
    auto* w = new Widget;
    QTRY_COMPARE(base->openReadHandles(), 1);
    USBThread* reader = w->currentReader();
    QEventLoop loop;
    // Queued with the window as context, so the key press is sent only once the local loop below
    // is running.
    QTimer::singleShot(0, w, [w] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &escape);
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(5000);
    // A result of 0 means something other than the guard ended the loop.
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(base->openReadHandles(), 0);
    delete w;  // stops and waits for the reader first
    // No reader thread may outlive the window.
    QTRY_COMPARE(runningReaderThreads(), 0);
    Q_UNUSED(reader);
}

// Creates the QApplication the widget tests need and runs every test slot of the class.
QTEST_MAIN(TestConfiguratorLink)
#include "tst_configurator_link.moc"
