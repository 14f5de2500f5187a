/*
 * Drives a simulated wheel and wheel base on a simulated HID bus through the real upload state
 * machine, with no real time passing. makeImage builds a valid firmware image and dspPart and
 * armPart cut it where the device should receive it. Host sends each step's feature reports
 * through a write handle and feeds reply reports from a read handle back into BootloaderUpload,
 * ticking whichever of its timers is active. The tests compare what the device's Bootloader
 * received and logged with the image, and also check injected faults, reports sent out of place,
 * version replies, read requests in and out of bootloader mode, and plugging without announcement.
 */
#include <QtEndian>
#include <QtTest>

#include "bootloader.h"
#include "bootloaderupload.h"
#include "firmwareimage.h"
#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "steeringwheel.h"
#include "updatablebase.h"

#include <memory>

using sim::Bootloader;

namespace {

// DSP part of dspLength bytes and ARM part of armLength bytes; no two neighbouring chunks alike.
FirmwareImage makeImage(int dspLength, int armLength) {
    // Sixteen header bytes come first, then the DSP part and the ARM part; the header stays zero
    // except where it is written below.
    QByteArray bytes(16 + dspLength + armLength, '\0');
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 13 + i / 251) & 0xFF);
    // Bytes 0 to 3 hold the DSP length big-endian; the ARM length is whatever follows that part.
    qToBigEndian<quint32>(quint32(dspLength), bytes.data());
    qToBigEndian<quint32>(0xCAFEF00Du, bytes.data() + 8);
    // Q_ASSERT is compiled out when QT_NO_DEBUG is defined, so in such builds an invalid image
    // goes unnoticed here.
    const FirmwareImage image = FirmwareImage::fromBytes(bytes);
    Q_ASSERT(image.isValid());
    return image;
}

// The DSP part starts after the 16-byte header and ends at dspEnd().
QByteArray dspPart(const FirmwareImage& image) {
    return image.bytes().mid(16, image.dspEnd() - 16);
}

// Everything from dspEnd() to the end of the image is the ARM part.
QByteArray armPart(const FirmwareImage& image) {
    return image.bytes().mid(image.dspEnd());
}

// Pads with zero bytes so the driver gets a report of the full feature-report length.
QByteArray padded(QByteArray report, int length) {
    report.append(length - report.size(), '\0');
    return report;
}

// Plays the updater window against a device on the bus: sends what the updater's own upload
// state machine asks for through a write handle, hands it the answers read from a read handle
// and ticks whichever of its timers runs. A tick stands for 2 ms (1 s for the acceptance wait);
// no real time passes.
struct Host {
    // The state machine under test; Host only carries out its steps and never decides anything
    // itself.
    BootloaderUpload upload;
    hid::HandlePtr writeHandle;
    hid::HandlePtr readHandle;
    // Filled in by the constructor from the write handle; apply pads every report to this length.
    int featureLength = 0;
    // Keeps the last nonzero error of any step; 0 while none has failed.
    int error = 0;
    // Once a step reports completion it stays true, even if later steps do not repeat it.
    bool complete = false;

    // Two handles on the same interface: feature reports go out through one and input reports come
    // back on the other.
    Host(hid::SimulatedBus& bus, const hid::SimulatedDevicePtr& device) {
        writeHandle = bus.open(device->interfacePath(), hid::Access::Write);
        readHandle = bus.open(device->interfacePath(), hid::Access::Read);
        Q_ASSERT(writeHandle && readHandle);
        writeHandle->featureReportLength(&featureLength);
    }

    // As the window does: the first report the driver refuses ends the upload with its
    // stage's error, and the step's later reports are not sent.
    void apply(BootloaderUpload::Step step) {
        for (const QByteArray& report : step.reports) {
            if (!writeHandle->setFeature(padded(report, featureLength))) {
                // The refused report's own stage decides the error, so a refusal during the ARM
                // part yields the ARM error even though the step came from elsewhere.
                step.error = upload.reportRefused(report).error;
                step.complete = false;
                break;
            }
        }
        // A step with error 0 must not clear an earlier error.
        error = step.error ? step.error : error;
        complete = complete || step.complete;
    }

