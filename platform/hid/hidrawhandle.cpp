#include "hidrawhandle.h"

#include "reportdescriptor.h"

#include <QDebug>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hid {

std::shared_ptr<HidrawHandle> HidrawHandle::open(const QString& path, Access access) {
    const int mode = access == Access::Read ? O_RDONLY : O_WRONLY;
    UniqueFd fd(::open(QFile::encodeName(path).constData(), mode | O_CLOEXEC));
    if (!fd.isValid())
        return nullptr;
    auto handle = std::make_shared<HidrawHandle>(std::move(fd));
    if (!handle->isValid())
        return nullptr;
    return handle;
}

HidrawHandle::HidrawHandle(UniqueFd fd) : m_io(std::move(fd)) {}

bool HidrawHandle::featureReportLength(int* length) {
    if (m_featureLength < 0) {
        HidrawIo::Use use(m_io);
        if (use.fd() < 0)
            return false;
        int size = 0;
        if (::ioctl(use.fd(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 ||
            size > HID_MAX_DESCRIPTOR_SIZE)
            return false;
        hidraw_report_descriptor descriptor{};
        descriptor.size = quint32(size);
        if (::ioctl(use.fd(), HIDIOCGRDESC, &descriptor) < 0)
            return false;
        const ReportDescriptor parsed = ReportDescriptor::parse(
            QByteArray(reinterpret_cast<const char*>(descriptor.value), size));
        if (!parsed.isValid()) {
            qDebug() << "hidraw: unusable report descriptor:" << parsed.errorString();
            return false;
        }
        m_featureLength = parsed.featureReportByteLength();
    }
    *length = m_featureLength;
    return true;
}

bool HidrawHandle::setFeature(const QByteArray& report) {
    if (report.isEmpty())
        return false;
    HidrawIo::Use use(m_io);
    if (use.fd() < 0)
        return false;
    QByteArray buffer = report;  // the ioctl takes a writable buffer
    int result;
    do {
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
