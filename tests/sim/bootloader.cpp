/*
 * Simulates the device side of the firmware upload. handle() picks out the bootloader commands.
 * take() turns each report into a logged event and moves the state machine, and takeChunk() stores
 * chunk data and fires the window answers and the faults. All of this runs under the mutex.
 * Replies and the unplug and refuse callbacks are only gathered into an Actions record, and
 * handle() carries them out after the lock is released, so a callback may call back into the
 * bootloader without blocking. Every setter and getter takes the same mutex.
 */
#include "bootloader.h"

#include "hid/wheelprotocol.h"

#include <QFile>

namespace sim {

namespace {

// Bytes past the end of a short report read as 0, so a truncated report is judged by zeros instead
// of being rejected.
quint8 byteAt(const QByteArray& report, int index) {
    return index < report.size() ? quint8(report[index]) : 0;
}

// Bytes from `offset`, zero-padded to `count` when the report is shorter.
QByteArray bytesAt(const QByteArray& report, int offset, int count) {
    QByteArray bytes = report.mid(offset, count);
    // Pads with zeros to exactly count bytes, so every chunk adds kBootChunkBytes to the records.
    // For example, a 6-byte report with offset 2 and count 8 gives 4 bytes from mid() and 4 zeros.
    bytes.append(count - bytes.size(), '\0');
    return bytes;
}

bool parametersAre(const QByteArray& report, const quint8 (&parameters)[2]) {
    return byteAt(report, 2) == parameters[0] && byteAt(report, 3) == parameters[1];
}

int indexOf(Bootloader::Part part) {
    // Maps each part to its slot in the two-element arrays: DSP to 0 and ARM to 1.
    return part == Bootloader::Part::Dsp ? 0 : 1;
}

}  // namespace

// What handle() carries out once the lock is released.
struct Bootloader::Actions {
    // Reply reports in the order they were produced; handle() sends them in that order.
    QVector<QByteArray> answers;
    bool unplug = false;
    bool refuse = false;
};

Bootloader::Bootloader(std::function<void(const QByteArray&)> send, std::function<void()> unplug,
                       std::function<void()> refuse)
    : m_send(std::move(send)), m_unplug(std::move(unplug)), m_refuse(std::move(refuse)) {}

Bootloader::~Bootloader() = default;

QByteArray Bootloader::answerReport(quint8 command, quint8 letter) {
    QByteArray report(proto::kInputReportLength, '\0');
    report[0] = char(proto::kReplyReportId);
    report[1] = char(command);
    report[2] = char(letter);
    return report;
}

// The report ID and the command range decide whether the report belongs to the bootloader.
// Anything else returns false and is left to the device.
bool Bootloader::handle(const QByteArray& report) {
    const quint8 command = byteAt(report, 1);
    if (byteAt(report, 0) != proto::kCommandReportId || command < proto::kCmdBootloader ||
        command > proto::kCmdArmBootloader)
        return false;
    Actions actions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        take(report, &actions);
    }
    // Answers are sent before the refuse and unplug callbacks run, so the answer to the report
    // that triggered a fault still reaches the host.
    for (const QByteArray& answer : actions.answers) {
        if (m_send)
            m_send(answer);
    }
    if (actions.refuse && m_refuse)
        m_refuse();
    if (actions.unplug && m_unplug)
        m_unplug();
    return true;
}

