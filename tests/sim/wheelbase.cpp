/*
 * Simulates the wheel base on the bus. featureReport decodes command reports, keeps their
 * parameter bytes, counts centre, read, save and reset requests, and pushes replies through
 * sendInput. All state sits under one mutex. Replies and state reports are built while the mutex
 * is held and sent only after it is released, so sendInput never runs under the lock. A stream
 * thread is started by the first positive rate. It waits on m_streamWake, which setStateRate and
 * the destructor signal, and sends state reports at the chosen rate until the base is destroyed.
 */
#include "wheelbase.h"

#include "updatabledevice.h"

#include <chrono>

namespace sim {

namespace {

// Makes the array exactly kParameterBytes long: a 3-byte input gains zero bytes up to that length,
// a longer one is cut, and an empty one gives all zeros.
QByteArray parameters(const QByteArray& bytes) {
    QByteArray result = bytes.left(WheelBase::kParameterBytes);
    result.append(WheelBase::kParameterBytes - result.size(), '\0');
    return result;
}

// Bytes past the end of a short report read as 0, so truncated reports fail the identifier and
// command checks safely.
quint8 byteAt(const QByteArray& report, int index) {
    return index < report.size() ? quint8(report[index]) : 0;
}

void putU16(QByteArray* report, int offset, quint16 value) {
    (*report)[offset] = char(value & 0xFF);
    (*report)[offset + 1] = char(value >> 8);
}

// Copies parameterBytes into the reply from byte 2 on. Callers pass kParameterBytes, so every byte
// after the parameters stays zero.
QByteArray replyOf(quint8 command, const QByteArray& parameterBytes) {
    QByteArray reply(proto::kInputReportLength, '\0');
    reply[0] = char(proto::kReplyReportId);
    reply[1] = char(command);
    reply.replace(2, parameterBytes.size(), parameterBytes);
    return reply;
}

}  // namespace

WheelBase::WheelBase()
    : hid::SimulatedDevice(proto::kVendorId, proto::kWheelBaseProductId),
      m_settings(defaultSettings()),
      m_gameEffects(defaultGameEffects()),
      m_modes(defaultModes()) {}

QByteArray WheelBase::defaultSettings() {
    // Angle 900 (0x0384), command byte 0, force 100, filter 20, spring 50, damper 30,
    // return speed 50, friction 10.
    return QByteArray("\x84\x03\x00\x64\x14\x32\x1e\x32\x0a", kParameterBytes);
}

// Six gain bytes of 100, then zeros up to kParameterBytes.
QByteArray WheelBase::defaultGameEffects() {
    return parameters(QByteArray(6, char(100)));
}

// Every parameter byte zero.
QByteArray WheelBase::defaultModes() {
    return parameters(QByteArray());
}

// m_stopping is set under the lock so the stream loop cannot miss it between its check and its
// wait. The thread is then woken and joined before the members it reads are destroyed.
WheelBase::~WheelBase() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_streamWake.notify_all();
    if (m_stream.joinable())
        m_stream.join();
}

QByteArray WheelBase::settings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void WheelBase::setSettings(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = parameters(bytes);
}

QByteArray WheelBase::gameEffects() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gameEffects;
}

void WheelBase::setGameEffects(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gameEffects = parameters(bytes);
}

QByteArray WheelBase::modes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modes;
}

void WheelBase::setModes(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modes = parameters(bytes);
}

void WheelBase::setReplyCommandByte(quint8 value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replyCommandByte = value;
}

int WheelBase::centreRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_centreRequests;
}

void WheelBase::setCapabilityMask(quint16 mask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capabilityMask = mask;
}

void WheelBase::setStatus(quint16 status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
}

void WheelBase::setFirmwareVersion(quint16 version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmwareVersion = version;
}

void WheelBase::setVoltage(quint16 voltage) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voltage = voltage;
}

int WheelBase::readRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readRequests;
}

int WheelBase::saveRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_saveRequests;
}

QByteArray WheelBase::savedSettings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_savedSettings;
}

QByteArray WheelBase::savedGameEffects() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_savedGameEffects;
}

QByteArray WheelBase::savedModes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_savedModes;
}

void WheelBase::setResetAnswer(ResetAnswer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resetAnswer = answer;
}

int WheelBase::factoryResets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_factoryResets;
}

