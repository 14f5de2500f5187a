// The simulated HID bus: plug and unplug messages, handles that wake on data, interrupt, close
// and unplug, the fault switches, and the record of feature reports.

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <thread>

#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "scopedbus.h"

using hid::Access;
using hid::DeviceChange;
using hid::ReadStatus;
using hid::SimulatedBus;
using hid::SimulatedDevice;

namespace {

// A fresh device with the wheel base's vendor and product IDs; each call gets its own interface
// path.
std::shared_ptr<SimulatedDevice> makeBase() {
    return std::make_shared<SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
}

// Collects the notifier's messages together with the thread each one arrived on.
struct MessageLog {
    // changes and threads are parallel: entry i of each belongs to the same message.
    QVector<DeviceChange> changes;
    QVector<QThread*> threads;

    explicit MessageLog(SimulatedBus& bus) {
        // The notifier is the connection's context object, so the lambda runs on the notifier's
        // thread; the test checks that this is the test thread.
        QObject::connect(bus.notifier(), &hid::Notifier::deviceChanged, bus.notifier(),
                         [this](const DeviceChange& change) {
                             changes << change;
                             threads << QThread::currentThread();
                         });
    }
};

// Delivers what was posted so far: the bus's messages are plain posted events.
void deliverPosted() {
    // Both steps, so a check that nothing arrived is not explained by a message still waiting in
    // the queue.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The four characters after "VID" and one separator, as the programs pick them from a name.
QString idAfter(const QString& name, const QString& key) {
    // indexOf finds the key; + 4 skips its three letters and the separator. "VID_0483&" gives
    // "0483".
    return name.mid(name.indexOf(key) + 4, 4);
}

}  // namespace

class TestSimulatedBus final : public QObject {
    Q_OBJECT
private slots:
    void defaultPathHasTheWindowsForm();
    void plugAndUnplugPostMessages_data();
    void plugAndUnplugPostMessages();
    void noMessagesWithoutRegistration();
    void registrationCanFail();
    void enumerationAndAttributes();
    void readWakes_data();
    void readWakes();
    void interruptIsKeptUntilARead();
    void inputReportsArriveInOrderWithTheirLengths();
    void fullQueueDropsTheOldest();
    void readerAndWriterHandlesKeepToTheirRoles();
    void unplugEndsHandlesForGood();
    void openFaults_data();
    void openFaults();
    void opensDeniedAfterPlugging_data();
    void opensDeniedAfterPlugging();
    void refusedFeatureReportsAreRecordedAsRefused();
    void refusedDescriptorGivesAReasonAndNoLength();
    void featureLengthAndRecord();
    void recordFileReadsBack();
    void scopedBusIsTheBackendInForce();
};

void TestSimulatedBus::defaultPathHasTheWindowsForm() {
    // Four uppercase hex digits for each ID, after the four-character "\\?\" prefix.
    QCOMPARE(SimulatedDevice::defaultInterfacePath(0x0483, 0x0522, 1),
             QStringLiteral("\\\\?\\HID#VID_0483&PID_0522&MI_00#7&1a2b&0&0000#"
                            "{4d1e55b2-f16f-11cf-88cb-001111000030}"));
    // mid(4, 22) skips that prefix and takes exactly "HID#VID_ABCD&PID_00EF&".
    QCOMPARE(SimulatedDevice::defaultInterfacePath(0xabcd, 0x00ef, 2).mid(4, 22),
             QStringLiteral("HID#VID_ABCD&PID_00EF&"));
    // Two devices with the same identifiers are still two interfaces.
    QVERIFY(makeBase()->interfacePath() != makeBase()->interfacePath());
}

void TestSimulatedBus::plugAndUnplugPostMessages_data() {
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("fromOtherThread");
    QTest::newRow("one interface, plugged on the GUI thread") << 1 << false;
    QTest::newRow("one interface, plugged from another thread") << 1 << true;
    QTest::newRow("USB device then HID interface") << 2 << true;
    QTest::newRow("three messages for one plug") << 3 << false;
}

void TestSimulatedBus::plugAndUnplugPostMessages() {
    QFETCH(int, messages);
    QFETCH(bool, fromOtherThread);
    SimulatedBus bus;
    QVERIFY(bus.startNotifications());
    MessageLog log(bus);
    auto base = makeBase();
    base->setArrivalMessages(messages);

    // Runs the action inline, or on a new std::thread joined at once, so the whole action is done
    // before the checks that follow.
    auto run = [&](auto action) {
        if (fromOtherThread)
            std::thread(action).join();
        else
            action();
    };
    run([&] { QVERIFY(bus.plug(base)); });
    // Present at once, announced only through the event loop.
    QCOMPARE(bus.presentInterfaces(), QStringList{base->interfacePath()});
    // The interface is listed as soon as plug returns, yet no message has been delivered without
    // the event loop.
    QVERIFY(log.changes.isEmpty());
    // QTRY_COMPARE spins the event loop until the count matches or the default timeout passes.
    QTRY_COMPARE(log.changes.size(), messages);

    run([&] { QVERIFY(bus.unplug(base)); });
    QVERIFY(bus.presentInterfaces().isEmpty());
    // The unplug's messages are also waiting for the event loop.
    QCOMPARE(log.changes.size(), messages);
    QTRY_COMPARE(log.changes.size(), 2 * messages);
    deliverPosted();
    // Extra delivery adds nothing, so exactly 2 * messages were posted.
    QCOMPARE(log.changes.size(), 2 * messages);

    for (int i = 0; i < log.changes.size(); ++i) {
        const DeviceChange& change = log.changes[i];
        // The first `messages` entries are arrivals; the rest are removals.
        QCOMPARE(change.event, i < messages ? quint32(DeviceChange::Arrival)
                                            : quint32(DeviceChange::RemoveComplete));
        QCOMPARE(change.deviceType, DeviceChange::DeviceInterfaceType);
        QCOMPARE(idAfter(change.name, "VID"), QStringLiteral("0483"));
        QCOMPARE(idAfter(change.name, "PID"), QStringLiteral("0522"));
        // Every message is handled on the test thread, including those plugged from another
        // thread.
        QCOMPARE(log.threads[i], QThread::currentThread());
    }
    // The HID interface itself is announced last, after the USB device when both are.
    QCOMPARE(log.changes[messages - 1].name, base->interfacePath());
    if (messages >= 2)
        QVERIFY(log.changes[0].name.startsWith("\\\\?\\USB#VID_0483&PID_0522#"));
    // A second unplug of the same device fails.
    QVERIFY(!bus.unplug(base));
}

void TestSimulatedBus::noMessagesWithoutRegistration() {
    SimulatedBus bus;
    MessageLog log(bus);
    auto base = makeBase();
    bus.plug(base);
    bus.unplug(base);
    deliverPosted();
    // Messages from before registration are dropped, not held back.
    QVERIFY(log.changes.isEmpty());
    QVERIFY(bus.startNotifications());
    QVERIFY(bus.plug(base));
    // Only the new plug's single message arrives; the earlier plug and unplug never show up.
    QTRY_COMPARE(log.changes.size(), 1);
}

void TestSimulatedBus::registrationCanFail() {
    SimulatedBus bus;
    bus.setNotificationsAvailable(false);
    // With notifications switched off, registration fails and nothing is posted afterwards.
    QVERIFY(!bus.startNotifications());
    MessageLog log(bus);
    bus.plug(makeBase());
    deliverPosted();
    QVERIFY(log.changes.isEmpty());
}

void TestSimulatedBus::enumerationAndAttributes() {
    SimulatedBus bus;
    QVERIFY(bus.presentInterfaces().isEmpty());
    auto mouse = std::make_shared<SimulatedDevice>(0x046D, 0xC077);
    auto base = makeBase();
    bus.plug(mouse);
    bus.plug(base);
    // Listed in plugging order.
    QCOMPARE(bus.presentInterfaces(), (QStringList{mouse->interfacePath(), base->interfacePath()}));
    // Plugging a device that is already present fails.
    QVERIFY(!bus.plug(base));

    hid::Attributes attributes;
    // The path lookup ignores case.
    QVERIFY(bus.attributes(base->interfacePath().toLower(), &attributes));
    QCOMPARE(attributes.vendorId, proto::kVendorId);
    QCOMPARE(attributes.productId, proto::kWheelBaseProductId);
    // A path with the right IDs but an unknown interface is neither found nor opened.
    QVERIFY(!bus.attributes("\\\\?\\HID#VID_0483&PID_0522#nothing", &attributes));
    QVERIFY(!bus.open("\\\\?\\HID#VID_0483&PID_0522#nothing", Access::Read));

    // A second bus does not take a device that is plugged elsewhere.
    SimulatedBus other;
    // Already plugged into the first bus, the device cannot be plugged into a second one.
    QVERIFY(!other.plug(base));
}

void TestSimulatedBus::readWakes_data() {
    QTest::addColumn<QString>("wakeBy");
    QTest::addColumn<int>("expected");
    QTest::newRow("report sent from another thread") << "data" << int(ReadStatus::Data);
    QTest::newRow("interrupt from another thread") << "interrupt" << int(ReadStatus::Interrupted);
    QTest::newRow("close from another thread") << "close" << int(ReadStatus::Gone);
    QTest::newRow("unplug from another thread") << "unplug" << int(ReadStatus::Gone);
}

void TestSimulatedBus::readWakes() {
    QFETCH(QString, wakeBy);
    QFETCH(int, expected);
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr handle = bus.open(base->interfacePath(), Access::Read);
    QVERIFY(handle);

    // Three bytes, padded with zeros to 20.
    const QByteArray sent = QByteArray("\x01\x02\x03", 3).leftJustified(20, '\0');
    std::thread waker([&] {
        // Give the read a moment to block; the outcome must not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (wakeBy == "data")
            base->sendInput(sent);
        else if (wakeBy == "interrupt")
            handle->interrupt();
        else if (wakeBy == "close")
            handle->close();
        else
            bus.unplug(base);
    });
    QByteArray report;
    // Without a wake-up the read would end with Timeout, long after the waker's action.
    const ReadStatus status = handle->read(&report, proto::kInputReportLength, 10000);
    waker.join();
    // Compared as ints, the form the data column holds.
    QCOMPARE(int(status), expected);
    if (status == ReadStatus::Data)
        QCOMPARE(report, sent);
}

void TestSimulatedBus::interruptIsKeptUntilARead() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr handle = bus.open(base->interfacePath(), Access::Read);
    QByteArray report;
    base->sendInput(QByteArray(20, '\x01'));
    // The interrupt comes after a report is already queued.
    handle->interrupt();
    // The stop request comes before waiting data, and only once.
    QCOMPARE(handle->read(&report, 20, -1), ReadStatus::Interrupted);
    // Timeout 0 does not wait: the queued report is returned.
    QCOMPARE(handle->read(&report, 20, 0), ReadStatus::Data);
    QCOMPARE(handle->read(&report, 20, 0), ReadStatus::Timeout);
    // With nothing queued, a 10 ms wait ends with Timeout.
    QCOMPARE(handle->read(&report, 20, 10), ReadStatus::Timeout);
}

