#pragma once
// The device side of the firmware upload, usable by any simulated device (the steering wheel,
// the updatable wheel base). The owning device hands it every accepted feature report; the
// bootloader takes the reports of commands 0x0C..0x0F and answers with 20-byte reply reports
// through the device's sendInput().
//
// Protocol as the device speaks it (report = 0x80, command, parameters from byte 2):
//   0x0C 55 AA  enter upgrade    -> 0x0C 'Y'                       (idle -> waiting for DS)
//   0x0C 'D''S' DSP handshake    -> 0x0C 'D'                       (-> DSP transfer)
//   0x0D <8>    DSP chunk        -> after every 25th DSP chunk: 0x0C 'D'
//   0x0C 'D''E' DSP end marker   -> 0x0C 'E', then 0x0C 'D'         (-> waiting for AS)
//   0x0F 'A''S' ARM handshake    -> armAnswerCommand() 'A'         (-> ARM transfer)
//   0x0E <8>    ARM chunk        -> after every 25th ARM chunk: armAnswerCommand() 'A'
//   0x0F 'A''E' ARM end marker   -> 0x0C 'E'                       (-> done)
// The chunk counters count from each part's first chunk across windows, so a window answer
// comes after chunk 25, 50, 75, ... of the part. The protocol carries no offsets: chunks are
// stored in arrival order, and the device cannot know a part's length: when a part ends on a
// window boundary its last chunk still gets the window answer (the updater sends the DSP end
// marker in the same tick and takes that 'D' as "DSP done"). A report that does not fit the
// present state (a chunk before its handshake, an enter-upgrade during an upload, unknown
// parameter bytes) is ignored, not answered and counted in protocolErrors(); it is still logged
// in events().
//
// Threads: handle() runs on the thread that sent the report (the host's setFeature); every other
// member may be called from any thread. Answers and the unplug and refuse faults are carried out
// after the bootloader's own lock is released, so the device may unplug itself from them.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

class QFile;

namespace sim {

class Bootloader final {
public:
    enum class Part { Dsp, Arm };

    enum class State {
        Idle,         // application mode: only the enter-upgrade report is taken
        Accepted,     // enter upgrade answered, waiting for the DSP handshake
        DspTransfer,  // taking DSP chunks
        DspDone,      // DSP end marker answered, waiting for the ARM handshake
        ArmTransfer,  // taking ARM chunks
        Done,         // ARM end marker answered
        Stalled,      // a stall fault fired: nothing more is taken or answered until reset()
    };

    // What the bootloader received, in order.
    enum class EventKind {
        EnterUpgrade,
        DspHandshake,
        DspChunk,
        DspEnd,
        ArmHandshake,
        ArmChunk,
        ArmEnd,
        Unknown,  // command 0x0C or 0x0F with parameter bytes that are none of the above
    };
    struct Event {
        EventKind kind = EventKind::Unknown;
        bool taken = true;  // false: out of place (protocol error), ignored by a stalled device
                            // or by a never-accepting one
        QByteArray data;    // chunk data (8 bytes) or the two parameter bytes
    };

    // One answer as sent: the 20-byte reply report (byte 1 command, byte 2 letter).
    struct Answer {
        quint8 command = 0;
        quint8 letter = 0;
    };

    // send: pushes one 20-byte input report to the host (the device's sendInput).
    // unplug: unplugs the owning device (for the unplug fault); may be empty.
    // refuse: makes the owning device refuse every feature report from now on (for the refuse
    // fault); may be empty.
    Bootloader(std::function<void(const QByteArray&)> send, std::function<void()> unplug,
               std::function<void()> refuse);
    ~Bootloader();

    Bootloader(const Bootloader&) = delete;
    Bootloader& operator=(const Bootloader&) = delete;

    // Takes one feature report as the device received it (any length; byte 0 = 0x80).
    // Returns true when the report's command is one of the bootloader's (0x0C..0x0F), whether
    // or not it fitted the state; false for every other report (the device handles those).
    bool handle(const QByteArray& report);

    // Back to Idle (the device was unplugged or restarted). Keeps the records and the fault
    // switches.
    void reset();