void Bootloader::take(const QByteArray& report, Actions* actions) {
    const quint8 command = byteAt(report, 1);
    // The event is built before any state check, so every bootloader report is logged, even one
    // that does not fit.
    Event event;
    if (command == proto::kCmdDspChunk || command == proto::kCmdArmChunk) {
        event.kind = command == proto::kCmdDspChunk ? EventKind::DspChunk : EventKind::ArmChunk;
        event.data = bytesAt(report, 2, proto::kBootChunkBytes);
    } else {
        event.data = bytesAt(report, 2, 2);
        if (command == proto::kCmdBootloader && parametersAre(report, proto::kBootEnterUpgrade))
            event.kind = EventKind::EnterUpgrade;
        else if (command == proto::kCmdBootloader &&
                 parametersAre(report, proto::kBootDspHandshake))
            event.kind = EventKind::DspHandshake;
        else if (command == proto::kCmdBootloader && parametersAre(report, proto::kBootDspEnd))
            event.kind = EventKind::DspEnd;
        else if (command == proto::kCmdArmBootloader &&
                 parametersAre(report, proto::kBootArmHandshake))
            event.kind = EventKind::ArmHandshake;
        else if (command == proto::kCmdArmBootloader && parametersAre(report, proto::kBootArmEnd))
            event.kind = EventKind::ArmEnd;
        else
            event.kind = EventKind::Unknown;
    }

    // A stalled device logs the report as not taken but does not count it as a protocol error,
    // because it returns before the count.
    if (m_state == State::Stalled) {
        event.taken = false;
        m_events << event;
        return;
    }

    const int dsp = indexOf(Part::Dsp);
    const int arm = indexOf(Part::Arm);
    bool fits = false;
    switch (event.kind) {
        case EventKind::EnterUpgrade:
            // A finished upload may be followed by another one, as after a restart.
            fits = m_state == State::Idle || m_state == State::Done;
            // A refused enter-upgrade also returns early: it is logged as not taken, the state
            // stays as it was, and it is not a protocol error.
            if (fits && m_neverAccept) {
                event.taken = false;
                m_events << event;
                return;
            }
            if (fits) {
                m_state = State::Accepted;
                // Per-upload chunk counters restart, so window answers and fault counts begin
                // again. The received bytes are kept.
                m_partChunks[dsp] = m_partChunks[arm] = 0;
                ++m_acceptances;
                answerLocked(proto::kCmdBootloader, proto::kBootAcceptedLetter, actions);
            }
            break;
        case EventKind::DspHandshake:
            fits = m_state == State::Accepted;
            if (fits) {
                // With a stall at 0, the handshake is logged as taken but gets no answer.
                if (m_stallAfter[dsp] == 0) {
                    m_state = State::Stalled;
                } else {
                    m_state = State::DspTransfer;
                    answerLocked(proto::kCmdBootloader, proto::kBootDspReadyLetter, actions);
                    // A refusal from chunk 1 is armed once the handshake has been answered, so
                    // chunk 1 is the first report refused.
                    actions->refuse = m_refuseFrom[dsp] == 1;
                }
            }
            break;
        case EventKind::DspChunk:
            fits = m_state == State::DspTransfer;
            if (fits) {
                // Chunks are logged here and return early with taken left true; takeChunk()
                // decides whether they are answered.
                m_events << event;
                takeChunk(Part::Dsp, event.data, actions);
                return;
            }
            break;
        case EventKind::DspEnd:
            fits = m_state == State::DspTransfer;
            if (fits) {
                m_state = State::DspDone;
                ++m_endMarkers[dsp];
                // The acknowledgement, then "DSP done", which is what moves the host to the ARM
                // part.
                if (!m_neverAcknowledgeEnd) {
                    answerLocked(proto::kCmdBootloader, proto::kBootEndAckLetter, actions);
                    answerLocked(proto::kCmdBootloader, proto::kBootDspReadyLetter, actions);
                }
            }
            break;
        case EventKind::ArmHandshake:
            fits = m_state == State::DspDone;
            if (fits) {
                if (m_stallAfter[arm] == 0) {
                    m_state = State::Stalled;
                } else {
                    m_state = State::ArmTransfer;
                    // The ARM-ready answer uses the configurable command, unlike the DSP answers.
                    answerLocked(m_armAnswerCommand, proto::kBootArmReadyLetter, actions);
                    actions->refuse = m_refuseFrom[arm] == 1;
                }
            }
            break;
        case EventKind::ArmChunk:
            fits = m_state == State::ArmTransfer;
            if (fits) {
                m_events << event;
                takeChunk(Part::Arm, event.data, actions);
                return;
            }
            break;
        case EventKind::ArmEnd:
            fits = m_state == State::ArmTransfer;
            if (fits) {
                m_state = State::Done;
                ++m_endMarkers[arm];
                // The host reads the end acknowledgement only in a 0x0C reply.
                if (!m_neverAcknowledgeEnd)
                    answerLocked(proto::kCmdBootloader, proto::kBootEndAckLetter, actions);
            }
            break;
        // Unknown parameter bytes leave fits false, so they are logged as not taken and counted as
        // protocol errors.
        case EventKind::Unknown:
            break;
    }
    event.taken = fits;
    if (!fits)
        ++m_protocolErrors;
    m_events << event;
}