void TestSimulatedBus::inputReportsArriveInOrderWithTheirLengths() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr first = bus.open(base->interfacePath(), Access::Read);
    const hid::HandlePtr second = bus.open(base->interfacePath(), Access::Read);
    // Each read handle keeps its own queue and gets its own copy of every report.
    QCOMPARE(base->openReadHandles(), 2);

    QVector<QByteArray> sent;
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i) {
            QByteArray report(20, '\0');
            report[0] = char(0x80);
            report[1] = char(i);
            base->sendInput(report);
        }
    });
    sender.join();
    // sendInput returns how many read handles received the report: two.
    QCOMPARE(base->sendInput(QByteArray("\x80\x0a\x01", 3)), 2);
    QCOMPARE(base->sendInput(QByteArray(64, '\x7f')), 2);

    for (const hid::HandlePtr& handle : {first, second}) {
        QByteArray report;
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(handle->read(&report, 64, 0), ReadStatus::Data);
            QCOMPARE(report.size(), 20);
            // The second byte holds the send index, so this checks order as well as count.
            QCOMPARE(quint8(report[1]), quint8(i));
        }
        QCOMPARE(handle->read(&report, 64, 0), ReadStatus::Data);
        // A three-byte report keeps its own length rather than being padded to 20.
        QCOMPARE(report, QByteArray("\x80\x0a\x01", 3));
        QCOMPARE(handle->read(&report, 20, 0), ReadStatus::Data);
        // A 64-byte report read into a 20-byte buffer is cut to 20.
        QCOMPARE(report, QByteArray(20, '\x7f'));  // cut to the reader's buffer
        QCOMPARE(handle->read(&report, 64, 0), ReadStatus::Timeout);
    }
    first->close();
    QCOMPARE(base->openReadHandles(), 1);
    // After one handle is closed, only one receives the report.
    QCOMPARE(base->sendInput(QByteArray(20, '\0')), 1);
}

