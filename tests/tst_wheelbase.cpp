// The simulated wheel base: the settings it keeps, its replies to the read request byte for
// byte, and its state reports.

#include <QTest>

#include <thread>

#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "wheelbase.h"

using hid::Access;
using hid::ReadStatus;
using sim::WheelBase;

namespace {

// Builds an output feature report: byte 0 is 0x80, byte 1 the command, then the parameters, with
// zeros added up to length. For example, command(0x03, "01", 64) gives 80 03 01 followed by 61
// zero bytes. leftJustified only pads and never cuts, so parameters longer than length stay whole.
QByteArray command(quint8 cmd, const QByteArray& parameters, int length) {
    return (QByteArray(1, char(0x80)) + char(cmd) + parameters).leftJustified(length, '\0');
}

// A 20-byte input report from the hexadecimal text of its first bytes.
QByteArray input(const char* hex) {
    // For example, "01ff7f" becomes those three bytes followed by 17 zeros, which matches a report
    // that has nothing else set.
    return QByteArray::fromHex(hex).leftJustified(20, '\0');
}

// The base on a bus with the host's read and write handles.
struct Rig {
    hid::SimulatedBus bus;
    // Ownership is shared: the bus holds the base once it is plugged, and the tests keep this
    // pointer to change the base's state and read its counters directly.
    std::shared_ptr<WheelBase> base = std::make_shared<WheelBase>();
    hid::HandlePtr reader;
    hid::HandlePtr writer;

    explicit Rig(int featureLength = 64) {
        // The length is set before the base is plugged and the handles are opened, so the writer
        // reports it when send pads each command.
        base->setFeatureReportLength(featureLength);
        bus.plug(base);
        reader = bus.open(base->interfacePath(), Access::Read);
        writer = bus.open(base->interfacePath(), Access::Write);
    }

    // If the writer cannot report its feature length, this returns false and never calls
    // setFeature. Otherwise every command is padded to the base's feature report length, 64 or 33
    // in these tests.
    bool send(quint8 cmd, const QByteArray& parameters) {
        int length = 0;
        return writer->featureReportLength(&length) &&
               writer->setFeature(command(cmd, parameters, length));
    }

    // The next report that is not a state report; empty after a wait of waitMs.
    QByteArray nextReply(int waitMs) {
        // State reports are read and dropped here, so the replies keep their order even when the
        // base streams state between them.
        QByteArray report;
        while (reader->read(&report, 20, waitMs) == ReadStatus::Data) {
            if (quint8(report[0]) != proto::kStateReportId)
                return report;
        }
        // This covers any status other than Data. With waitMs 0 the tests see an empty result as
        // soon as the queue holds no reply.
        return QByteArray();
    }
};

}  // namespace

// QtTest runs each private slot as a test, and runs a slot once per row added by the slot of the
// same name ending in _data.
class TestWheelBase final : public QObject {
    Q_OBJECT
private slots:
    void identity();
    void readRequestIsAnsweredWithFourReplies_data();
    void readRequestIsAnsweredWithFourReplies();
    void onlyTheReadRequestIsAnswered_data();
    void onlyTheReadRequestIsAnswered();
    void replyCommandByteComesFromTheTest();
    void stateReportLayout_data();
    void stateReportLayout();
    void streamsStateReportsBetweenReplies();
    void saveRequestStoresTheSettings_data();
    void saveRequestStoresTheSettings();
    void factoryResetRestoresDefaults_data();
    void factoryResetRestoresDefaults();
    void factoryResetNeedsTheConfirmationBytes_data();
    void factoryResetNeedsTheConfirmationBytes();
};

void TestWheelBase::identity() {
    WheelBase base;
    QCOMPARE(base.vendorId(), quint16(0x0483));
    QCOMPARE(base.productId(), quint16(0x0522));
    // Only a substring is checked, so the rest of the path format is free to change.
    QVERIFY(base.interfacePath().contains("VID_0483&PID_0522"));
    QCOMPARE(base.featureReportLength(), 64);
}

void TestWheelBase::readRequestIsAnsweredWithFourReplies_data() {
    QTest::addColumn<int>("featureLength");
    QTest::newRow("64-byte feature reports") << 64;
    QTest::newRow("33-byte feature reports") << 33;
}

