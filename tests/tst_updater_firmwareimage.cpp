/*
 * Checks how FirmwareImage splits a byte buffer into a 16-byte header, a DSP part and an ARM part,
 * and which Status each malformed layout yields. image() builds the test buffers. structure() runs
 * every row of structure_data() through fromBytes() and compares status, validity, dspEnd and
 * size. The file tests check that fromFile() returns the whole file, leaves the file on disk, and
 * reports Unreadable for an empty or missing path.
 */
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "firmwareimage.h"

namespace {

// Header with DSP length `dspLength` and second value 0xA5A5A5A5, then `bodyBytes` counting bytes.
QByteArray image(quint32 dspLength, int bodyBytes) {
    // The header is 16 zero bytes, with the DSP length big-endian at offset 0 and the second value
    // at offset 8, so the whole buffer is 16 + bodyBytes long.
    QByteArray bytes(16, '\0');
    qToBigEndian<quint32>(dspLength, bytes.data());
    qToBigEndian<quint32>(0xA5A5A5A5u, bytes.data() + 8);
    for (int i = 0; i < bodyBytes; ++i) {
        // Body byte i is i mod 256, so a body that was reordered or shortened compares unequal.
        bytes.append(static_cast<char>(i & 0xFF));
    }
    return bytes;
}

}  // namespace

// Needed so that Status can be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(FirmwareImage::Status)

class TestFirmwareImage : public QObject {
    Q_OBJECT
private slots:
    void structure_data();
    void structure();
    void fileIsReadWholeAndLeftInPlace();
    void missingFileIsUnreadable();
};

void TestFirmwareImage::structure_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FirmwareImage::Status>("status");
    QTest::addColumn<int>("dspEnd");
    using S = FirmwareImage::Status;
    // image(200, 600) is 616 bytes: the DSP part ends at 16 + 200 = 216, which leaves 400 ARM
    // bytes, a multiple of 8. Every invalid row expects dspEnd 0.
    QTest::newRow("DSP 200 and ARM 400 bytes") << image(200, 600) << S::Valid << 216;
    QTest::newRow("one chunk each") << image(8, 16) << S::Valid << 24;
    QTest::newRow("empty file") << QByteArray() << S::TooShort << 0;
    QTest::newRow("shorter than the header") << image(8, 0).left(15) << S::TooShort << 0;
    // The DSP end of 16 + 8 = 24 lies past the 16-byte buffer, and this row expects that reported
    // as an ARM fault.
    QTest::newRow("header only") << image(8, 0) << S::BadArmLength << 0;
    QTest::newRow("DSP length 0") << image(0, 16) << S::BadDspLength << 0;
    QTest::newRow("DSP length not a multiple of 8") << image(12, 20) << S::BadDspLength << 0;
    QTest::newRow("no ARM part") << image(200, 200) << S::BadArmLength << 0;
    QTest::newRow("ARM part not a multiple of 8") << image(200, 204) << S::BadArmLength << 0;
    QTest::newRow("DSP part beyond the file") << image(400, 200) << S::BadArmLength << 0;
    // In 32 bits, 16 + 0xFFFFFFF8 wraps to 8. The row expects BadArmLength, so the end may not
    // wrap into a small value inside the 80-byte buffer.
    QTest::newRow("DSP length near 2^32") << image(0xFFFFFFF8u, 64) << S::BadArmLength << 0;
    // Read as a signed 32-bit int, 0x80000008 is negative; the row expects it to be refused like
    // any other end beyond the buffer.
    QTest::newRow("DSP length with the top bit set")
        << image(0x80000008u, 64) << S::BadArmLength << 0;
}

void TestFirmwareImage::structure() {
    QFETCH(QByteArray, bytes);
    QFETCH(FirmwareImage::Status, status);
    QFETCH(int, dspEnd);
    const FirmwareImage firmware = FirmwareImage::fromBytes(bytes);
    QCOMPARE(firmware.status(), status);
    QCOMPARE(firmware.isValid(), status == FirmwareImage::Status::Valid);
    QCOMPARE(firmware.dspEnd(), dspEnd);
    // size() is the buffer length in every row, including the rejected ones.
    QCOMPARE(firmware.size(), bytes.size());
    if (firmware.isValid()) {
        // A valid image keeps its bytes as given, header included.
        QCOMPARE(firmware.bytes(), bytes);  // sent unchanged
        QCOMPARE(firmware.secondValue(), 0xA5A5A5A5u);
    }
}

void TestFirmwareImage::fileIsReadWholeAndLeftInPlace() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5999.bin"));
    const QByteArray bytes = image(200, 600);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const FirmwareImage firmware = FirmwareImage::fromFile(path);
    QVERIFY(firmware.isValid());
    QCOMPARE(firmware.bytes(), bytes);
    // Reading the file must not move or delete it.
    QVERIFY(QFile::exists(path));
}

void TestFirmwareImage::missingFileIsUnreadable() {
    QCOMPARE(FirmwareImage::fromFile(QString()).status(), FirmwareImage::Status::Unreadable);
    QCOMPARE(FirmwareImage::fromFile(QStringLiteral("/nonexistent/5999.bin")).status(),
             FirmwareImage::Status::Unreadable);
    // A default-built image is never valid.
    QCOMPARE(FirmwareImage().isValid(), false);
}

QTEST_APPLESS_MAIN(TestFirmwareImage)
#include "tst_updater_firmwareimage.moc"
