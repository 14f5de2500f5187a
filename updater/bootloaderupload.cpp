/*
 * Drives the firmware upload to the wheel bootloader as a state machine that does no I/O itself:
 * each entry point updates flags and counters and returns a Step that lists the reports to send
 * and the UI changes to make. start arms the acceptance wait. The accepted answer sends the DSP
 * handshake and arms the DSP tick. DSP-ready answers then open windows of chunks until the end
 * marker goes out. The next DSP-ready answer sends the ARM handshake and arms the ARM tick, which
 * streams the rest of the image and declares completion. The three timer flags and m_finished are
 * what the window reads back after each call.
 */
#include "bootloaderupload.h"

#include "hid/wheelprotocol.h"

namespace {

// Matches only when both parameter bytes sit at positions 2 and 3; a report shorter than 4 bytes
// never matches, so callers fall through to their generic cases.
bool hasParameters(const QByteArray& report, const quint8 (&parameters)[2]) {
    return report.size() >= 4 && quint8(report[2]) == parameters[0] &&
           quint8(report[3]) == parameters[1];
}

}  // namespace

BootloaderUpload::BootloaderUpload() = default;

QByteArray BootloaderUpload::commandReport(quint8 command, const quint8 (&parameters)[2]) {
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = static_cast<char>(proto::kCommandReportId);
    report[1] = static_cast<char>(command);
    report[2] = static_cast<char>(parameters[0]);
    report[3] = static_cast<char>(parameters[1]);
    return report;
}

QByteArray BootloaderUpload::chunkReport(quint8 command, const QByteArray& image, int offset,
                                         int count) {
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = static_cast<char>(proto::kCommandReportId);
    report[1] = static_cast<char>(command);
    // The 2 + i bound stops the copy at the end of the report, so a count larger than its payload
    // is cut short. Source bytes outside the image leave zeros, which pads a short last chunk.
    for (int i = 0; i < count && 2 + i < report.size(); ++i) {
        const int source = offset + i;
        if (source >= 0 && source < image.size()) {
            report[2 + i] = image[source];
        }
    }
    return report;
}

QString BootloaderUpload::reportName(const QByteArray& report) {
    const quint8 command = report.size() >= 2 ? quint8(report[1]) : 0;
    if (command == proto::kCmdBootloader) {
        if (hasParameters(report, proto::kBootEnterUpgrade)) {
            return QStringLiteral("enter upgrade");
        }
        if (hasParameters(report, proto::kBootDspHandshake)) {
            return QStringLiteral("DSP handshake");
        }
        if (hasParameters(report, proto::kBootDspEnd)) {
            return QStringLiteral("DSP end marker");
        }
    } else if (command == proto::kCmdDspChunk) {
        return QStringLiteral("DSP chunk");
    } else if (command == proto::kCmdArmChunk) {
        return QStringLiteral("ARM chunk");
    } else if (command == proto::kCmdArmBootloader) {
        if (hasParameters(report, proto::kBootArmHandshake)) {
            return QStringLiteral("ARM handshake");
        }
        if (hasParameters(report, proto::kBootArmEnd)) {
            return QStringLiteral("ARM end marker");
        }
    }
    // Unknown commands, and known bootloader commands with unknown parameters, are named by their
    // command byte as two hex digits: command 5 gives "report 0x05".
    return QStringLiteral("report 0x%1").arg(command, 2, 16, QLatin1Char('0'));
}

BootloaderUpload::Step BootloaderUpload::start(const FirmwareImage& firmware) {
    Step step;
    // A start after an error or completion, or with an invalid image, returns an empty Step and
    // changes no state.
    if (m_finished || !firmware.isValid()) {
        return step;
    }
    image = firmware.bytes();
    dspEnd = firmware.dspEnd();
    step.reports << commandReport(proto::kCmdBootloader, proto::kBootEnterUpgrade);
    // Only the delay timer runs now; delayTick counts its seconds until accept() clears this flag.
    m_delayTimer = true;
    step.disableToolButtons = true;
    return step;
}

BootloaderUpload::Step BootloaderUpload::fail(int error) {
    // Every path that opens a box stops the timers first: the box runs a nested event loop.
    m_delayTimer = false;
    m_dspTimer = false;
    m_armTimer = false;
    // start, answer, delayTick, dspTick and armTick all check this flag first, so after it is set
    // they return empty Steps.
    m_finished = true;
    Step step;
    step.error = error;
    return step;
}

BootloaderUpload::Step BootloaderUpload::reportRefused(const QByteArray& report) {
    // Also after the last ARM chunk: the completion stands only on reports the driver took.
    const quint8 command = report.size() >= 2 ? quint8(report[1]) : 0;
    // The enter-upgrade report is tested first because it shares its command with the DSP
    // handshake and end marker, which map to error 2 instead; ARM reports and anything else get 5.
    if (command == proto::kCmdBootloader && hasParameters(report, proto::kBootEnterUpgrade)) {
        return fail(1);
    }
    if (command == proto::kCmdBootloader || command == proto::kCmdDspChunk) {
        return fail(2);
    }
    return fail(5);
}

BootloaderUpload::Step BootloaderUpload::delayTick() {
    if (m_finished || !m_delayTimer) {
        return Step();
    }
    // Pre-increment: ticks 1 to 9 return empty Steps and the 10th fails, about ten seconds after
    // start at one tick per second.
    if (++delayTicks == kAcceptanceTicks) {
        delayTicks = 0;
        return fail(1);
    }
    return Step();
}

