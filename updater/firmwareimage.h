#pragma once

#include <QByteArray>
#include <QString>

// A firmware image as the bootloader takes it: a 16-byte header (big-endian u32 DSP length L
// at bytes 0..3, a second big-endian u32 at bytes 8..11 that is not used), the DSP part of L
// bytes, then the ARM part to the end of the file. The image carries no checksum; only its
// structure can be checked. Plain value type, any thread.
class FirmwareImage final {
public:
    enum class Status {
        Valid,
        Unreadable,    // the file is missing or cannot be read
        TooShort,      // shorter than the 16-byte header
        BadDspLength,  // L is 0 or not a multiple of 8
        BadArmLength,  // the ARM part (size - 16 - L) is empty, negative or not a multiple of 8
    };

    // An empty, invalid image.
    FirmwareImage() = default;

    // Checks the structure; the image is usable only when status() is Valid.
    static FirmwareImage fromBytes(const QByteArray& bytes);
    // Reads the whole file (the file is left in place) and checks it as fromBytes does.
    static FirmwareImage fromFile(const QString& path);

    Status status() const { return m_status; }
    bool isValid() const { return m_status == Status::Valid; }
    const QByteArray& bytes() const { return m_bytes; }
    // Image size in bytes; 0 for an unreadable file.
    int size() const { return m_bytes.size(); }
    // 16 + L: offset of the first ARM byte; 0 unless valid.
    int dspEnd() const { return m_dspEnd; }
    // The second header value (bytes 8..11), read and not used; 0 when too short.
    quint32 secondValue() const { return m_secondValue; }

private:
    QByteArray m_bytes;
    Status m_status = Status::Unreadable;
    int m_dspEnd = 0;
    quint32 m_secondValue = 0;
};
