/*
 * Tests hid::ReportDescriptor::parse on descriptors built byte by byte from helpers that each emit
 * one short item. The lengths rows check the longest feature, input and output report in bytes,
 * including the report ID byte, and the longest feature report in the top-level collection that
 * holds report 0x80. The malformed rows check that a broken descriptor comes back invalid, with a
 * reason and zero lengths. The last slot cuts a valid descriptor inside each multi-byte item.
 */
#include "hid/reportdescriptor.h"

#include <QtTest>

using hid::ReportDescriptor;

namespace {

// Short items of a report descriptor, by their prefix byte.
QByteArray item(quint8 prefix, std::initializer_list<quint8> data = {}) {
    // The prefix byte, then the data bytes in the order given; multi-byte values go low byte
    // first, so {0x00, 0x01, 0x00, 0x00} is 256.
    QByteArray bytes(1, char(prefix));
    for (quint8 b : data)
        bytes.append(char(b));
    return bytes;
}

QByteArray usagePage(quint8 page) {
    return item(0x05, {page});
}
QByteArray usage(quint8 u) {
    return item(0x09, {u});
}
QByteArray collection() {
    return item(0xA1, {0x01});
}
QByteArray endCollection() {
    return item(0xC0);
}
QByteArray reportId(quint8 id) {
    return item(0x85, {id});
}
QByteArray reportSize(quint8 bits) {
    return item(0x75, {bits});
}
QByteArray reportCount(quint8 count) {
    return item(0x95, {count});
}
QByteArray input() {
    return item(0x81, {0x02});
}
QByteArray output() {
    return item(0x91, {0x02});
}
QByteArray feature() {
    return item(0xB1, {0x02});
}
QByteArray push() {
    return item(0xA4);
}
QByteArray pop() {
    return item(0xB4);
}

// One main item of `count` bytes.
QByteArray bytesOf(QByteArray (*main)(), quint8 count) {
    // Report size 8 bits times count gives count whole bytes, then a usage and the main item that
    // uses them.
    return reportSize(8) + reportCount(count) + usage(0x01) + main();
}

QByteArray application(const QByteArray& body) {
    // A top-level collection around body, with its usage page and usage in front, closed by end
    // collection.
    return item(0x06, {0x00, 0xFF}) + usage(0x01) + collection() + body + endCollection();
}

// One application collection of exactly `size` bytes: usages without data fill it up to the
// body, which comes last.
QByteArray paddedTo(int size, const QByteArray& body) {
    // Each filler byte is a one-byte item, so adding filler of them grows the descriptor by
    // exactly filler bytes. For example, a body that wraps to 100 bytes gets 3996 filler bytes to
    // reach 4096.
    const int filler = size - application(body).size();
    return application(QByteArray(filler, char(0x08)) + body);
}

}  // namespace

class TestReportDescriptor final : public QObject {
    Q_OBJECT
private slots:
    void lengths_data();
    void lengths();
    void malformed_data();
    void malformed();
    void everyCutInsideAnItemIsAnError();
};

