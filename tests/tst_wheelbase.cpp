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

QByteArray command(quint8 cmd, const QByteArray& parameters, int length) {
    return (QByteArray(1, char(0x80)) + char(cmd) + parameters).leftJustified(length, '\0');
}

// A 20-byte input report from the hexadecimal text of its first bytes.
QByteArray input(const char* hex) {
    return QByteArray::fromHex(hex).leftJustified(20, '\0');
}

// The base on a bus with the host's read and write handles.
struct Rig {
    hid::SimulatedBus bus;
    std::shared_ptr<WheelBase> base = std::make_shared<WheelBase>();
    hid::HandlePtr reader;
    hid::HandlePtr writer;

    explicit Rig(int featureLength = 64) {
        base->setFeatureReportLength(featureLength);
        bus.plug(base);
        reader = bus.open(base->interfacePath(), Access::Read);
        writer = bus.open(base->interfacePath(), Access::Write);
    }

    bool send(quint8 cmd, const QByteArray& parameters) {
        int length = 0;
        return writer->featureReportLength(&length) &&
               writer->setFeature(command(cmd, parameters, length));
    }

    // The next report that is not a state report; empty after a wait of waitMs.
    QByteArray nextReply(int waitMs) {
        QByteArray report;
        while (reader->read(&report, 20, waitMs) == ReadStatus::Data) {
            if (quint8(report[0]) != proto::kStateReportId)
                return report;
        }
        return QByteArray();
    }
};

}  // namespace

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
};

void TestWheelBase::identity() {
    WheelBase base;
    QCOMPARE(base.vendorId(), quint16(0x0483));
    QCOMPARE(base.productId(), quint16(0x0522));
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
    QVERIFY(rig.send(0x02, QByteArray::fromHex("c8"
                                               "0001020304")));
    QVERIFY(rig.send(0x04, QByteArray::fromHex("02"
                                               "00"
                                               "01")));
    rig.base->setCapabilityMask(0x0040);
    rig.base->setStatus(3);
    rig.base->setFirmwareVersion(4999);
    rig.base->setVoltage(0x0123);
    QCOMPARE(rig.nextReply(0), QByteArray());

    QVERIFY(rig.send(0x03, QByteArray::fromHex("01")));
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
    QCOMPARE(rig.nextReply(0), input("800a"
                                     "4000"
                                     "0300"
                                     "8713"
                                     "2301"));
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
    QVERIFY(rig.writer->setFeature(report.leftJustified(64, '\0')));
    int count = 0;
    while (!rig.nextReply(0).isEmpty())
        ++count;
    QCOMPARE(count, replies);
    QCOMPARE(rig.base->readRequests(), replies ? 1 : 0);
}

void TestWheelBase::replyCommandByteComesFromTheTest() {
    WheelBase base;
    QCOMPARE(base.reply(0x01).at(4), '\0');
    base.setReplyCommandByte(0x2D);
    QCOMPARE(quint8(base.reply(0x01).at(4)), quint8(0x2D));
    QVERIFY(base.reply(0x05).isEmpty());
}

void TestWheelBase::stateReportLayout_data() {
    QTest::addColumn<int>("wheel");
    QTest::addColumn<QVector<int>>("axes");
    QTest::addColumn<quint64>("buttons");
    QTest::addColumn<QByteArray>("expected");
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
    QTest::newRow("axis above 4095 is clamped")
        << 0 << QVector<int>{5000, 0, 0, 0, 0, 0} << quint64(0) << input("010000ff0f");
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
    for (int i = 0; i < axes.size(); ++i)
        base.setAxis(WheelBase::Axis(i), axes[i]);
    base.setButtons(buttons);
    QCOMPARE(base.stateReport(), expected);

    // Buttons one by one give the same report.
    base.setButtons(0);
    for (int button = 0; button < 64; ++button)
        base.setButton(button, buttons & (quint64(1) << button));
    QCOMPARE(base.stateReport(), expected);
}

void TestWheelBase::streamsStateReportsBetweenReplies() {
    Rig rig;
    rig.base->setStateRate(1000);
    QByteArray report;
    QCOMPARE(rig.reader->read(&report, 20, 10000), ReadStatus::Data);
    QCOMPARE(report, input("01ff7f"));

    rig.base->setButton(63, true);
    rig.base->setAxis(WheelBase::Axis::RZ, 4095);
    const QByteArray pressed = input(
        "01ff7f"
        "000000000000"
        "00f0ff"
        "00000000000000"
        "01");
    bool seen = false;
    for (int i = 0; i < 10000 && !seen; ++i) {
        QCOMPARE(rig.reader->read(&report, 20, 10000), ReadStatus::Data);
        seen = report == pressed;
    }
    QVERIFY(seen);

    // Replies pushed from the host's thread keep their order among the state reports.
    std::thread host([&] { rig.send(0x03, QByteArray::fromHex("01")); });
    host.join();
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x01));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x02));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x04));
    QCOMPARE(quint8(rig.nextReply(10000).at(1)), quint8(0x0A));

    // Stopped: once the queue is drained nothing more comes.
    rig.base->setStateRate(0);
    while (rig.reader->read(&report, 20, 200) == ReadStatus::Data) {
    }
    QCOMPARE(rig.reader->read(&report, 20, 200), ReadStatus::Timeout);
}

QTEST_APPLESS_MAIN(TestWheelBase)
#include "tst_wheelbase.moc"
