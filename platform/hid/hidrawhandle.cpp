/*
 * Wraps one hidraw node in the Handle interface: open picks the access mode and builds an
 * HidrawIo, whose use count keeps the descriptor open across each ioctl and write, while read,
 * interrupt and close pass straight to it. The feature report length comes from parsing the report
 * descriptor on the first successful request and is cached in m_featureLength, so later calls make
 * no ioctl. setFeature and write retry when a signal interrupts them.
 */
#include "hidrawhandle.h"

#include "reportdescriptor.h"
#include "wheelprotocol.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hid {

namespace {

// HIDIOCSFEATURE carries the report's length in the request's 14-bit size field: a longer
// report would go out as a request of another length.
constexpr int kMaxFeatureRequest = (1 << _IOC_SIZEBITS) - 1;

// HIDIOCGRDESC refuses HID_MAX_DESCRIPTOR_SIZE bytes although the kernel keeps descriptors of
// that size; sysfs hands out any descriptor whole. Empty when it cannot be read.
QByteArray sysfsReportDescriptor(int fd, int size) {
    struct stat info {};
    if (::fstat(fd, &info) < 0 || !S_ISCHR(info.st_mode))
        return QByteArray();
    QFile file(QStringLiteral("/sys/dev/char/%1:%2/device/report_descriptor")
                   .arg(major(info.st_rdev))
                   .arg(minor(info.st_rdev)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // One byte more than expected is asked for, so a file longer than the size the ioctl gave
    // shows up as a mismatch: with size 4096, reading 4097 bytes means the descriptor is rejected.
    const QByteArray descriptor = file.read(size + 1);
    return descriptor.size() == size ? descriptor : QByteArray();
}

}  // namespace

std::shared_ptr<HidrawHandle> HidrawHandle::open(const QString& path, Access access) {
    const int mode = access == Access::Read ? O_RDONLY : O_WRONLY;
    UniqueFd fd(::open(QFile::encodeName(path).constData(), mode | O_CLOEXEC));
    if (!fd.isValid())
        return nullptr;
    auto handle = std::make_shared<HidrawHandle>(std::move(fd));
    if (!handle->isValid()) {
        const int error = errno;  // the caller reports it; closing must not replace it
        handle.reset();
        errno = error;
        return nullptr;
    }
    return handle;
}

HidrawHandle::HidrawHandle(UniqueFd fd) : m_io(std::move(fd)) {}

bool HidrawHandle::featureReportLength(int* length, QString* why) {
    // -1 marks the length as not yet read; every failure below leaves it at -1, so the next call
    // reads the descriptor again.
    if (m_featureLength < 0) {
        HidrawIo::Use use(m_io);
        if (use.fd() < 0)
            return false;
        int size = 0;
        // A zero, negative or over-limit size stops here without setting *why.
        if (::ioctl(use.fd(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 ||
            size > HID_MAX_DESCRIPTOR_SIZE)
            return false;
        QByteArray raw;
        if (size < HID_MAX_DESCRIPTOR_SIZE) {
            hidraw_report_descriptor descriptor{};
            descriptor.size = quint32(size);
            if (::ioctl(use.fd(), HIDIOCGRDESC, &descriptor) < 0)
                return false;
            raw = QByteArray(reinterpret_cast<const char*>(descriptor.value), size);
        } else {
            raw = sysfsReportDescriptor(use.fd(), size);
            if (raw.isEmpty()) {
                if (why)
                    *why = QStringLiteral("the report descriptor of %1 bytes cannot be read")
                               .arg(size);
                return false;
            }
        }
        const ReportDescriptor parsed = ReportDescriptor::parse(raw);
        if (!parsed.isValid()) {
            if (why)
                *why = QStringLiteral("unusable report descriptor: %1").arg(parsed.errorString());
            return false;
        }
        // Counts only the top-level collection holding the command report when one does; otherwise
        // the longest feature report of the whole descriptor.
        const int featureLength = parsed.featureReportByteLength(proto::kCommandReportId);
        if (featureLength > kMaxFeatureRequest) {
            if (why)
                *why = QStringLiteral(
                           "unusable device: its feature report of %1 bytes is longer than a "
                           "feature request carries (%2 bytes)")
                           .arg(featureLength)
                           .arg(kMaxFeatureRequest);
            return false;
        }
        m_featureLength = featureLength;
    }
    *length = m_featureLength;
    return true;
}

bool HidrawHandle::setFeature(const QByteArray& report) {
    if (report.isEmpty() || report.size() > kMaxFeatureRequest)
        return false;
    HidrawIo::Use use(m_io);
    if (use.fd() < 0)
        return false;
    QByteArray buffer = report;  // the ioctl takes a writable buffer
    int result;
    do {
        // The request code encodes buffer.size(), so the driver sees exactly the report's length;
        // the size check at the top keeps that length within the request's size field.
        result = ::ioctl(use.fd(), HIDIOCSFEATURE(buffer.size()), buffer.data());
    } while (result < 0 && errno == EINTR);
    return result >= 0;
}

bool HidrawHandle::write(const QByteArray& data) {
    if (data.isEmpty())
        return false;
    HidrawIo::Use use(m_io);
    if (use.fd() < 0)
        return false;
    ssize_t written;
    do {
        written = ::write(use.fd(), data.constData(), size_t(data.size()));
    } while (written < 0 && errno == EINTR);
    // A short write counts as failure: the whole report must go out in one call.
    return written == data.size();
}

ReadStatus HidrawHandle::read(QByteArray* report, int maxLength, int timeoutMs) {
    return m_io.read(report, maxLength, timeoutMs);
}

void HidrawHandle::interrupt() {
    m_io.interrupt();
}

void HidrawHandle::close() {
    m_io.close();
}

}  // namespace hid