void TestSimulatedBus::fullQueueDropsTheOldest() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr handle = bus.open(base->interfacePath(), Access::Read);
    // Ten more reports than the queue holds.
    const int sent = SimulatedDevice::kInputQueueLimit + 10;
    for (int i = 0; i < sent; ++i)
        base->sendInput(QByteArray::number(i));
    QByteArray report;
    QCOMPARE(handle->read(&report, 20, 0), ReadStatus::Data);
    // The oldest ten (0 to 9) were dropped, so the first one read is "10".
    QCOMPARE(report, QByteArray::number(10));
}

void TestSimulatedBus::readerAndWriterHandlesKeepToTheirRoles() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr reader = bus.open(base->interfacePath(), Access::Read);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    // The write handle is not counted as a reader and receives no input.
    QCOMPARE(base->openReadHandles(), 1);
    QCOMPARE(base->sendInput(QByteArray(20, '\x01')), 1);
    QByteArray report;
    // Reading through a write handle gives Error, not Timeout.
    QCOMPARE(writer->read(&report, 20, 0), ReadStatus::Error);
    // Output reports go only through the write handle.
    QVERIFY(!reader->write(QByteArray(12, '\0')));
    QVERIFY(writer->write(QByteArray(12, '\0')));
    // Both answer the capabilities, as the programs read them through the read handle.
    int length = 0;
    QVERIFY(reader->featureReportLength(&length));
    // Without setFeatureReportLength, the feature length is 64.
    QCOMPARE(length, 64);
    QVERIFY(writer->setFeature(QByteArray(64, '\0')));
}