    void drainAnswers() {
        QByteArray report;
        // A timeout of 0 makes this a poll: it reads only what is already queued and stops at the
        // first call that returns no data.
        while (readHandle->read(&report, proto::kInputReportLength, 0) == hid::ReadStatus::Data) {
            // Only reply reports are answers; byte 1 and byte 2 go to the upload as its answer's
            // two values.
            if (quint8(report[0]) == proto::kReplyReportId)
                apply(upload.answer(quint8(report[1]), quint8(report[2])));
        }
    }

    // Each tick drains answers before ticking, so a reply can stop or switch a timer before it
    // fires again.
    void run(const FirmwareImage& image) {
        apply(upload.start(image));
        // The million-tick cap only guards against a state machine that never finishes.
        for (int tick = 0; tick < 1000000 && !upload.finished(); ++tick) {
            drainAnswers();
            // One timer fires per tick, the delay timer first, then the DSP timer, then the ARM
            // timer.
            if (upload.delayTimerActive())
                apply(upload.delayTick());
            else if (upload.dspTimerActive())
                apply(upload.dspTick());
            else if (upload.armTimerActive())
                apply(upload.armTick());
            else
                break;
        }
    }
};

// Reduces the log to its kinds, so a whole sequence can be compared in one QCOMPARE.
QVector<Bootloader::EventKind> kinds(const QVector<Bootloader::Event>& events) {
    QVector<Bootloader::EventKind> result;
    for (const auto& event : events)
        result << event.kind;
    return result;
}

// Writes each answer as its command byte in lower-case hex followed by its letter, so command 0x0C
// with 'Y' becomes "cY".
QByteArray letters(const QVector<Bootloader::Answer>& answers) {
    QByteArray result;
    for (const auto& answer : answers)
        result += QByteArray::number(answer.command, 16) + char(answer.letter) + ' ';
    return result.trimmed();
}

// Concatenates every input report already queued, so the result is empty when the device sent
// nothing.
QByteArray readAll(hid::Handle& handle) {
    QByteArray all;
    QByteArray report;
    while (handle.read(&report, proto::kInputReportLength, 0) == hid::ReadStatus::Data)
        all += report;
    return all;
}

// Builds a 64-byte command report: report id, command byte, parameters, then zeros.
QByteArray command(quint8 commandByte, const QByteArray& parameters) {
    QByteArray report(2, '\0');
    report[0] = char(proto::kCommandReportId);
    report[1] = char(commandByte);
    return padded(report + parameters, 64);
}

enum class Fault {
    NeverAccept,
    StallInDsp,
    StallInArm,
    NeverAcknowledgeEnd,
    UnplugInDsp,
    UnplugInArm,
    RefuseInDsp,
    RefuseInArm,
};

}  // namespace

// Needed so QTest::addColumn<Fault> and QFETCH can carry the enum.
Q_DECLARE_METATYPE(Fault)

class TestBootloaderSim : public QObject {
    Q_OBJECT
private slots:
    void fullUploadGivesTheImageByteForByte_data();
    void fullUploadGivesTheImageByteForByte();
    void faultsEndInTheHostsError_data();
    void faultsEndInTheHostsError();
    void reportsOutOfPlaceAreIgnored();
    void versionReplyBytes_data();
    void versionReplyBytes();
    void readRequestAnsweredOnlyOutsideTheBootloader();
    void plugWithoutAnnouncementPostsNoMessage();
};

