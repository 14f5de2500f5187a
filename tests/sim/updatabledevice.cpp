/*
 * Feature reports go first to the bootloader, and only the ones it does not take are checked for
 * the read request. A read request is counted, then answered with the version reply, which may be
 * preceded by zero-filled replies. All of this is worked out under the device's mutex. The
 * bootloader's callbacks send its replies through sendInput, unplug the device and make it refuse
 * feature reports. The setters and counters share one mutex with the request handling, so tests
 * may change values while the host is talking.
 */
#include "updatabledevice.h"

namespace sim {

namespace {

// Bytes past the end of a short report read as 0, so a truncated request fails the byte checks
// instead of indexing out of range.
quint8 byteAt(const QByteArray& report, int index) {
    return index < report.size() ? quint8(report[index]) : 0;
}

// Writes value little-endian: 5100 (0x13EC) becomes 0xEC at offset and 0x13 at offset + 1. The
// caller must have sized the report to cover both bytes.
void putU16(QByteArray* report, int offset, quint16 value) {
    (*report)[offset] = char(value & 0xFF);
    (*report)[offset + 1] = char(value >> 8);
}

// A reply of kInputReportLength bytes with the reply identifier and the command, and every
// parameter byte zero.
QByteArray emptyReply(quint8 command) {
    QByteArray reply(proto::kInputReportLength, '\0');
    reply[0] = char(proto::kReplyReportId);
    reply[1] = char(command);
    return reply;
}

}  // namespace

UpdatableDevice::UpdatableDevice(quint16 productId, bool otherReplies)
    : hid::SimulatedDevice(proto::kVendorId, productId),
      m_otherReplies(otherReplies),
      m_bootloader([this](const QByteArray& report) { sendInput(report); }, [this] { unplug(); },
                   [this] { setRefuseFeatureReports(true); }) {}

UpdatableDevice::~UpdatableDevice() = default;

void UpdatableDevice::setCapabilityMask(quint16 mask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capabilityMask = mask;
}

void UpdatableDevice::setStatus(quint16 status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
}

void UpdatableDevice::setFirmwareVersion(quint16 version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmwareVersion = version;
}

void UpdatableDevice::setVoltage(quint16 voltage) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voltage = voltage;
}

QByteArray UpdatableDevice::versionReply() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return versionReply(m_capabilityMask, m_status, m_firmwareVersion, m_voltage);
}

QByteArray UpdatableDevice::versionReply(quint16 mask, quint16 status, quint16 firmware,
                                         quint16 voltage) {
    QByteArray reply = emptyReply(proto::CmdVersion);
    putU16(&reply, proto::kVersionMaskOffset, mask);
    putU16(&reply, proto::kVersionStatusOffset, status);
    putU16(&reply, proto::kVersionFirmwareOffset, firmware);
    putU16(&reply, proto::kVersionVoltageOffset, voltage);
    return reply;
}

int UpdatableDevice::readRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readRequests;
}

void UpdatableDevice::setAnswerReadRequests(bool answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerReadRequests = answer;
}

void UpdatableDevice::featureReport(const QByteArray& report) {
    // A report the bootloader handles never reaches the read-request check below.
    if (m_bootloader.handle(report))
        return;
    if (byteAt(report, 0) != proto::kCommandReportId || byteAt(report, 1) != proto::CmdReadOrSave ||
        byteAt(report, 2) != proto::kReadRequest)
        return;
    // The reply is built under the lock but sent only after the lock is released, so sendInput
    // never runs while m_mutex is held.
    QByteArray version;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_readRequests;
        if (!m_answerReadRequests)
            return;
        version = versionReply(m_capabilityMask, m_status, m_firmwareVersion, m_voltage);
    }
    // The bootloader does not run the application's read request.
    const Bootloader::State state = m_bootloader.state();
    if (state != Bootloader::State::Idle && state != Bootloader::State::Done)
        return;
    if (m_otherReplies) {
        for (quint8 command : {proto::CmdSettings, proto::CmdGameEffects, proto::CmdModes})
            sendInput(emptyReply(command));
    }
    sendInput(version);
}

void UpdatableDevice::unplugged() {
    m_bootloader.reset();
}

}  // namespace sim