void TestSimulatedBus::unplugEndsHandlesForGood() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr reader = bus.open(base->interfacePath(), Access::Read);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    base->sendInput(QByteArray(20, '\x01'));
    // Unplugged from the device's side, not through the bus.
    QVERIFY(base->unplug());
    QVERIFY(!base->isPlugged());

    QByteArray report;
    // The report queued before the unplug is discarded: Gone, even with an infinite timeout.
    QCOMPARE(reader->read(&report, 20, -1), ReadStatus::Gone);
    QVERIFY(!writer->setFeature(QByteArray(64, '\0')));
    int length = 0;
    QVERIFY(!writer->featureReportLength(&length));
    // A setFeature that fails after the unplug leaves no record, unlike a refused one.
    QCOMPARE(base->featureReportCount(), 0);
    // No handle is left to receive input.
    QCOMPARE(base->sendInput(QByteArray(20, '\x01')), 0);
    QVERIFY(!bus.open(base->interfacePath(), Access::Read));

    // Plugged again: old handles stay dead, new ones work.
    QVERIFY(bus.plug(base));
    QVERIFY(!writer->setFeature(QByteArray(64, '\0')));
    // Old handles stay Gone even after the device is plugged back in.
    QCOMPARE(reader->read(&report, 20, 0), ReadStatus::Gone);
    const hid::HandlePtr newWriter = bus.open(base->interfacePath(), Access::Write);
    QVERIFY(newWriter->setFeature(QByteArray(64, '\0')));
    // Only the new handle's report is recorded.
    QCOMPARE(base->featureReportCount(), 1);
}

void TestSimulatedBus::openFaults_data() {
    QTest::addColumn<bool>("noWrite");
    QTest::addColumn<bool>("noRead");
    QTest::newRow("no faults") << false << false;
    QTest::newRow("no write handle") << true << false;
    QTest::newRow("no read handle") << false << true;
}

void TestSimulatedBus::openFaults() {
    QFETCH(bool, noWrite);
    QFETCH(bool, noRead);
    SimulatedBus bus;
    auto base = makeBase();
    base->setNoWriteHandle(noWrite);
    base->setNoReadHandle(noRead);
    bus.plug(base);
    // bool(handle) is false when open fails.
    QCOMPARE(bool(bus.open(base->interfacePath(), Access::Write)), !noWrite);
    QCOMPARE(bool(bus.open(base->interfacePath(), Access::Read)), !noRead);
    // The probe for the attributes still works: the device is found.
    hid::Attributes attributes;
    // The attributes are read without opening a handle, so they still work when opens fail.
    QVERIFY(bus.attributes(base->interfacePath(), &attributes));
}