void TestBootloaderSim::fullUploadGivesTheImageByteForByte_data() {
    QTest::addColumn<int>("dspLength");
    QTest::addColumn<int>("armLength");
    QTest::addColumn<int>("armAnswerCommand");
    // Every length is a multiple of 8, so dspLength / 8 and armLength / 8 below count whole
    // chunks.
    QTest::newRow("DSP 200 and ARM 400: the DSP end marker closes a window") << 200 << 400 << 0x0F;
    QTest::newRow("DSP 48 and ARM 16: both end markers in the middle of a window")
        << 48 << 16 << 0x0F;
    QTest::newRow("several windows with a short last one") << 1208 << 2000 << 0x0F;
    // The last row makes the device answer ARM windows with command 0x0C instead of 0x0F.
    QTest::newRow("ARM-ready answers in reply 0x0C") << 400 << 408 << 0x0C;
}

void TestBootloaderSim::fullUploadGivesTheImageByteForByte() {
    QFETCH(int, dspLength);
    QFETCH(int, armLength);
    QFETCH(int, armAnswerCommand);
    const FirmwareImage image = makeImage(dspLength, armLength);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dspFile = dir.filePath("dsp.bin");
    const QString armFile = dir.filePath("arm.bin");

    hid::SimulatedBus bus;
    auto wheel = std::make_shared<sim::SteeringWheel>();
    wheel->bootloader().setArmAnswerCommand(quint8(armAnswerCommand));
    // The device writes each received part into its file; the files are read back and compared
    // further down.
    QVERIFY(wheel->bootloader().setPartFiles(dspFile, armFile));
    QVERIFY(bus.plug(wheel));
    Host host(bus, wheel);
    host.run(image);

    QVERIFY(host.complete);
    QCOMPARE(host.error, 0);
    const Bootloader& boot = wheel->bootloader();
    QCOMPARE(boot.received(Bootloader::Part::Dsp), dspPart(image));
    QCOMPARE(boot.received(Bootloader::Part::Arm), armPart(image));
    QCOMPARE(boot.endMarkers(Bootloader::Part::Dsp), 1);
    QCOMPARE(boot.endMarkers(Bootloader::Part::Arm), 1);
    QCOMPARE(boot.acceptances(), 1);
    QCOMPARE(boot.protocolErrors(), 0);
    QCOMPARE(boot.state(), Bootloader::State::Done);

    QFile dsp(dspFile);
    QVERIFY(dsp.open(QIODevice::ReadOnly));
    QCOMPARE(dsp.readAll(), dspPart(image));
    QFile arm(armFile);
    QVERIFY(arm.open(QIODevice::ReadOnly));
    QCOMPARE(arm.readAll(), armPart(image));

    // The device saw the reports in protocol order, every one of them in its place.
    const int dspChunks = dspLength / 8;
    const int armChunks = armLength / 8;
    QVector<Bootloader::EventKind> expected{Bootloader::EventKind::EnterUpgrade,
                                            Bootloader::EventKind::DspHandshake};
    expected.append(QVector<Bootloader::EventKind>(dspChunks, Bootloader::EventKind::DspChunk));
    expected << Bootloader::EventKind::DspEnd << Bootloader::EventKind::ArmHandshake;
    expected.append(QVector<Bootloader::EventKind>(armChunks, Bootloader::EventKind::ArmChunk));
    expected << Bootloader::EventKind::ArmEnd;
    QCOMPARE(kinds(boot.events()), expected);
    for (const auto& event : boot.events())
        QVERIFY(event.taken);

    // One window answer after every 25th chunk of each part, counted across windows.
    const QByteArray a = QByteArray::number(armAnswerCommand, 16) + "A ";
    // For the first row (25 DSP chunks, 50 ARM chunks, answer command 0x0F) this builds "cY cD cD
    // cE cD fA fA fA cE": one window answer after DSP chunk 25 and two after ARM chunks 25 and 50.
    QByteArray answers = "cY cD ";
    for (int k = 1; k <= dspChunks; ++k)
        answers += k % 25 == 0 ? "cD " : "";
    answers += "cE cD " + a;
    for (int k = 1; k <= armChunks; ++k)
        answers += k % 25 == 0 ? a : "";
    answers += "cE";
    QCOMPARE(letters(boot.answers()), answers);

    // Each report reached the device whole, at the device's feature-report length.
    const auto records = wheel->featureReports();
    // Besides the chunks there are five reports: entering the upgrade, the two handshakes and the
    // two end markers, as in the event list above.
    QCOMPARE(records.size(), 5 + dspChunks + armChunks);
    for (const auto& record : records)
        QCOMPARE(record.bytes.size(), 64);
}