void Bootloader::takeChunk(Part part, const QByteArray& data, Actions* actions) {
    const int p = indexOf(part);
    // count is the 1-based number of this chunk within the present upload of its part.
    const int count = ++m_partChunks[p];
    m_received[p] += data;
    if (m_partFiles[p]) {
        m_partFiles[p]->write(data);
        m_partFiles[p]->flush();
    }
    // The stall check runs before the window check. With a stall after 30 chunks and 25 chunks per
    // answer, chunk 25 is answered, and chunk 30 is stored but never answered.
    if (m_stallAfter[p] >= 0 && count >= m_stallAfter[p]) {
        m_state = State::Stalled;
    } else if (count % proto::kBootChunksPerAnswer == 0) {
        if (part == Part::Dsp)
            answerLocked(proto::kCmdBootloader, proto::kBootDspReadyLetter, actions);
        else
            answerLocked(m_armAnswerCommand, proto::kBootArmReadyLetter, actions);
    }
    // The unplug still fires on a chunk that also stalled. handle() sends any answers before
    // calling m_unplug.
    if (m_unplugAfter[p] == count)
        actions->unplug = true;
    // The refusal is armed one chunk early. With refuseFrom 3 it is set after chunk 2, so chunk 3
    // is the first report refused. Chunk 1 is handled at the handshake.
    if (m_refuseFrom[p] > 1 && m_refuseFrom[p] - 1 == count)
        actions->refuse = true;
}

// Called only from take() and takeChunk() while the mutex is held. It records the answer now and
// leaves sending to handle().
void Bootloader::answerLocked(quint8 command, quint8 letter, Actions* actions) {
    m_answers << Answer{command, letter};
    actions->answers << answerReport(command, letter);
}

void Bootloader::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::Idle;
    // Records, fault switches and part files stay, so a stalled device becomes usable again and
    // armed faults fire again at the same counts.
    m_partChunks[0] = m_partChunks[1] = 0;
}

Bootloader::State Bootloader::state() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void Bootloader::setNeverAccept(bool never) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_neverAccept = never;
}

void Bootloader::setStallAfter(Part part, int chunks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any negative count becomes -1, which switches the stall off.
    m_stallAfter[indexOf(part)] = chunks < 0 ? -1 : chunks;
}

void Bootloader::setNeverAcknowledgeEnd(bool never) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_neverAcknowledgeEnd = never;
}

void Bootloader::setUnplugAfter(Part part, int chunks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugAfter[indexOf(part)] = chunks < 0 ? -1 : chunks;
}

void Bootloader::setRefuseFrom(Part part, int chunk) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Chunk numbers below 1 become -1, so 0 also switches the fault off.
    m_refuseFrom[indexOf(part)] = chunk < 1 ? -1 : chunk;
}

void Bootloader::setArmAnswerCommand(quint8 command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armAnswerCommand = command;
}

quint8 Bootloader::armAnswerCommand() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_armAnswerCommand;
}

QByteArray Bootloader::received(Part part) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received[indexOf(part)];
}

int Bootloader::chunkCount(Part part) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Derived from the stored bytes, so it counts every chunk since clearRecords() across uploads,
    // unlike m_partChunks.
    return m_received[indexOf(part)].size() / proto::kBootChunkBytes;
}

int Bootloader::endMarkers(Part part) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_endMarkers[indexOf(part)];
}

int Bootloader::acceptances() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acceptances;
}

QVector<Bootloader::Event> Bootloader::events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

QVector<Bootloader::Answer> Bootloader::answers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answers;
}

int Bootloader::protocolErrors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_protocolErrors;
}

// Leaves the state, the fault switches, the per-upload counters and the part files untouched.
void Bootloader::clearRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received[0].clear();
    m_received[1].clear();
    m_endMarkers[0] = m_endMarkers[1] = 0;
    m_acceptances = 0;
    m_protocolErrors = 0;
    m_events.clear();
    m_answers.clear();
}

bool Bootloader::setPartFiles(const QString& dspPath, const QString& armPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool ok = true;
    const QString paths[2] = {dspPath, armPath};
    for (int p = 0; p < 2; ++p) {
        // The previous file is dropped first, so a path that fails to open leaves that part
        // without a file.
        m_partFiles[p].reset();
        if (paths[p].isEmpty())
            continue;
        auto file = std::make_unique<QFile>(paths[p]);
        // Unbuffered, together with the flush in takeChunk(), puts each chunk on disk before the
        // next report arrives.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            // One failing file does not stop the other from being set.
            ok = false;
            continue;
        }
        m_partFiles[p] = std::move(file);
    }
    return ok;
}

}  // namespace sim