void TestWheelBase::readRequestIsAnsweredWithFourReplies() {
    QFETCH(int, featureLength);
    Rig rig(featureLength);
    // Angle 1600, centre command, total force -100, filter 1, spring 2, damper 3, return 4,
    // friction 5.
    QVERIFY(rig.send(0x01, QByteArray::fromHex("4006"
                                               "2d"
                                               "9c"
                                               "0102030405")));
    // Game effects are sent as six bytes, but gameEffects() later reads back nine bytes, with the
    // three bytes that were not sent held as zero.
    QVERIFY(rig.send(0x02, QByteArray::fromHex("c8"
                                               "0001020304")));
    QVERIFY(rig.send(0x04, QByteArray::fromHex("02"
                                               "00"
                                               "01")));
    // These values come back in the 0x0A reply as little-endian 16-bit fields: 0x0040 as 40 00, 3
    // as 03 00, 4999 (0x1387) as 87 13 and 0x0123 as 23 01.
    rig.base->setCapabilityMask(0x0040);
    rig.base->setStatus(3);
    rig.base->setFirmwareVersion(4999);
    rig.base->setVoltage(0x0123);
    // Writing settings produces no reply. Only the read request below queues any.
    QCOMPARE(rig.nextReply(0), QByteArray());

    QVERIFY(rig.send(0x03, QByteArray::fromHex("01")));
    // The centre byte was sent as 2d but comes back as 00. The centre command is counted in
    // centreRequests() and is not kept in settings().
    QCOMPARE(rig.nextReply(0), input("8001"
                                     "4006"
                                     "00"
                                     "9c"
                                     "0102030405"));
    QCOMPARE(rig.nextReply(0), input("8002"
                                     "c8"
                                     "0001020304"));
    QCOMPARE(rig.nextReply(0), input("8004"
                                     "0200"
                                     "0100"));
    // This fourth reply, for command 0x0A, carries only values set directly on the base and none
    // sent by the host.
    QCOMPARE(rig.nextReply(0), input("800a"
                                     "4000"
                                     "0300"
                                     "8713"
                                     "2301"));
    // Exactly four replies come, in the order 01, 02, 04, 0A.
    QCOMPARE(rig.nextReply(0), QByteArray());

    QCOMPARE(rig.base->readRequests(), 1);
    QCOMPARE(rig.base->centreRequests(), 1);
    QCOMPARE(rig.base->settings(), QByteArray::fromHex("4006"
                                                       "00"
                                                       "9c"
                                                       "0102030405"));
    QCOMPARE(rig.base->gameEffects(), QByteArray::fromHex("c8"
                                                          "0001020304"
                                                          "000000"));
    QCOMPARE(rig.base->modes(), QByteArray::fromHex("020001"
                                                    "000000000000"));
}

void TestWheelBase::onlyTheReadRequestIsAnswered_data() {
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("replies");
    QTest::newRow("read request") << QByteArray::fromHex("800301") << 4;
    QTest::newRow("read byte clear") << QByteArray::fromHex("800300") << 0;
    QTest::newRow("read byte 2") << QByteArray::fromHex("800302") << 0;
    QTest::newRow("another report identifier") << QByteArray::fromHex("810301") << 0;
    QTest::newRow("version command alone") << QByteArray::fromHex("800a01") << 0;
}

void TestWheelBase::onlyTheReadRequestIsAnswered() {
    QFETCH(QByteArray, report);
    QFETCH(int, replies);
    Rig rig;
    // The report is written raw rather than through send, so the first byte can be something other
    // than 0x80. It is padded to 64, the Rig's default length.
    QVERIFY(rig.writer->setFeature(report.leftJustified(64, '\0')));
    int count = 0;
    while (!rig.nextReply(0).isEmpty())
        ++count;
    QCOMPARE(count, replies);
    // A rejected report is not counted as a read request, so the counter is either 0 or 1.
    QCOMPARE(rig.base->readRequests(), replies ? 1 : 0);
}

