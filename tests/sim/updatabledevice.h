#pragma once
// A simulated device that the updater talks to: answers the read request with the version reply
// (0x80 0x0A) and runs the bootloader upload (see bootloader.h). The steering wheel
// (steeringwheel.h) and the updatable wheel base (updatablebase.h) are this device with their
// product identifiers.
//
// Thread-safety: every public member may be called from any thread. Replies and answers are
// pushed on the thread that sent the request (the host's setFeature).

#include "bootloader.h"

#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"

#include <QByteArray>

#include <mutex>

namespace sim {

class UpdatableDevice : public hid::SimulatedDevice {
public:
    ~UpdatableDevice() override;

    // --- Version reply (0x80 0x0A): u16 little-endian at bytes 2..3, 4..5, 6..7, 8..9 ---
    // Defaults: mask 0x01FF, status 0, firmware 5100, voltage 480.
    void setCapabilityMask(quint16 mask);
    void setStatus(quint16 status);
    void setFirmwareVersion(quint16 version);
    void setVoltage(quint16 voltage);
    // The 20-byte version reply the device sends now.
    QByteArray versionReply() const;
    static QByteArray versionReply(quint16 mask, quint16 status, quint16 firmware, quint16 voltage);

    // Read requests received (report 0x80 0x03 with byte 2 = 1), answered or not.
    int readRequests() const;
    // Fault switch: read requests get no reply at all (default: answered).
    void setAnswerReadRequests(bool answer);

    // Read requests are answered only in application mode: while the bootloader is Idle or
    // Done. With otherReplies (the wheel base), the version reply is preceded by the replies
    // 0x80 0x01, 0x80 0x02 and 0x80 0x04 with zero parameters, which the updater drops.
    bool sendsOtherReplies() const { return m_otherReplies; }

    // The bootloader of this device: fault switches and records. Lives as long as the device.
    Bootloader& bootloader() { return m_bootloader; }
    const Bootloader& bootloader() const { return m_bootloader; }

protected:
    UpdatableDevice(quint16 productId, bool otherReplies);

    void featureReport(const QByteArray& report) override;
    // An unplugged device restarts in application mode.
    void unplugged() override;

private:
    const bool m_otherReplies;
    Bootloader m_bootloader;

    mutable std::mutex m_mutex;  // guards everything below
    quint16 m_capabilityMask = 0x01FF;
    quint16 m_status = 0;
    quint16 m_firmwareVersion = 5100;
    quint16 m_voltage = 480;
    int m_readRequests = 0;
    bool m_answerReadRequests = true;
};

}  // namespace sim