void TestReportDescriptor::lengths_data() {
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("feature");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("command");  // the feature length of the command report's collection

    // 63 data bytes plus the report ID byte gives 64.
    QTest::newRow("one feature report 0x80 of 63 bytes gives 64")
        << application(reportId(0x80) + bytesOf(feature, 63)) << 64 << 0 << 0 << 64;
    // Reports of 9, 21 and 4 bytes: the largest, 21, wins.
    QTest::newRow("several feature reports give the largest")
        << application(reportId(1) + bytesOf(feature, 8) + reportId(2) + bytesOf(feature, 20) +
                       reportId(3) + bytesOf(feature, 3))
        << 21 << 0 << 0 << 21;
    QTest::newRow("no feature report gives 0")
        << application(reportId(1) + bytesOf(input, 19)) << 0 << 20 << 0 << 0;
    // No report ID item, yet one byte is still counted: 4 + 1 = 5.
    QTest::newRow("feature report without report id counts the id byte")
        << application(bytesOf(feature, 4)) << 5 << 0 << 0 << 5;
    QTest::newRow("input and output reports are ignored")
        << application(reportId(1) + bytesOf(input, 63) + bytesOf(output, 40) + reportId(2) +
                       bytesOf(feature, 7))
        << 8 << 64 << 41 << 8;
    // Both feature items add to report 5: 3 + 6 = 9 bits, rounded up to 2 bytes, plus the ID byte,
    // gives 3.
    QTest::newRow("bits are rounded up to whole bytes")
        << application(reportId(5) + reportSize(1) + reportCount(3) + feature() + reportCount(6) +
                       feature())
        << 3 << 0 << 0 << 3;
    // Report 7 sums across both collections: 10 + 5 + 1 = 16.
    QTest::newRow("items of one report add up across collections")
        << application(reportId(7) + bytesOf(feature, 10)) +
               application(reportId(7) + bytesOf(feature, 5))
        << 16 << 0 << 0 << 16;
    // Report 2 gets 10 bytes + 1 = 11. After pop, two items of 4 bytes go to report 1: 8 + 1 = 9.
    // The larger is 11.
    QTest::newRow("pop restores report id, size and count")
        << application(reportId(1) + reportSize(8) + reportCount(4) + push() + reportId(2) +
                       reportCount(10) + feature() + pop() + feature() + feature())
        << 11 << 0 << 0 << 11;
    QTest::newRow("long item is skipped")
        << application(item(0xFE, {0x03, 0x10, 0xAA, 0xBB, 0xCC}) + reportId(0x80) +
                       bytesOf(feature, 63))
        << 64 << 0 << 0 << 64;
    QTest::newRow("feature report of zero bits is no report")
        << application(reportId(1) + reportSize(8) + reportCount(0) + feature()) << 0 << 0 << 0
        << 0;
    QTest::newRow("wheel base: state and reply inputs, command feature")
        << application(usagePage(0x01) + reportId(0x01) + bytesOf(input, 19) + reportId(0x80) +
                       bytesOf(input, 19) + bytesOf(feature, 63))
        << 64 << 20 << 0 << 64;
    // Four-byte count 256, plus the ID byte, gives 257.
    QTest::newRow("four-byte report count")
        << application(reportId(1) + reportSize(8) + item(0x97, {0x00, 0x01, 0x00, 0x00}) +
                       feature())
        << 257 << 0 << 0 << 257;
    // The command column follows report 0x80's own collection (64), not the largest overall (201).
    QTest::newRow("command report's collection is shorter than another's: its own length")
        << application(reportId(1) + bytesOf(feature, 200)) +
               application(reportId(0x80) + bytesOf(feature, 63))
        << 201 << 0 << 0 << 64;
    // Report 0x81 shares 0x80's collection, so the command length is 101, while the overall
    // largest is 151.
    QTest::newRow("command report's collection: the longest feature report in it")
        << application(reportId(0x80) + bytesOf(feature, 63) + reportId(0x81) +
                       bytesOf(feature, 100)) +
               application(reportId(2) + bytesOf(feature, 150))
        << 151 << 0 << 0 << 101;
    // The 0x80 report sits in a nested collection, yet report 5 in the same top-level collection
    // counts: 91.
    QTest::newRow("nested collection belongs to its top-level collection")
        << application(collection() + reportId(0x80) + bytesOf(feature, 63) + endCollection() +
                       reportId(5) + bytesOf(feature, 90)) +
               application(reportId(6) + bytesOf(feature, 200))
        << 201 << 0 << 0 << 91;
    // Report 0x80 has no feature item, so the command length falls back to the overall largest
    // feature report, 41.
    QTest::newRow("an input report 0x80 alone chooses no collection: the largest")
        << application(reportId(0x80) + bytesOf(input, 19)) +
               application(reportId(3) + bytesOf(feature, 40))
        << 41 << 20 << 0 << 41;
    QTest::newRow("feature report of 16384 bytes, one more than a feature request carries")
        << application(reportId(0x80) + reportSize(8) + item(0x96, {0x00, 0x30}) + feature() +
                       item(0x96, {0xFF, 0x0F}) + feature())
        << 16384 << 0 << 0 << 16384;
    QTest::newRow("4096-byte descriptor with the command report at its end")
        << paddedTo(4096, reportId(0x01) + bytesOf(input, 19) + reportId(0x80) +
                              bytesOf(input, 19) + bytesOf(feature, 63))
        << 64 << 20 << 0 << 64;
}