void TestWheelBase::replyCommandByteComesFromTheTest() {
    WheelBase base;
    // Byte 4 of the 0x01 reply is the centre byte, after 80, 01 and the two angle bytes. It is
    // zero unless a test sets it.
    QCOMPARE(base.reply(0x01).at(4), '\0');
    base.setReplyCommandByte(0x2D);
    QCOMPARE(quint8(base.reply(0x01).at(4)), quint8(0x2D));
    // reply() builds nothing for 0x05, although the bus reply to a factory reset can carry 80 05.
    QVERIFY(base.reply(0x05).isEmpty());
}

void TestWheelBase::stateReportLayout_data() {
    QTest::addColumn<int>("wheel");
    QTest::addColumn<QVector<int>>("axes");
    QTest::addColumn<quint64>("buttons");
    QTest::addColumn<QByteArray>("expected");
    // Six zero axes, one for each axis the report packs.
    const QVector<int> zero(6, 0);
    QTest::newRow("centred wheel, nothing pressed")
        << 32767 << zero << quint64(0) << input("01ff7f");
    QTest::newRow("wheel position little-endian")
        << 0x1234 << zero << quint64(0) << input("013412");
    QTest::newRow("X and Y at 4095 fill bytes 3 to 5")
        << 0 << QVector<int>{4095, 4095, 0, 0, 0, 0} << quint64(0) << input("010000ffffff");
    QTest::newRow("six distinct axes")
        << 0 << QVector<int>{0x123, 0x456, 0x789, 0xABC, 0xDEF, 0x012} << quint64(0)
        << input(
               "010000"
               "236145"
               "89c7ab"
               "ef2d01");
    // 5000 is clamped to 0xFFF, so X fills byte 3 with ff and the low nibble of byte 4 with f.
    QTest::newRow("axis above 4095 is clamped")
        << 0 << QVector<int>{5000, 0, 0, 0, 0, 0} << quint64(0) << input("010000ff0f");
    // Buttons start at byte 12 and go from the most significant bit down. Button n is byte 12 +
    // n/8, bit 7 - n%8, so button 9 is byte 13, mask 0x40.
    QTest::newRow("button 0 is byte 12 bit 7") << 0 << zero << quint64(1)
                                               << input(
                                                      "010000"
                                                      "000000000000000000"
                                                      "80");
    QTest::newRow("button 9 is byte 13 bit 6") << 0 << zero << (quint64(1) << 9)
                                               << input(
                                                      "010000"
                                                      "000000000000000000"
                                                      "0040");
    QTest::newRow("button 63 is byte 19 bit 0") << 0 << zero << (quint64(1) << 63)
                                                << input(
                                                       "010000"
                                                       "000000000000000000"
                                                       "00000000000000"
                                                       "01");
}

void TestWheelBase::stateReportLayout() {
    QFETCH(int, wheel);
    QFETCH(QVector<int>, axes);
    QFETCH(quint64, buttons);
    QFETCH(QByteArray, expected);
    WheelBase base;
    base.setWheelPosition(quint16(wheel));
    // The row index becomes the Axis value, so rows list axes in enum order, with RZ last.
    for (int i = 0; i < axes.size(); ++i)
        base.setAxis(WheelBase::Axis(i), axes[i]);
    base.setButtons(buttons);
    QCOMPARE(base.stateReport(), expected);

    // Buttons one by one give the same report.
    base.setButtons(0);
    // Starting again from zero, each button is set from its bit in the mask. This checks that
    // setButton and setButtons produce the same bits.
    for (int button = 0; button < 64; ++button)
        base.setButton(button, buttons & (quint64(1) << button));
    QCOMPARE(base.stateReport(), expected);
}