// chunks is the count handed to the fault setter; dspReceived and armReceived count 8-byte chunks
// the device must have kept.
void TestBootloaderSim::faultsEndInTheHostsError_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("dspLength");
    QTest::addColumn<int>("armLength");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("dspReceived");
    QTest::addColumn<int>("armReceived");
    QTest::newRow("never accepts: error 1") << Fault::NeverAccept << 0 << 400 << 400 << 1 << 0 << 0;
    QTest::newRow("silent from the DSP handshake: error 2")
        << Fault::StallInDsp << 0 << 400 << 400 << 2 << 0 << 0;
    QTest::newRow("stalls after 30 of 100 DSP chunks: error 2")
        << Fault::StallInDsp << 30 << 800 << 400 << 2 << 30 << 0;
    QTest::newRow("stalls at a window boundary of the DSP part: error 2")
        << Fault::StallInDsp << 25 << 400 << 400 << 2 << 25 << 0;
    // Chunks are not answered one by one: the host sends the rest of the last window and the
    // end marker, and then waits for the end acknowledgement.
    QTest::newRow("stalls in the last DSP window: error 4")
        << Fault::StallInDsp << 30 << 400 << 400 << 4 << 30 << 0;
    // 408 bytes make 51 chunks, so the stall comes after the last chunk, in a short last window.
    QTest::newRow("stalls after the last DSP chunk: error 4")
        << Fault::StallInDsp << 51 << 408 << 400 << 4 << 51 << 0;
    QTest::newRow("never acknowledges the DSP end marker: error 4")
        << Fault::NeverAcknowledgeEnd << 0 << 408 << 400 << 4 << 51 << 0;
    // The window answer after the 50th chunk arrives after the end marker and hands over to the
    // ARM part by itself; the ARM end marker is never awaited.
    QTest::newRow("never acknowledges, DSP part of whole windows: completes")
        << Fault::NeverAcknowledgeEnd << 0 << 400 << 400 << 0 << 50 << 50;
    QTest::newRow("silent from the ARM handshake: error 5")
        << Fault::StallInArm << 0 << 400 << 400 << 5 << 50 << 0;
    QTest::newRow("stalls after 30 of 100 ARM chunks: error 5")
        << Fault::StallInArm << 30 << 400 << 800 << 5 << 50 << 30;
    // The host decides the completion alone, after sending the last ARM chunk.
    QTest::newRow("stalls in the last ARM window: the host completes all the same")
        << Fault::StallInArm << 30 << 400 << 400 << 0 << 50 << 30;
    QTest::newRow("unplugged after 30 of 100 DSP chunks: error 2")
        << Fault::UnplugInDsp << 30 << 800 << 400 << 2 << 30 << 0;
    QTest::newRow("unplugged after 25 of 50 ARM chunks: error 5")
        << Fault::UnplugInArm << 25 << 400 << 400 << 5 << 50 << 25;
    QTest::newRow("refuses from the first DSP chunk on: error 2")
        << Fault::RefuseInDsp << 1 << 400 << 400 << 2 << 0 << 0;
    // Refusing from chunk 31 on leaves 30 chunks, 240 bytes, received.
    QTest::newRow("refuses from the 31st of 100 DSP chunks on: error 2")
        << Fault::RefuseInDsp << 31 << 800 << 400 << 2 << 30 << 0;
    QTest::newRow("refuses from the first ARM chunk on: error 5")
        << Fault::RefuseInArm << 1 << 400 << 400 << 5 << 50 << 0;
    // The last ARM window begins at chunk 26, so 25 chunks arrived before the refusal.
    QTest::newRow("refuses from the first chunk of the last ARM window on: error 5")
        << Fault::RefuseInArm << 26 << 400 << 400 << 5 << 50 << 25;
}

