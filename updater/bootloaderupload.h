#pragma once

#include "firmwareimage.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The bootloader upload as a state machine without I/O. The window feeds it Start, the ticks of
// its three timers (1000 ms acceptance wait, 2 ms DSP send, 2 ms ARM send) and the device's
// answers, and carries out the Step each call returns: send the reports in order, move the
// progress bar, change the buttons, show an error or the completion box. When the driver does
// not accept a report, the window sends none of that Step's later reports and shows the error
// of reportRefused() in place of the Step's error or completion. After every call the
// window starts or stops its timers to match delayTimerActive(), dspTimerActive() and
// armTimerActive(). A tick while its timer is inactive does nothing. GUI thread only.
//
// Flow: enter upgrade -> acceptance -> DSP handshake -> windows of 25 DSP chunks, each window
// opened by the DSP-ready answer -> DSP end marker right after the last DSP chunk -> DSP-ready
// answer -> ARM handshake -> windows of 25 ARM chunks opened by the ARM-ready answer -> ARM end
// marker right after the last ARM chunk -> completion (decided by the host alone, once every
// report was accepted by the driver).
class BootloaderUpload final {
public:
    struct Step {
        // Command reports to send in this order, each proto::kCommandBytes long (identifier
        // 0x80, command, parameters); the sender pads them to the feature-report length and
        // stops at the first one the driver does not accept. A device that takes the reports
        // and then falls silent is caught by the stall count.
        QList<QByteArray> reports;
        int progress = -1;  // new progress bar value (the offset of the chunk sent); -1: unchanged
        bool disableToolButtons = false;
        bool disableStart = false;
        int error = 0;          // 1, 2, 4 or 5: show that error box, then end the program
        bool complete = false;  // show the completion box, then end the process with code 0
    };

    static constexpr int kAcceptanceTicks = 10;  // delay ticks (seconds) before error 1
    static constexpr int kStallTicks = 2500;     // send ticks without progress before an error

    BootloaderUpload();

    // Start with a valid image (the caller has checked the image and set the progress range to
    // 0..image.size()): sends the enter-upgrade report and starts the acceptance wait.
    Step start(const FirmwareImage& image);
    // One second of waiting for the acceptance; the 10th ends in error 1.
    Step delayTick();
    // A reply report's command (byte 1) and answer letter (byte 2). Other commands are dropped.
    Step answer(quint8 command, quint8 letter);
    // One 2 ms tick of each stage.
    Step dspTick();
    Step armTick();
    // A report of the last Step was not accepted by the driver (send result other than 1). It
    // is not repeated: the upload ends with its stage's error, which replaces that Step's error
    // or completion: 1 for the enter-upgrade report, 2 for a report of the DSP stage (handshake,
    // chunk, end marker), 5 for one of the ARM stage.
    Step reportRefused(const QByteArray& report);

    bool delayTimerActive() const { return m_delayTimer; }
    bool dspTimerActive() const { return m_dspTimer; }
    bool armTimerActive() const { return m_armTimer; }
    // True once an error or the completion was returned; every later call does nothing.
    bool finished() const { return m_finished; }

    // Builds a 0x0C/0x0F-style report with two parameter bytes.
    static QByteArray commandReport(quint8 command, const quint8 (&parameters)[2]);
    // Builds a chunk report: command, then `count` image bytes from `offset` (only bytes that
    // lie inside the image are copied; the rest stay 0).
    static QByteArray chunkReport(quint8 command, const QByteArray& image, int offset, int count);
    // The name of an upload report for the debug output: "enter upgrade", "DSP chunk", ...
    static QString reportName(const QByteArray& report);

private:
    Step fail(int error);
    void accept(Step* step);
    void dspReadyAnswer(Step* step);

    QByteArray image;
    int dspEnd = 0;
    int chunkSize = 8;
    int dspChunkIndex = 0;
    int armChunkIndex = 0;
    bool uploadAccepted = false;
    bool dspReady = false;
    bool armReady = false;
    bool dspEndSent = false;
    bool endAcknowledged = false;
    bool dspHandshakeSent = false;
    int delayTicks = 0;
    int dspStallTicks = 0;
    int armStallTicks = 0;

    bool m_delayTimer = false;
    bool m_dspTimer = false;
    bool m_armTimer = false;
    bool m_finished = false;
};