void TestWheelBase::streamsStateReportsBetweenReplies() {
    Rig rig;
    // The first state report has only the defaults, with the wheel centred at 32767 (ff 7f).
    rig.base->setStateRate(1000);
    QByteArray report;
    QCOMPARE(rig.reader->read(&report, 20, 10000), ReadStatus::Data);
    QCOMPARE(report, input("01ff7f"));

    rig.base->setButton(63, true);
    rig.base->setAxis(WheelBase::Axis::RZ, 4095);
    // Button 63 sets byte 19 bit 0. RZ, the sixth axis, gives 4095 in the last packed pair as f0
    // ff in bytes 10 and 11.
    const QByteArray pressed = input(
        "01ff7f"
        "000000000000"
        "00f0ff"
        "00000000000000"
        "01");
    bool seen = false;
    // Reports queued before the change still show the old state, so the loop reads until the new
    // one appears, up to 10000 reads.
    for (int i = 0; i < 10000 && !seen; ++i) {
        QCOMPARE(rig.reader->read(&report, 20, 10000), ReadStatus::Data);
        seen = report == pressed;
    }
    QVERIFY(seen);

    // Replies pushed from the host's thread keep their order among the state reports.
    std::thread host([&] { rig.send(0x03, QByteArray::fromHex("01")); });
    // Joining the thread first ensures the request has been written before the replies are
    // awaited. The 10000 ms waits allow for state reports queued ahead of the replies.
    host.join();
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x01));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x02));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x04));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x0A));

    // Stopped: once the queue is drained nothing more comes.
    rig.base->setStateRate(0);
    // Reports already queued when the rate is set to 0 are drained, with a 200 ms wait for each
    // read.
    while (rig.reader->read(&report, 20, 200) == ReadStatus::Data) {
    }
    QCOMPARE(rig.reader->read(&report, 20, 200), ReadStatus::Timeout);
}

void TestWheelBase::saveRequestStoresTheSettings_data() {
    // Byte 2 of the report asks for the read replies when it is 01, and byte 3 asks for a save
    // when it is 01. The two are independent.
    QTest::addColumn<QByteArray>("request");  // parameter bytes 2.. of report 0x03
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("replies");
    QTest::newRow("save request alone") << QByteArray::fromHex("0001") << 1 << 0;
    QTest::newRow("save and read in one report") << QByteArray::fromHex("0101") << 1 << 4;
    QTest::newRow("read request alone stores nothing") << QByteArray::fromHex("0100") << 0 << 4;
    QTest::newRow("another byte 3 stores nothing") << QByteArray::fromHex("0002") << 0 << 0;
}

void TestWheelBase::saveRequestStoresTheSettings() {
    QFETCH(QByteArray, request);
    QFETCH(int, saves);
    QFETCH(int, replies);
    Rig rig;
    QCOMPARE(rig.base->saveRequests(), 0);
    QVERIFY(rig.base->savedSettings().isEmpty());
    QVERIFY(rig.send(0x01, QByteArray::fromHex("3804"
                                               "00"
                                               "f6"
                                               "0b0c0d0e0f")));
    QVERIFY(rig.send(0x02, QByteArray::fromHex("010203040506")));
    QVERIFY(rig.send(0x04, QByteArray::fromHex("010002")));

    QVERIFY(rig.send(0x03, request));
    // The save is counted as soon as setFeature returns, before any reply is read.
    QCOMPARE(rig.base->saveRequests(), saves);
    QList<QByteArray> got;
    for (QByteArray reply = rig.nextReply(0); !reply.isEmpty(); reply = rig.nextReply(0))
        got << reply;
    QCOMPARE(got.size(), replies);
    if (replies)
        QCOMPARE(got.first(), input("8001"
                                    "3804"
                                    "00"
                                    "f6"
                                    "0b0c0d0e0f"));
    if (!saves) {
        QVERIFY(rig.base->savedSettings().isEmpty());
        return;
    }
    // The stored blocks are nine bytes each, with the parts that were not sent zero-filled, the
    // same as the live blocks.
    QCOMPARE(rig.base->savedSettings(), QByteArray::fromHex("380400f60b0c0d0e0f"));
    QCOMPARE(rig.base->savedGameEffects(), QByteArray::fromHex("010203040506000000"));
    QCOMPARE(rig.base->savedModes(), QByteArray::fromHex("010002000000000000"));

    // Later changes stay out of the memory until the next save.
    QVERIFY(rig.send(0x01, QByteArray::fromHex("8403")));
    QCOMPARE(rig.base->savedSettings(), QByteArray::fromHex("380400f60b0c0d0e0f"));
    QVERIFY(rig.send(0x03, QByteArray::fromHex("0001")));
    QCOMPARE(rig.base->saveRequests(), saves + 1);
    // The second save copies those padded live settings over the earlier stored ones.
    QCOMPARE(rig.base->savedSettings(), QByteArray::fromHex("840300000000000000"));
}