void TestSimulatedBus::opensDeniedAfterPlugging_data() {
    QTest::addColumn<int>("deniedMs");
    // Long enough that the first opens come well inside it on a loaded machine.
    QTest::newRow("denied for a while after each plug, then opened") << 1500;
    QTest::newRow("always denied") << int(SimulatedDevice::kOpensAlwaysDenied);
}

void TestSimulatedBus::opensDeniedAfterPlugging() {
    QFETCH(int, deniedMs);
    SimulatedBus bus;
    auto base = makeBase();
    base->setOpensDeniedFor(deniedMs);
    const QString path = base->interfacePath();
    // Cleared so that a stale errno cannot satisfy the check.
    errno = 0;
    QVERIFY(!bus.open(path, Access::Read));
    // Not plugged yet: ENOENT.
    QCOMPARE(errno, ENOENT);

    for (int plug = 0; plug < 2; ++plug) {
        bus.plug(base);
        for (Access access : {Access::Read, Access::Write}) {
            errno = 0;
            QVERIFY(!bus.open(path, access));
            // Plugged but in the denial window: EACCES, for both read and write.
            QCOMPARE(errno, EACCES);
        }
        // Present all the while: the attributes are read without opening.
        hid::Attributes attributes;
        QVERIFY(bus.attributes(path, &attributes));
        // The always-denied row takes the else branch.
        if (deniedMs > 0) {
            // Retries for up to ten seconds, until the denial window ends.
            QTRY_VERIFY_WITH_TIMEOUT(bus.open(path, Access::Read), 10000);
            QVERIFY(bus.open(path, Access::Write));
        } else {
            // A wait longer than a few retries shows that the denial does not lapse.
            QTest::qWait(300);
            QVERIFY(!bus.open(path, Access::Read));
            QVERIFY(!bus.open(path, Access::Write));
        }
        // Plugging again starts the denial again.
        bus.unplug(base);
    }
}

void TestSimulatedBus::refusedFeatureReportsAreRecordedAsRefused() {
    SimulatedBus bus;
    auto base = makeBase();
    bus.plug(base);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    const QByteArray first = QByteArray("\x80\x03\x01", 3).leftJustified(64, '\0');
    const QByteArray second = QByteArray("\x80\x01\x84\x03", 4).leftJustified(64, '\0');
    base->setRefuseFeatureReports(true);
    QVERIFY(!writer->setFeature(first));
    // A plain write is also refused while the switch is on, yet it adds no entry to the feature
    // record.
    QVERIFY(!writer->write(QByteArray(12, '\0')));
    base->setRefuseFeatureReports(false);
    QVERIFY(writer->setFeature(second));
    const auto records = base->featureReports();
    // Two entries, one per setFeature: the refused one first, marked not accepted.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].bytes, first);
    QVERIFY(!records[0].accepted);
    QCOMPARE(records[1].bytes, second);
    QVERIFY(records[1].accepted);
}

void TestSimulatedBus::refusedDescriptorGivesAReasonAndNoLength() {
    SimulatedBus bus;
    auto base = makeBase();
    base->setRefuseDescriptor(true);
    bus.plug(base);
    // The handles still open and carry reports; only the capabilities are refused.
    const hid::HandlePtr reader = bus.open(base->interfacePath(), Access::Read);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    QVERIFY(reader && writer);
    for (const hid::HandlePtr& handle : {reader, writer}) {
        // A sentinel value, to show that a failed call leaves the length untouched.
        int length = 42;
        QString why;
        QVERIFY(!handle->featureReportLength(&length, &why));
        QCOMPARE(length, 42);
        QVERIFY(!why.isEmpty());
        // The overload without a reason fails the same way.
        QVERIFY(!handle->featureReportLength(&length));
    }
    // Only the capabilities are refused; feature reports still go through.
    QVERIFY(writer->setFeature(QByteArray(64, '\0')));

    base->setRefuseDescriptor(false);
    int length = 0;
    QString why;
    QVERIFY(writer->featureReportLength(&length, &why));
    QCOMPARE(length, 64);
    // A successful call leaves the reason empty.
    QVERIFY(why.isEmpty());
}