BootloaderUpload::Step BootloaderUpload::answer(quint8 command, quint8 letter) {
    Step step;
    if (m_finished) {
        return step;
    }
    if (command == proto::kCmdBootloader) {
        if (letter == proto::kBootAcceptedLetter) {
            accept(&step);
        } else if (letter == proto::kBootDspReadyLetter) {
            dspReadyAnswer(&step);
        } else if (letter == proto::kBootArmReadyLetter) {
            // ARM-ready is taken with either command byte; both only set the flag that armTick
            // waits for.
            armReady = true;
        } else if (letter == proto::kBootEndAckLetter) {
            // Read only by dspTick's stall check, where it chooses between error 4 and error 2.
            endAcknowledged = true;
        }
    } else if (command == proto::kCmdArmBootloader && letter == proto::kBootArmReadyLetter) {
        armReady = true;
    }
    return step;
}

void BootloaderUpload::accept(Step* step) {
    // Only the wait after Start counts; a late or repeated acceptance changes nothing.
    if (!m_delayTimer) {
        return;
    }
    uploadAccepted = true;
    m_delayTimer = false;
    delayTicks = 0;
    // Keeps the DSP handshake to a single send per object.
    if (!dspHandshakeSent) {
        dspHandshakeSent = true;
        step->disableToolButtons = true;
        step->reports << commandReport(proto::kCmdBootloader, proto::kBootDspHandshake);
    }
    m_dspTimer = true;
}

void BootloaderUpload::dspReadyAnswer(Step* step) {
    // dspEndSent means the end marker is out, so this answer is the one after it, not the start of
    // a new chunk window. Clearing it keeps a repeated answer from sending the ARM handshake
    // again.
    if (dspEndSent) {
        // The DSP part is done: hand over to the ARM stage.
        m_dspTimer = false;
        dspEndSent = false;
        step->reports << commandReport(proto::kCmdArmBootloader, proto::kBootArmHandshake);
        m_armTimer = true;
    }
    dspReady = true;
}

BootloaderUpload::Step BootloaderUpload::dspTick() {
    Step step;
    // Ticks before acceptance neither send nor count towards the stall.
    if (m_finished || !m_dspTimer || !uploadAccepted) {
        return step;
    }
    // The count rises on each tick, including ticks spent waiting for dspReady, and resets only
    // when a chunk goes out. At 2 ms per tick, 2500 ticks is about five seconds. If the end marker
    // went out without an end acknowledgement, the error is 4; otherwise it is 2.
    if (++dspStallTicks == kStallTicks) {
        if (dspEndSent && !endAcknowledged) {
            dspEndSent = false;
            return fail(4);
        }
        uploadAccepted = false;
        dspStallTicks = 0;
        return fail(2);
    }
    if (!dspReady) {
        return step;
    }
    dspStallTicks = 0;
    // Example with a 16-byte header and chunkSize 8: chunk index 3 gives offset 16 + 24 = 40.
    const int offset = proto::kBootImageHeaderBytes + chunkSize * dspChunkIndex;
    // Once the index points at dspEnd, no chunk is built, so sending never runs past the DSP part.
    if (offset == dspEnd) {
        return step;
    }
    step.reports << chunkReport(proto::kCmdDspChunk, image, offset, chunkSize);
    step.progress = offset;
    // The end marker goes in the same Step right after the last chunk. With dspEnd 56, the chunk
    // at 48 is last because 48 + 8 = 56. Equality is reached because FirmwareImage requires the
    // DSP length to be a multiple of 8.
    if (offset + chunkSize == dspEnd) {
        step.reports << commandReport(proto::kCmdBootloader, proto::kBootDspEnd);
        dspEndSent = true;
        dspReady = false;
    }
    // After each window of proto::kBootChunksPerAnswer chunks, sending pauses until the next
    // DSP-ready answer; with 25 per window, chunks 0 to 24 go out and then the tick idles.
    if (++dspChunkIndex % proto::kBootChunksPerAnswer == 0) {
        dspReady = false;
    }
    return step;
}

BootloaderUpload::Step BootloaderUpload::armTick() {
    Step step;
    if (m_finished || !m_armTimer || !uploadAccepted) {
        return step;
    }
    // The count resets whenever a chunk is sent, so the error needs kStallTicks ticks in a row
    // without armReady.
    if (++armStallTicks == kStallTicks && !armReady) {
        uploadAccepted = false;
        return fail(5);
    }
    if (!armReady) {
        return step;
    }
    armStallTicks = 0;
    // ARM offsets start at dspEnd, the first byte after the DSP part, and step by chunkSize.
    const int offset = dspEnd + chunkSize * armChunkIndex;
    if (offset == image.size()) {
        return step;
    }
    step.reports << chunkReport(proto::kCmdArmChunk, image, offset, chunkSize);
    step.progress = offset;
    // Lands exactly on the image size because the ARM length is also a multiple of 8.
    if (offset + chunkSize == image.size()) {
        step.reports << commandReport(proto::kCmdArmBootloader, proto::kBootArmEnd);
        armReady = false;
        step.disableStart = true;
        // Completion is decided here, unless the driver refuses one of these two reports: no
        // answer is awaited after the last ARM chunk.
        m_delayTimer = false;
        m_dspTimer = false;
        m_armTimer = false;
        m_finished = true;
        step.complete = true;
        return step;
    }
    // Each full window waits for the next ARM-ready answer before more chunks go out.
    if (++armChunkIndex % proto::kBootChunksPerAnswer == 0) {
        armReady = false;
    }
    return step;
}