    State state() const;

    // --- Fault switches (any thread; take effect at the next report) ---

    // The enter-upgrade report is never answered (and the bootloader stays Idle).
    void setNeverAccept(bool never);
    // Once `chunks` chunks of `part` have been taken, the bootloader goes silent: the chunk
    // that reaches the count is stored but gets no window answer, and everything after it is
    // ignored (state Stalled). chunks = 0 stalls at the part's handshake, which is then not
    // answered. -1 (default) switches the fault off for that part.
    void setStallAfter(Part part, int chunks);
    // End markers (DSP and ARM) are taken but not answered at all (neither 'E' nor the 'D' that
    // follows the DSP end marker).
    void setNeverAcknowledgeEnd(bool never);
    // Once `chunks` chunks of `part` have been taken (and answered as usual), the device unplugs
    // itself, on the host's thread inside the send of that chunk (that send still succeeds; the
    // next ones fail and reads end with Gone). chunks >= 1; 0 or -1 (default) switches it off.
    // Stays armed after it fired: a new upload after plugging in again unplugs at the same count.
    void setUnplugAfter(Part part, int chunks);
    // From the `chunk`-th chunk of `part` on, the device refuses every feature report (its
    // setFeature fails, as a driver's does for a device that stalls or is going), so that chunk
    // is the first report refused. The switch is thrown inside the send of the report before
    // that chunk (the previous chunk, or the part's handshake for chunk 1), once that report was
    // taken and answered as usual, and stays thrown until the device's
    // setRefuseFeatureReports(false). Refused reports never reach the bootloader. chunk >= 1;
    // 0 or -1 (default) switches it off.
    void setRefuseFrom(Part part, int chunk);
    // Command of the ARM-ready answers: 0x0F (default) or 0x0C; the host takes either.
    void setArmAnswerCommand(quint8 command);
    quint8 armAnswerCommand() const;

    // --- Records (thread-safe; kept across reset(), cleared by clearRecords()) ---

    // The chunk data taken for each part, 8 bytes per chunk in arrival order.
    QByteArray received(Part part) const;
    // Chunks taken for each part.
    int chunkCount(Part part) const;
    // End markers taken for each part (0 or 1 per upload).
    int endMarkers(Part part) const;
    // Enter-upgrade reports answered with the acceptance.
    int acceptances() const;
    QVector<Event> events() const;
    QVector<Answer> answers() const;
    // Reports of commands 0x0C..0x0F that did not fit the state.
    int protocolErrors() const;
    void clearRecords();

    // Also appends each taken chunk's 8 bytes to the file of its part, flushed at once, so a
    // process-level test can compare the files with the image. Files are truncated when set.
    // Empty paths stop writing. False when a file cannot be opened.
    bool setPartFiles(const QString& dspPath, const QString& armPath);

    // The 20-byte answer report: 0x80, command, letter, zeros.
    static QByteArray answerReport(quint8 command, quint8 letter);

private:
    struct Actions;
    void take(const QByteArray& report, Actions* actions);
    void takeChunk(Part part, const QByteArray& data, Actions* actions);
    void answerLocked(quint8 command, quint8 letter, Actions* actions);

    const std::function<void(const QByteArray&)> m_send;
    const std::function<void()> m_unplug;
    const std::function<void()> m_refuse;

    mutable std::mutex m_mutex;  // guards everything below
    State m_state = State::Idle;
    bool m_neverAccept = false;
    int m_stallAfter[2] = {-1, -1};
    bool m_neverAcknowledgeEnd = false;
    int m_unplugAfter[2] = {-1, -1};
    int m_refuseFrom[2] = {-1, -1};
    quint8 m_armAnswerCommand = 0x0F;
    int m_partChunks[2] = {0, 0};  // chunks of the present upload, for windows and faults

    QByteArray m_received[2];
    int m_endMarkers[2] = {0, 0};
    int m_acceptances = 0;
    int m_protocolErrors = 0;
    QVector<Event> m_events;
    QVector<Answer> m_answers;
    std::unique_ptr<QFile> m_partFiles[2];
};

}  // namespace sim