// Withhold leaves the switch and returns an empty array, which factoryReset takes to mean that
// nothing is sent.
QByteArray WheelBase::resetReply(ResetAnswer answer) {
    switch (answer) {
        case ResetAnswer::Acknowledge:
            return replyOf(proto::CmdFactoryReset,
                           QByteArray(reinterpret_cast<const char*>(proto::kFactoryResetAck), 2));
        case ResetAnswer::Corrupt: {
            // Both bytes differ from the acknowledgement.
            const char bytes[2] = {char(proto::kFactoryResetAck[0] ^ 0xFF),
                                   char(proto::kFactoryResetAck[1] ^ 0xFF)};
            return replyOf(proto::CmdFactoryReset, QByteArray(bytes, 2));
        }
        case ResetAnswer::Withhold:
            break;
    }
    return QByteArray();
}

// Reads every reply source under the lock, so one reply never mixes values from before and after a
// concurrent setter.
QByteArray WheelBase::reply(quint8 command) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (command) {
        case proto::CmdSettings: {
            QByteArray bytes = m_settings;
            // The kept copy's command byte is not echoed. Parameter byte 2 is report byte 4 once
            // replyOf shifts it by two.
            bytes[2] = char(m_replyCommandByte);  // byte 4 of the report
            return replyOf(command, bytes);
        }
        case proto::CmdGameEffects:
            return replyOf(command, m_gameEffects);
        case proto::CmdModes:
            return replyOf(command, m_modes);
        case proto::CmdVersion:
            // Reuses the updatable device's encoder, so both simulations lay out the version reply
            // identically.
            return UpdatableDevice::versionReply(m_capabilityMask, m_status, m_firmwareVersion,
                                                 m_voltage);
        default:
            return QByteArray();
    }
}

void WheelBase::setWheelPosition(quint16 position) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wheelPosition = position;
}

void WheelBase::setAxis(Axis axis, int value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clamped so the 12-bit packing in encodeState loses no bits; for example, -5 becomes 0.
    m_axes[size_t(axis)] = qBound(0, value, proto::kStateAxisMax);
}

void WheelBase::setButton(int button, bool pressed) {
    // Out-of-range buttons are ignored, which also keeps the shift below the width of quint64.
    if (button < 0 || button >= proto::kStateButtonCount)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 bit = quint64(1) << button;
    m_buttons = pressed ? (m_buttons | bit) : (m_buttons & ~bit);
}

void WheelBase::setButtons(quint64 buttons) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buttons = buttons;
}

QByteArray WheelBase::stateReport() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return stateReportLocked();
}

// The caller must already hold m_mutex. streamLoop calls this from inside its own lock, where
// stateReport would deadlock.
QByteArray WheelBase::stateReportLocked() const {
    return encodeState(m_wheelPosition, m_axes, m_buttons);
}

QByteArray WheelBase::encodeState(quint16 wheelPosition,
                                  const std::array<int, proto::kStateAxisCount>& axes,
                                  quint64 buttons) {
    QByteArray report(proto::kInputReportLength, '\0');
    report[0] = char(proto::kStateReportId);
    putU16(&report, proto::kStateWheelOffset, wheelPosition);
    // Axes go in pairs: three bytes hold the first axis' low byte, then its high nibble under
    // the second axis' low nibble, then the second axis' high byte.
    for (int pair = 0; pair < proto::kStateAxisCount / 2; ++pair) {
        // The 0x0FFF masks keep each axis to 12 bits. Example: first 0x123 and second 0xABC give
        // the bytes 0x23, 0xC1 and 0xAB.
        const int first = axes[size_t(2 * pair)] & 0x0FFF;
        const int second = axes[size_t(2 * pair + 1)] & 0x0FFF;
        const int at = proto::kStateAxesOffset + 3 * pair;
        report[at] = char(first & 0xFF);
        report[at + 1] = char((first >> 8) | ((second & 0x0F) << 4));
        report[at + 2] = char(second >> 4);
    }
    // Buttons are packed most significant bit first: button 0 is 0x80 of the first button byte,
    // and button 9 is 0x40 of the second.
    for (int button = 0; button < proto::kStateButtonCount; ++button) {
        if (buttons & (quint64(1) << button)) {
            const int at = proto::kStateButtonsOffset + button / 8;
            report[at] = char(quint8(report[at]) | (0x80 >> (button % 8)));
        }
    }
    return report;
}