void TestBootloaderSim::faultsEndInTheHostsError() {
    QFETCH(Fault, fault);
    QFETCH(int, chunks);
    QFETCH(int, dspLength);
    QFETCH(int, armLength);
    QFETCH(int, error);
    QFETCH(int, dspReceived);
    QFETCH(int, armReceived);
    const FirmwareImage image = makeImage(dspLength, armLength);

    hid::SimulatedBus bus;
    // A wheel base is used here, whereas the byte-for-byte test uses a steering wheel.
    auto wheel = std::make_shared<sim::UpdatableBase>();
    Bootloader& boot = wheel->bootloader();
    switch (fault) {
        case Fault::NeverAccept:
            boot.setNeverAccept(true);
            break;
        case Fault::StallInDsp:
            boot.setStallAfter(Bootloader::Part::Dsp, chunks);
            break;
        case Fault::StallInArm:
            boot.setStallAfter(Bootloader::Part::Arm, chunks);
            break;
        case Fault::NeverAcknowledgeEnd:
            boot.setNeverAcknowledgeEnd(true);
            break;
        case Fault::UnplugInDsp:
            boot.setUnplugAfter(Bootloader::Part::Dsp, chunks);
            break;
        case Fault::UnplugInArm:
            boot.setUnplugAfter(Bootloader::Part::Arm, chunks);
            break;
        case Fault::RefuseInDsp:
            boot.setRefuseFrom(Bootloader::Part::Dsp, chunks);
            break;
        case Fault::RefuseInArm:
            boot.setRefuseFrom(Bootloader::Part::Arm, chunks);
            break;
    }
    QVERIFY(bus.plug(wheel));
    Host host(bus, wheel);
    host.run(image);

    QCOMPARE(host.error, error);
    // The upload must complete exactly when the row expects no error.
    QCOMPARE(host.complete, error == 0);
    // The device keeps exactly the first 8 * dspReceived bytes of the DSP part, no more and no
    // less.
    QCOMPARE(boot.received(Bootloader::Part::Dsp), dspPart(image).left(8 * dspReceived));
    QCOMPARE(boot.received(Bootloader::Part::Arm), armPart(image).left(8 * armReceived));
    QCOMPARE(boot.protocolErrors(), 0);
    const bool unplugs = fault == Fault::UnplugInDsp || fault == Fault::UnplugInArm;
    QCOMPARE(wheel->isPlugged(), !unplugs);
    if (unplugs) {
        // Unplugging mid-upload removes every interface from the bus, not just this device's.
        QVERIFY(bus.presentInterfaces().isEmpty());
        // The device restarts in application mode.
        QCOMPARE(boot.state(), Bootloader::State::Idle);
    }
    if (fault == Fault::RefuseInDsp || fault == Fault::RefuseInArm) {
        // The chunk the switch names is the one report refused: nothing was sent after it.
        const auto records = wheel->featureReports();
        QVERIFY(!records.last().accepted);
        // Byte 1 is the command byte (see command()): 0x0D for the refused DSP chunk, 0x0E for the
        // refused ARM chunk.
        QCOMPARE(quint8(records.last().bytes[1]), fault == Fault::RefuseInDsp ? 0x0D : 0x0E);
        for (int i = 0; i + 1 < records.size(); ++i)
            QVERIFY(records[i].accepted);
    }
}

