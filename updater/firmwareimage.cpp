/*
 * Reads a firmware file and checks its structure. fromFile loads the whole file and hands the
 * bytes to fromBytes. fromBytes reads the big-endian header, validates the DSP and ARM lengths and
 * records the status and the DSP/ARM split that the bootloader upload uses.
 */
#include "firmwareimage.h"

#include "hid/wheelprotocol.h"

#include <QFile>
#include <QtEndian>

FirmwareImage FirmwareImage::fromBytes(const QByteArray& bytes) {
    FirmwareImage image;
    image.m_bytes = bytes;
    if (bytes.size() < proto::kBootImageHeaderBytes) {
        image.m_status = Status::TooShort;
        return image;
    }
    const auto* header = reinterpret_cast<const uchar*>(bytes.constData());
    // 64-bit arithmetic: L comes from the file and may be anything up to 2^32 - 1.
    const qint64 dspLength = qFromBigEndian<quint32>(header);
    image.m_secondValue = qFromBigEndian<quint32>(header + 8);
    if (dspLength == 0 || dspLength % proto::kBootChunkBytes != 0) {
        image.m_status = Status::BadDspLength;
        return image;
    }
    // Example: a 72-byte file with L = 40 leaves 72 − 16 − 40 = 16 ARM bytes, a valid multiple of
    // 8, and dspEnd becomes 56.
    const qint64 armLength = bytes.size() - proto::kBootImageHeaderBytes - dspLength;
    if (armLength <= 0 || armLength % proto::kBootChunkBytes != 0) {
        image.m_status = Status::BadArmLength;
        return image;
    }
    image.m_dspEnd = static_cast<int>(proto::kBootImageHeaderBytes + dspLength);
    image.m_status = Status::Valid;
    return image;
}

FirmwareImage FirmwareImage::fromFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return FirmwareImage();
    }
    const QByteArray bytes = file.readAll();
    // A read that returns fewer bytes than the file size yields the default Unreadable image
    // instead of checking partial data.
    if (bytes.size() != file.size()) {
        return FirmwareImage();
    }
    return fromBytes(bytes);
}
