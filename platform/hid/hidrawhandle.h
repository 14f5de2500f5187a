#pragma once
// A Handle on one /dev/hidrawN node.

#include "hid.h"
#include "hidrawio.h"

namespace hid {

class HidrawHandle final : public Handle {
public:
    // Opens path read-only (Access::Read) or write-only (Access::Write); null on failure.
    static std::shared_ptr<HidrawHandle> open(const QString& path, Access access);

    explicit HidrawHandle(UniqueFd fd);

    // From the report descriptor (HIDIOCGRDESC; sysfs for a descriptor of 4096 bytes, which
    // the ioctl refuses), read once and kept. False, with *why set, for a descriptor that cannot
    // be read or parsed and for a length that HIDIOCSFEATURE cannot carry (above 16383 bytes).
    bool featureReportLength(int* length, QString* why = nullptr) override;
    // HIDIOCSFEATURE with the whole report; true when the driver took it. A report longer than
    // the request can carry is refused without a request.
    bool setFeature(const QByteArray& report) override;
    bool write(const QByteArray& data) override;
    ReadStatus read(QByteArray* report, int maxLength, int timeoutMs) override;
    void interrupt() override;
    void close() override;

    bool isValid() const { return m_io.isValid(); }

private:
    HidrawIo m_io;
    int m_featureLength = -1;  // -1 until read from the descriptor
};

}  // namespace hid