void TestReportDescriptor::lengths() {
    QFETCH(QByteArray, descriptor);
    QFETCH(int, feature);
    QFETCH(int, input);
    QFETCH(int, output);

    QFETCH(int, command);

    // featureReportByteLength with no argument gives the overall largest; with 0x80 it gives the
    // largest feature report in that report's top-level collection.
    const ReportDescriptor parsed = ReportDescriptor::parse(descriptor);
    // On failure the message carries the parser's own reason.
    QVERIFY2(parsed.isValid(), qPrintable(parsed.errorString()));
    QCOMPARE(parsed.featureReportByteLength(), feature);
    QCOMPARE(parsed.inputReportByteLength(), input);
    QCOMPARE(parsed.outputReportByteLength(), output);
    QCOMPARE(parsed.featureReportByteLength(0x80), command);
}

void TestReportDescriptor::malformed_data() {
    QTest::addColumn<QByteArray>("descriptor");

    // A valid descriptor; most rows below append a broken tail, so the fault lies only in what
    // follows it.
    const QByteArray good = application(reportId(0x80) + bytesOf(feature, 63));
    QTest::newRow("empty descriptor") << QByteArray();
    // The prefix promises one data byte, which is missing.
    QTest::newRow("one-byte item without its data") << good + item(0x75);
    QTest::newRow("four-byte item cut after two bytes") << good + item(0x97, {0x01, 0x02});
    QTest::newRow("long item header cut short") << good + item(0xFE, {0x02});
    QTest::newRow("long item data past the end") << good + item(0xFE, {0x05, 0x10, 0x01, 0x02});
    QTest::newRow("pop without push") << application(pop() + bytesOf(feature, 4));
    // Five pushes in a row exceed the stack; the valid rows push at most once.
    QTest::newRow("push beyond the stack depth")
        << application(push() + push() + push() + push() + push() + bytesOf(feature, 4));
    // Count 65536 with 8-bit size.
    QTest::newRow("absurd report count")
        << application(reportSize(8) + item(0x97, {0x00, 0x00, 0x01, 0x00}) + feature());
    // Size 4096 bits for one field.
    QTest::newRow("absurd report size")
        << application(item(0x76, {0x00, 0x10}) + reportCount(1) + feature());
    // 256 bits times 12288 fields, far larger than the 16384-byte report that parses.
    QTest::newRow("report longer than any device buffer")
        << application(item(0x76, {0x00, 0x01}) + item(0x96, {0x00, 0x30}) + feature());
    QTest::newRow("report id zero") << application(reportId(0) + bytesOf(feature, 4));
    QTest::newRow("report id beyond one byte")
        << application(item(0x86, {0x00, 0x01}) + bytesOf(feature, 4));
    QTest::newRow("end collection without collection") << good + endCollection();
    QTest::newRow("collection never ended") << good + collection() + bytesOf(feature, 4);
}

void TestReportDescriptor::malformed() {
    QFETCH(QByteArray, descriptor);

    const ReportDescriptor parsed = ReportDescriptor::parse(descriptor);
    // An invalid result must also give a non-empty reason and all lengths zero, so callers reading
    // a length get 0.
    QVERIFY(!parsed.isValid());
    QVERIFY(!parsed.errorString().isEmpty());
    QCOMPARE(parsed.featureReportByteLength(), 0);
    QCOMPARE(parsed.featureReportByteLength(0x80), 0);
    QCOMPARE(parsed.inputReportByteLength(), 0);
}

void TestReportDescriptor::everyCutInsideAnItemIsAnError() {
    const QList<QByteArray> items = {
        item(0x06, {0x00, 0xFF}),  usage(0x01), collection(), reportId(0x80), reportSize(8),
        item(0x97, {63, 0, 0, 0}), usage(0x02), feature(),    endCollection()};
    QByteArray whole;
    for (const QByteArray& i : items)
        whole += i;
    QVERIFY(ReportDescriptor::parse(whole).isValid());

    int start = 0;
    for (const QByteArray& i : items) {
        // Cuts fall strictly inside an item, so one-byte items give none. For example, the
        // five-byte count item starts at offset 11, giving cuts 12 to 15.
        for (int cut = start + 1; cut < start + i.size(); ++cut) {
            // A separate allocation of exactly `cut` bytes, so a read past it would be caught
            // by a memory checker.
            const QByteArray truncated(whole.constData(), cut);
            QVERIFY2(!ReportDescriptor::parse(truncated).isValid(),
                     qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        start += i.size();
    }
}

// Parsing needs no application object.
QTEST_APPLESS_MAIN(TestReportDescriptor)
#include "tst_reportdescriptor.moc"