void WheelBase::setStateRate(int reportsPerSecond) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Negative rates count as 0. Bumping the generation makes a waiting stream loop drop its
        // pending deadline.
        m_stateRate = qMax(0, reportsPerSecond);
        ++m_rateGeneration;
        // The thread is created once and then lives until destruction, idling on the condition
        // variable while the rate is 0. It blocks on m_mutex until this scope releases it.
        if (m_stateRate > 0 && !m_stream.joinable())
            m_stream = std::thread([this] { streamLoop(); });
    }
    // Notifying after unlocking is enough, because the wait predicate checks the generation, so
    // the wake cannot be lost.
    m_streamWake.notify_all();
}

int WheelBase::sendStateReport() {
    return sendInput(stateReport());
}

void WheelBase::streamLoop() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    Clock::time_point next = Clock::now();
    while (!m_stopping) {
        if (m_stateRate <= 0) {
            // A zero rate parks the thread until setStateRate or the destructor notifies. The
            // schedule then restarts from now.
            m_streamWake.wait(lock);
            next = Clock::now();
            continue;
        }
        // The period is 1e9 / rate nanoseconds: at 50 reports per second, next advances by 20 ms.
        next += std::chrono::nanoseconds(1000000000LL / m_stateRate);
        // After a stall (a loaded machine), go on at the rate instead of sending a burst.
        const Clock::time_point now = Clock::now();
        if (next < now)
            next = now;
        // The recorded generation lets the wait tell a rate change apart from a timeout or a
        // spurious wake-up.
        const int generation = m_rateGeneration;
        m_streamWake.wait_until(lock, next,
                                [&] { return m_stopping || m_rateGeneration != generation; });
        if (m_stopping)
            break;
        if (m_rateGeneration != generation) {
            // After a rate change the schedule restarts from the moment of the change, so the
            // first report at the new rate comes one new period later.
            next = Clock::now();
            continue;
        }
        // The report is built under the lock, then the lock is dropped for sendInput so setters
        // and featureReport are not blocked during delivery.
        const QByteArray report = stateReportLocked();
        lock.unlock();
        sendInput(report);
        lock.lock();
    }
}

void WheelBase::featureReport(const QByteArray& report) {
    if (byteAt(report, 0) != proto::kCommandReportId)
        return;
    // Bytes from report byte 2 on, sized to kParameterBytes, so a short report leaves the trailing
    // parameters zero.
    const QByteArray parameterBytes = parameters(report.mid(2));
    switch (byteAt(report, 1)) {
        case proto::CmdSettings: {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Parameter byte 2 is the one-shot command. It is counted if it is the centre command,
            // then cleared in the kept copy.
            const quint8 command = quint8(parameterBytes[2]);
            if (command == proto::kCentreCommand)
                ++m_centreRequests;
            m_settings = parameterBytes;
            m_settings[2] = '\0';
            break;
        }
        case proto::CmdGameEffects: {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gameEffects = parameterBytes;
            break;
        }
        case proto::CmdModes: {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_modes = parameterBytes;
            break;
        }
        case proto::CmdReadOrSave:
            // The save comes before the read, so that a read in the same report returns what was
            // stored.
            if (byteAt(report, 3) == proto::kSaveRequest) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_saveRequests;
                m_savedSettings = m_settings;
                m_savedGameEffects = m_gameEffects;
                m_savedModes = m_modes;
            }
            // The save block's lock is already released here, because answerReadRequest and reply
            // take the non-recursive m_mutex themselves.
            if (byteAt(report, 2) == proto::kReadRequest)
                answerReadRequest();
            break;
        case proto::CmdFactoryReset:
            factoryReset(report);
            break;
        default:
            break;
    }
}

void WheelBase::factoryReset(const QByteArray& report) {
    // Only the exact two confirmation bytes trigger a reset. Anything else is dropped without
    // being counted.
    if (byteAt(report, 2) != proto::kFactoryResetConfirm[0] ||
        byteAt(report, 3) != proto::kFactoryResetConfirm[1])
        return;
    ResetAnswer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_factoryResets;
        m_settings = defaultSettings();
        m_gameEffects = defaultGameEffects();
        m_modes = defaultModes();
        answer = m_resetAnswer;
    }
    // The answer was copied under the lock, and the reply is built and sent outside it.
    const QByteArray reply = resetReply(answer);
    if (!reply.isEmpty())
        sendInput(reply);
}

// The counter's lock is released before replying because reply takes m_mutex itself. The four
// replies go out in a fixed order, and each reflects the state at the moment it is built.
void WheelBase::answerReadRequest() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_readRequests;
    }
    for (quint8 command :
         {proto::CmdSettings, proto::CmdGameEffects, proto::CmdModes, proto::CmdVersion})
        sendInput(reply(command));
}

}  // namespace sim