void TestSimulatedBus::featureLengthAndRecord() {
    SimulatedBus bus;
    auto base = makeBase();
    base->setFeatureReportLength(33);
    bus.plug(base);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    int length = 0;
    QVERIFY(writer->featureReportLength(&length));
    QCOMPARE(length, 33);

    // Reports from two threads: all recorded, each whole, times in the order of the record.
    QVector<QByteArray> sent;
    for (int i = 0; i < 50; ++i)
        sent << (QByteArray(1, char(0x80)) + char(i)).leftJustified(33, '\0');
    // The other thread sends 25 to 49 while this thread sends 0 to 24.
    std::thread other([&] {
        for (int i = 25; i < 50; ++i)
            writer->setFeature(sent[i]);
    });
    for (int i = 0; i < 25; ++i)
        writer->setFeature(sent[i]);
    other.join();
    // A report of another length is taken as it was sent.
    writer->setFeature(QByteArray("\x80\x03\x01", 3));

    const auto records = base->featureReports();
    // 50 from the two threads plus the short report: 51.
    QCOMPARE(records.size(), 51);
    QSet<int> seen;
    for (int i = 0; i < 50; ++i) {
        // Every report is still 33 bytes long, so no two were merged or split.
        QCOMPARE(records[i].bytes.size(), 33);
        seen << quint8(records[i].bytes[1]);
        if (i > 0)
            QVERIFY(records[i].timeNs >= records[i - 1].timeNs);
    }
    // 50 distinct indices, so none was lost or duplicated.
    QCOMPARE(seen.size(), 50);
    QCOMPARE(records.last().bytes, QByteArray("\x80\x03\x01", 3));
    base->clearFeatureReports();
    QCOMPARE(base->featureReportCount(), 0);
}

void TestSimulatedBus::recordFileReadsBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath("reports.txt");
    SimulatedBus bus;
    auto base = makeBase();
    QVERIFY(base->setRecordFile(path));
    // A file in a missing folder cannot be opened and is refused; the next call sets the good path
    // again.
    QVERIFY(!base->setRecordFile(dir.filePath("missing/reports.txt")));
    QVERIFY(base->setRecordFile(path));
    bus.plug(base);
    const hid::HandlePtr writer = bus.open(base->interfacePath(), Access::Write);
    const QByteArray read = QByteArray("\x80\x03\x01", 3).leftJustified(64, '\0');
    const QByteArray settings = QByteArray("\x80\x01\x40\x06\x00\x9c", 6).leftJustified(64, '\0');
    writer->setFeature(read);
    // The second report is refused, and the file records that.
    base->setRefuseFeatureReports(true);
    writer->setFeature(settings);

    // Written at once, without closing the file: a child process may end at any moment.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two lines plus the empty piece after the final newline: three.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    // The first report as hex: "80030100" is 4 bytes, and 120 more zeros are 60 more, 64 in all.
    QVERIFY(lines[0].endsWith(" 80030100" + QByteArray(120, '0')));
    QVERIFY(lines[1].endsWith(" refused"));

    const auto fromFile = SimulatedDevice::readRecordFile(path);
    const auto inMemory = base->featureReports();
    QCOMPARE(fromFile.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The file keeps the same times, bytes and accepted flags as the in-memory record.
        QCOMPARE(fromFile[i].timeNs, inMemory[i].timeNs);
        QCOMPARE(fromFile[i].bytes, inMemory[i].bytes);
        QCOMPARE(fromFile[i].accepted, inMemory[i].accepted);
    }
    QCOMPARE(fromFile[1].bytes, settings);
}

void TestSimulatedBus::scopedBusIsTheBackendInForce() {
    auto base = makeBase();
    {
        sim::ScopedBus installed;
        // While the guard lives, hid::backend() returns the guard's bus.
        QCOMPARE(static_cast<hid::Backend*>(&installed.bus()), &hid::backend());
        installed->plug(base);
        QCOMPARE(hid::backend().presentInterfaces(), QStringList{base->interfacePath()});
    }
    // The bus went away with its guard and let the device go.
    QVERIFY(!base->isPlugged());
    SimulatedBus bus;
    // A new bus can take the device, so the old one released it.
    QVERIFY(bus.plug(base));
}

// QCoreApplication's event loop is enough to deliver the bus's posted messages.
QTEST_GUILESS_MAIN(TestSimulatedBus)
#include "tst_simulatedbus.moc"