// The driver takes all six reports; the device alone decides which of them are out of place.
void TestBootloaderSim::reportsOutOfPlaceAreIgnored() {
    hid::SimulatedBus bus;
    auto wheel = std::make_shared<sim::SteeringWheel>();
    QVERIFY(bus.plug(wheel));
    const auto writer = bus.open(wheel->interfacePath(), hid::Access::Write);
    const auto reader = bus.open(wheel->interfacePath(), hid::Access::Read);
    const QByteArray eightBytes("12345678");
    QVERIFY(writer->setFeature(command(0x0D, eightBytes)));  // before any handshake
    QVERIFY(writer->setFeature(command(0x0C, "DS")));        // before the acceptance
    QVERIFY(writer->setFeature(command(0x0C, "zz")));        // no such parameters
    // This is the one report that counts: the acceptance handshake, which moves the device into
    // the Accepted state.
    QVERIFY(writer->setFeature(command(0x0C, QByteArray("\x55\xAA", 2))));
    QVERIFY(writer->setFeature(command(0x0E, eightBytes)));  // ARM chunk in the wrong part
    QVERIFY(writer->setFeature(command(0x0F, "AS")));        // ARM handshake in the wrong part

    const Bootloader& boot = wheel->bootloader();
    // Five of the six reports are protocol errors; only the acceptance is not.
    QCOMPARE(boot.protocolErrors(), 5);
    QVERIFY(boot.received(Bootloader::Part::Dsp).isEmpty());
    QVERIFY(boot.received(Bootloader::Part::Arm).isEmpty());
    QCOMPARE(boot.state(), Bootloader::State::Accepted);
    // The acceptance is the only report that produces an answer.
    QCOMPARE(readAll(*reader), Bootloader::answerReport(0x0C, 'Y'));
    const auto events = boot.events();
    QCOMPARE(events.size(), 6);
    QCOMPARE(events[2].kind, Bootloader::EventKind::Unknown);
    QCOMPARE(events[2].data, QByteArray("zz"));
    // A logged event keeps only its parameter bytes, not the zero padding: eight bytes for the
    // chunk and "zz" for the unknown one.
    QCOMPARE(events[0].data, eightBytes);
    for (int i : {0, 1, 2, 4, 5})
        QVERIFY(!events[i].taken);
    QVERIFY(events[3].taken);
}

void TestBootloaderSim::versionReplyBytes_data() {
    QTest::addColumn<bool>("base");
    QTest::addColumn<quint16>("productId");
    QTest::addColumn<QByteArray>("replies");
    // For the values set below: capability mask 0x1234 in bytes 2 to 3, status 3 in bytes 4 to 5,
    // firmware 1500 (0x05DC) in bytes 6 to 7 and voltage 480 (0x01E0) in bytes 8 to 9, all
    // little-endian, with zeros after them up to 20 bytes.
    const QByteArray version = QByteArray::fromHex(
                                   "800a"
                                   "3412"
                                   "0300"
                                   "dc05"
                                   "e001") +
                               QByteArray(10, '\0');
    // Each preceding base reply is two head bytes plus 18 zeros, the same 20 bytes as the version
    // reply.
    auto reply = [](const char* head) { return QByteArray::fromHex(head) + QByteArray(18, '\0'); };
    QTest::newRow("steering wheel: the version reply alone")
        << false << proto::kSteeringWheelProductId << version;
    QTest::newRow("wheel base: replies 0x01, 0x02, 0x04, then the version reply")
        << true << proto::kWheelBaseProductId
        << reply("8001") + reply("8002") + reply("8004") + version;
}

void TestBootloaderSim::versionReplyBytes() {
    QFETCH(bool, base);
    QFETCH(quint16, productId);
    QFETCH(QByteArray, replies);
    hid::SimulatedBus bus;
    std::shared_ptr<sim::UpdatableDevice> device;
    if (base)
        device = std::make_shared<sim::UpdatableBase>();
    else
        device = std::make_shared<sim::SteeringWheel>();
    QCOMPARE(device->vendorId(), proto::kVendorId);
    QCOMPARE(device->productId(), productId);
    device->setCapabilityMask(0x1234);
    device->setStatus(3);
    device->setFirmwareVersion(1500);
    device->setVoltage(480);
    QVERIFY(bus.plug(device));
    const auto writer = bus.open(device->interfacePath(), hid::Access::Write);
    const auto reader = bus.open(device->interfacePath(), hid::Access::Read);

    // A report 0x03 without the read flag (a save alone) is not a read request.
    QVERIFY(writer->setFeature(command(0x03, QByteArray("\x00\x01", 2))));
    QVERIFY(readAll(*reader).isEmpty());
    QVERIFY(writer->setFeature(command(0x03, QByteArray("\x01\x00", 2))));
    QCOMPARE(readAll(*reader), replies);
    // The save-only report is not counted, only the read request.
    QCOMPARE(device->readRequests(), 1);
}