void TestWheelBase::factoryResetRestoresDefaults_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expectedReply");  // empty: no reply
    QTest::newRow("acknowledged with 4F 4B") << int(WheelBase::ResetAnswer::Acknowledge)
                                             << input(
                                                    "8005"
                                                    "4f4b");
    QTest::newRow("acknowledgement withheld")
        << int(WheelBase::ResetAnswer::Withhold) << QByteArray();
    QTest::newRow("acknowledgement corrupted") << int(WheelBase::ResetAnswer::Corrupt)
                                               << input(
                                                      "8005"
                                                      "b0b4");
}

void TestWheelBase::factoryResetRestoresDefaults() {
    QFETCH(int, answer);
    QFETCH(QByteArray, expectedReply);
    Rig rig;
    // The answer mode changes only the reply. The reset itself and its counter are the same in all
    // three rows.
    rig.base->setResetAnswer(WheelBase::ResetAnswer(answer));
    QVERIFY(rig.send(0x01, QByteArray::fromHex("40060000000000000a")));
    QVERIFY(rig.send(0x02, QByteArray::fromHex("000000000000")));
    QVERIFY(rig.send(0x04, QByteArray::fromHex("020001")));
    QVERIFY(rig.send(0x03, QByteArray::fromHex("0001")));
    rig.base->setFirmwareVersion(6000);

    // 52 53 are the confirmation bytes. The rows of factoryResetNeedsTheConfirmationBytes show
    // that other parameters do not reset.
    QVERIFY(rig.send(0x05, QByteArray::fromHex("5253")));
    QCOMPARE(rig.base->factoryResets(), 1);
    QCOMPARE(rig.nextReply(0), expectedReply);
    QCOMPARE(rig.nextReply(0), QByteArray());
    QCOMPARE(rig.base->settings(), QByteArray::fromHex("840300641432"
                                                       "1e320a"));
    QCOMPARE(rig.base->gameEffects(), QByteArray::fromHex("646464646464000000"));
    QCOMPARE(rig.base->modes(), QByteArray(9, '\0'));
    // The stored memory and the version reply are not settings.
    QCOMPARE(rig.base->savedSettings(), QByteArray::fromHex("40060000000000000a"));
    // Bytes 6 and 7 of the 0x0A reply hold the firmware version, as in the 0x0A reply checked
    // earlier. 6000 is 0x1770, stored as 70 17.
    QCOMPARE(rig.base->reply(0x0A).mid(6, 2), QByteArray::fromHex("7017"));  // 6000

    // The next read request returns the defaults.
    QVERIFY(rig.send(0x03, QByteArray::fromHex("01")));
    QCOMPARE(rig.nextReply(0), input("8001"
                                     "8403"
                                     "00"
                                     "64"
                                     "14321e320a"));
}

void TestWheelBase::factoryResetNeedsTheConfirmationBytes_data() {
    QTest::addColumn<QByteArray>("parameters");
    QTest::newRow("no confirmation bytes") << QByteArray();
    QTest::newRow("confirmation bytes swapped") << QByteArray::fromHex("5352");
    QTest::newRow("only the first confirmation byte") << QByteArray::fromHex("52");
    QTest::newRow("the acknowledgement bytes instead") << QByteArray::fromHex("4f4b");
}

void TestWheelBase::factoryResetNeedsTheConfirmationBytes() {
    QFETCH(QByteArray, parameters);
    Rig rig;
    QVERIFY(rig.send(0x01, QByteArray::fromHex("40060000000000000a")));
    // With empty parameters the report is 80 05 and zeros. None of these rows resets anything,
    // queues a reply or changes the settings.
    QVERIFY(rig.send(0x05, parameters));
    QCOMPARE(rig.base->factoryResets(), 0);
    QCOMPARE(rig.nextReply(0), QByteArray());
    QCOMPARE(rig.base->settings(), QByteArray::fromHex("40060000000000000a"));
}

// The tests run without creating a Qt application object. The moc include provides the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_APPLESS_MAIN(TestWheelBase)
#include "tst_wheelbase.moc"
