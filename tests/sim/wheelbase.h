#pragma once
// The simulated wheel base (0x0483:0x0522) on the simulated HID bus: keeps the settings the host
// sends, answers the read request with its four replies, stores its settings on the save
// request, carries out and acknowledges the factory reset, and streams state reports.
//
// Thread-safety: every public member may be called from any thread. The replies are pushed on
// the thread that sent the request (the host's setFeature); state reports come from the base's
// own thread.

#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"

#include <QByteArray>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {

class WheelBase final : public hid::SimulatedDevice {
public:
    enum class Axis { X, Y, Z, RX, RY, RZ };

    // Number of parameter bytes a command report carries and the base keeps (bytes 2..10).
    static constexpr int kParameterBytes = proto::kCommandBytes - 2;

    // Defaults: settings angle 900, command byte 0, total force 100, filter 20, spring 50,
    // damper 30, return speed 50, friction 10; game-effect gains 100 each; modes 0 and 0;
    // capability mask 0x01FF, status 0, firmware 5100, voltage 480; wheel centred (32767),
    // axes 0, buttons released; no state stream.
    WheelBase();
    ~WheelBase() override;

    // --- Kept settings: the parameter bytes 2..10 of command reports 0x01, 0x02 and 0x04 ---
    // Each is kParameterBytes long; a setter pads a shorter array with 0 and cuts a longer one.
    // Reply n carries the kept bytes of command n in its bytes 2..10 (bytes 11..19 are 0), so
    // the u16 mode indices of reply 0x04 are the command's bytes 2 and 4 with bytes 3 and 5 as
    // their (zero) high bytes.
    QByteArray settings() const;
    void setSettings(const QByteArray& parameters);
    QByteArray gameEffects() const;
    void setGameEffects(const QByteArray& parameters);
    QByteArray modes() const;
    void setModes(const QByteArray& parameters);

    // Byte 4 of command report 0x01 is a one-shot command, not a setting: the base does not
    // keep it, counts the centre commands (0x2D), and its reply 0x01 carries replyCommandByte
    // in byte 4 instead (0 unless a test sets another value).
    void setReplyCommandByte(quint8 value);
    int centreRequests() const;

    // --- Version reply (0x80 0x0A) ---
    void setCapabilityMask(quint16 mask);
    void setStatus(quint16 status);
    void setFirmwareVersion(quint16 version);
    void setVoltage(quint16 voltage);

    // Read requests received (report 0x80 0x03 with byte 2 = 1).
    int readRequests() const;

    // --- Save request (report 0x80 0x03 with byte 3 = proto::kSaveRequest) ---
    // Each one copies the kept settings, game effects and modes into the base's memory; the
    // copy is taken before a read request in the same report is answered.
    int saveRequests() const;
    // What the last save stored (kParameterBytes each); empty before the first save.
    QByteArray savedSettings() const;
    QByteArray savedGameEffects() const;
    QByteArray savedModes() const;

    // --- Factory reset (report 0x80 0x05 with proto::kFactoryResetConfirm in bytes 2..3) ---
    // Puts the kept settings, game effects and modes back to the defaults of the constructor
    // (the saved copy and the version-reply values are left alone) and then answers with the
    // reply 0x80 0x05 carrying proto::kFactoryResetAck in bytes 2..3. A report 0x05 with other
    // bytes changes nothing and is not answered.
    enum class ResetAnswer {
        Acknowledge,  // the proper acknowledgement (default)
        Withhold,     // reset, but send no reply at all
        Corrupt,      // reset, but reply 0x80 0x05 with bytes 2..3 that are not the acknowledgement
    };
    void setResetAnswer(ResetAnswer answer);
    // Factory resets carried out.
    int factoryResets() const;
    // The 20-byte reply 0x05 sent with `answer` (empty for Withhold).
    static QByteArray resetReply(ResetAnswer answer);
    // The defaults the base starts with and returns to on a factory reset (kParameterBytes each).
    static QByteArray defaultSettings();
    static QByteArray defaultGameEffects();
    static QByteArray defaultModes();

    // The 20-byte reply the base sends now for command 0x01, 0x02, 0x04 or 0x0A; empty for
    // any other command.
    QByteArray reply(quint8 command) const;

    // --- State report (identifier 0x01) ---
    void setWheelPosition(quint16 position);
    // 0..4095; values outside are clamped.
    void setAxis(Axis axis, int value);
    // Button 0..63.
    void setButton(int button, bool pressed);
    // Bit k = button k.
    void setButtons(quint64 buttons);
    // The 20-byte state report of the present state.
    QByteArray stateReport() const;
    static QByteArray encodeState(quint16 wheelPosition,
                                  const std::array<int, proto::kStateAxisCount>& axes,
                                  quint64 buttons);

    // State reports per second from the base's own thread; 0 (the default) stops the stream.
    // Reports go to the read handles open at the time and are lost while nothing reads.
    void setStateRate(int reportsPerSecond);
    // Sends one state report now; returns the number of read handles it reached.
    int sendStateReport();

protected:
    void featureReport(const QByteArray& report) override;

private:
    void answerReadRequest();
    void factoryReset(const QByteArray& report);
    void streamLoop();
    QByteArray stateReportLocked() const;

    mutable std::mutex m_mutex;  // guards everything below
    QByteArray m_settings;
    QByteArray m_gameEffects;
    QByteArray m_modes;
    quint8 m_replyCommandByte = 0;
    int m_centreRequests = 0;
    quint16 m_capabilityMask = 0x01FF;
    quint16 m_status = 0;
    quint16 m_firmwareVersion = 5100;
    quint16 m_voltage = 480;
    int m_readRequests = 0;
    int m_saveRequests = 0;
    QByteArray m_savedSettings;
    QByteArray m_savedGameEffects;
    QByteArray m_savedModes;
    ResetAnswer m_resetAnswer = ResetAnswer::Acknowledge;
    int m_factoryResets = 0;
    quint16 m_wheelPosition = proto::kWheelCentre;
    std::array<int, proto::kStateAxisCount> m_axes{};
    quint64 m_buttons = 0;

    int m_stateRate = 0;
    int m_rateGeneration = 0;
    bool m_stopping = false;
    std::condition_variable m_streamWake;
    std::thread m_stream;  // started by the first non-zero rate
};

}  // namespace sim