void TestBootloaderSim::readRequestAnsweredOnlyOutsideTheBootloader() {
    hid::SimulatedBus bus;
    auto wheel = std::make_shared<sim::SteeringWheel>();
    QVERIFY(bus.plug(wheel));
    const auto writer = bus.open(wheel->interfacePath(), hid::Access::Write);
    const auto reader = bus.open(wheel->interfacePath(), hid::Access::Read);
    const QByteArray read = command(0x03, QByteArray("\x01\x00", 2));

    // With answering off the request is still counted; only the reply is withheld.
    wheel->setAnswerReadRequests(false);
    QVERIFY(writer->setFeature(read));
    QVERIFY(readAll(*reader).isEmpty());
    wheel->setAnswerReadRequests(true);

    // The acceptance handshake puts the wheel into its bootloader, where read requests go
    // unanswered.
    QVERIFY(writer->setFeature(command(0x0C, QByteArray("\x55\xAA", 2))));
    QCOMPARE(readAll(*reader), Bootloader::answerReport(0x0C, 'Y'));
    QVERIFY(writer->setFeature(read));
    QVERIFY(readAll(*reader).isEmpty());

    // Unplugged and plugged again, the device is back in application mode.
    QVERIFY(wheel->unplug());
    QVERIFY(bus.plug(wheel));
    const auto writer2 = bus.open(wheel->interfacePath(), hid::Access::Write);
    const auto reader2 = bus.open(wheel->interfacePath(), hid::Access::Read);
    QVERIFY(writer2->setFeature(read));
    QCOMPARE(readAll(*reader2), wheel->versionReply());
    // All three read requests are counted, including the two that got no reply.
    QCOMPARE(wheel->readRequests(), 3);
}

void TestBootloaderSim::plugWithoutAnnouncementPostsNoMessage() {
    hid::SimulatedBus bus;
    QVERIFY(bus.startNotifications());
    QVector<hid::DeviceChange> changes;
    connect(bus.notifier(), &hid::Notifier::deviceChanged,
            [&changes](const hid::DeviceChange& change) { changes << change; });
    auto present = std::make_shared<sim::SteeringWheel>();
    present->setArrivalMessages(2);
    // Passing false plugs the device without posting any arrival message.
    QVERIFY(bus.plug(present, false));
    QCOMPARE(bus.presentInterfaces(), QStringList{present->interfacePath()});
    QCoreApplication::processEvents();
    QVERIFY(changes.isEmpty());

    // A later plug still announces itself, and so does the removal of the silent one.
    auto later = std::make_shared<sim::UpdatableBase>();
    QVERIFY(bus.plug(later));
    // Plugging a device already on the bus fails.
    QVERIFY(!bus.plug(present, false));
    QVERIFY(bus.unplug(present));
    QCoreApplication::processEvents();
    // The later arrival comes first, then two removal messages for the silent device: one for its
    // USB device path and one for its interface path.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes[0].event, quint32(hid::DeviceChange::Arrival));
    QCOMPARE(changes[0].name, later->interfacePath());
    QCOMPARE(changes[1].event, quint32(hid::DeviceChange::RemoveComplete));
    QCOMPARE(changes[1].name, present->usbDevicePath());
    QCOMPARE(changes[2].name, present->interfacePath());
}

// GUI-less main: the simulated bus and its notifier need no windows.
QTEST_GUILESS_MAIN(TestBootloaderSim)
#include "tst_bootloadersim.moc"
