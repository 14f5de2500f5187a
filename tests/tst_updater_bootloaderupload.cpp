#include <QtEndian>
#include <QtTest>

#include "bootloaderupload.h"
#include "hid/wheelprotocol.h"

namespace {

// DSP part of dspLength bytes and ARM part of armLength bytes, every byte telling its offset.
FirmwareImage makeImage(int dspLength, int armLength) {
    QByteArray bytes(16 + dspLength + armLength, '\0');
    for (int i = 16; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    qToBigEndian<quint32>(static_cast<quint32>(dspLength), bytes.data());
    qToBigEndian<quint32>(0x12345678u, bytes.data() + 8);
    const FirmwareImage image = FirmwareImage::fromBytes(bytes);
    Q_ASSERT(image.isValid());
    return image;
}

QByteArray marker(quint8 command, const quint8 (&parameters)[2]) {
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = char(0x80);
    report[1] = char(command);
    report[2] = char(parameters[0]);
    report[3] = char(parameters[1]);
    return report;
}

QByteArray chunk(quint8 command, const FirmwareImage& image, int offset) {
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = char(0x80);
    report[1] = char(command);
    for (int i = 0; i < 8; ++i) {
        report[2 + i] = image.bytes()[offset + i];
    }
    return report;
}

// Plays the window: records everything the machine asks for.
struct Window {
    BootloaderUpload upload;
    QList<QByteArray> sent;
    int progress = -1;
    int error = 0;
    bool complete = false;
    bool startDisabled = false;
    int toolButtonDisables = 0;
    // The driver refuses the report that would be sent as sent[refuseAt]; -1: none. As the
    // window does, the reports after it in its step are not sent.
    int refuseAt = -1;
    QByteArray refused;
    bool finishedByRefusal = false;

    // Returns true when the step asked for anything at all.
    bool apply(BootloaderUpload::Step step) {
        for (const QByteArray& report : step.reports) {
            if (sent.size() == refuseAt && refused.isEmpty()) {
                refused = report;
                const BootloaderUpload::Step failed = upload.reportRefused(report);
                finishedByRefusal = upload.finished();
                step.error = failed.error;
                step.complete = false;
                break;
            }
            sent << report;
        }
        if (step.progress >= 0) {
            progress = step.progress;
        }
        error = step.error ? step.error : error;
        complete = complete || step.complete;
        startDisabled = startDisabled || step.disableStart;
        toolButtonDisables += step.disableToolButtons ? 1 : 0;
        return !step.reports.isEmpty() || step.progress >= 0 || step.error || step.complete ||
               step.disableStart || step.disableToolButtons;
    }
    void dspTicks(int n) {
        for (int i = 0; i < n; ++i) {
            apply(upload.dspTick());
        }
    }
    void armTicks(int n) {
        for (int i = 0; i < n; ++i) {
            apply(upload.armTick());
        }
    }
    // Ticks the stage until an error appears; returns the number of ticks it took (or -1).
    int ticksUntilError(bool arm, int limit) {
        for (int i = 1; i <= limit; ++i) {
            apply(arm ? upload.armTick() : upload.dspTick());
            if (error) {
                return i;
            }
        }
        return -1;
    }
};

// Plays a device that takes every report and answers as the bootloader does, and ticks whichever
// timer of the window runs, until the upload is finished. 2 ms (or 1 s) a tick; no time passes.
void runAgainstAnsweringDevice(Window* w, const FirmwareImage& image) {
    w->apply(w->upload.start(image));
    int answered = 0;
    int dspChunks = 0;
    int armChunks = 0;
    for (int tick = 0; tick < 100000 && !w->upload.finished(); ++tick) {
        for (; answered < w->sent.size() && !w->upload.finished(); ++answered) {
            const QByteArray report = w->sent[answered];
            const quint8 command = quint8(report[1]);
            if (report == marker(0x0C, proto::kBootEnterUpgrade)) {
                w->apply(w->upload.answer(0x0C, proto::kBootAcceptedLetter));
            } else if (report == marker(0x0C, proto::kBootDspHandshake)) {
                w->apply(w->upload.answer(0x0C, proto::kBootDspReadyLetter));
            } else if (command == 0x0D && ++dspChunks % 25 == 0) {
                w->apply(w->upload.answer(0x0C, proto::kBootDspReadyLetter));
            } else if (report == marker(0x0C, proto::kBootDspEnd)) {
                w->apply(w->upload.answer(0x0C, proto::kBootEndAckLetter));
                w->apply(w->upload.answer(0x0C, proto::kBootDspReadyLetter));
            } else if (report == marker(0x0F, proto::kBootArmHandshake)) {
                w->apply(w->upload.answer(0x0F, proto::kBootArmReadyLetter));
            } else if (command == 0x0E && ++armChunks % 25 == 0) {
                w->apply(w->upload.answer(0x0F, proto::kBootArmReadyLetter));
            }
        }
        if (w->upload.delayTimerActive()) {
            w->apply(w->upload.delayTick());
        } else if (w->upload.dspTimerActive()) {
            w->apply(w->upload.dspTick());
        } else if (w->upload.armTimerActive()) {
            w->apply(w->upload.armTick());
        }
    }
}

enum class Stall {
    NoAcceptance,
    DspMidPart,
    DspEndUnanswered,
    DspEndAcknowledgedOnly,
    ArmHandshakeUnanswered,
    ArmMidPart,
};

}  // namespace

Q_DECLARE_METATYPE(Stall)

class TestBootloaderUpload : public QObject {
    Q_OBJECT
private slots:
    void wholeUploadOfDsp200AndArm400();
    void dspEndMarkerMidWindow();
    void stallErrors_data();
    void stallErrors();
    void nothingFollowsTheCompletion();
    void refusedReportEndsTheUploadWithItsStagesError_data();
    void refusedReportEndsTheUploadWithItsStagesError();
    void answersOutsideTheirPlaceAreDropped();
    void chunkReportCopiesOnlyImageBytes();
};

void TestBootloaderUpload::wholeUploadOfDsp200AndArm400() {
    const FirmwareImage image = makeImage(200, 400);
    QCOMPARE(image.size(), 616);
    Window w;
    QVERIFY(w.apply(w.upload.start(image)));
    QCOMPARE(w.sent, QList<QByteArray>{marker(0x0C, proto::kBootEnterUpgrade)});
    QCOMPARE(w.toolButtonDisables, 1);
    QVERIFY(w.upload.delayTimerActive());
    QVERIFY(!w.upload.dspTimerActive());

    // Acceptance: DSP handshake, the DSP timer runs; no chunk before the DSP-ready answer.
    w.sent.clear();
    w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter));
    QCOMPARE(w.sent, QList<QByteArray>{marker(0x0C, proto::kBootDspHandshake)});
    QVERIFY(!w.upload.delayTimerActive());
    QVERIFY(w.upload.dspTimerActive());
    w.sent.clear();
    w.dspTicks(5);
    QVERIFY(w.sent.isEmpty());

    // One window of 25 chunks: offsets 16 .. 208, then the end marker right after the 25th.
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    w.dspTicks(40);
    QCOMPARE(w.sent.size(), 26);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(w.sent[i], chunk(0x0D, image, 16 + 8 * i));
    }
    QCOMPARE(w.sent[25], marker(0x0C, proto::kBootDspEnd));
    QCOMPARE(w.progress, 208);

    // The DSP-ready answer after the end marker hands over to the ARM stage.
    w.sent.clear();
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    QCOMPARE(w.sent, QList<QByteArray>{marker(0x0F, proto::kBootArmHandshake)});
    QVERIFY(!w.upload.dspTimerActive());
    QVERIFY(w.upload.armTimerActive());
    w.sent.clear();
    w.armTicks(5);
    w.dspTicks(5);
    QVERIFY(w.sent.isEmpty());

    // ARM chunks 216 .. 408, a pause, then 416 .. 608 and the ARM end marker.
    w.apply(w.upload.answer(0x0F, proto::kBootArmReadyLetter));
    w.armTicks(40);
    QCOMPARE(w.sent.size(), 25);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(w.sent[i], chunk(0x0E, image, 216 + 8 * i));
    }
    QVERIFY(!w.complete);
    w.sent.clear();
    w.apply(w.upload.answer(0x0C, proto::kBootArmReadyLetter));
    w.armTicks(40);
    QCOMPARE(w.sent.size(), 26);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(w.sent[i], chunk(0x0E, image, 416 + 8 * i));
    }
    QCOMPARE(w.sent[25], marker(0x0F, proto::kBootArmEnd));

    QVERIFY(w.complete);
    QVERIFY(w.startDisabled);
    QCOMPARE(w.error, 0);
    QCOMPARE(w.progress, 608);  // of 616: the bar shows the offset of the last chunk sent
    QVERIFY(!w.upload.delayTimerActive());
    QVERIFY(!w.upload.dspTimerActive());
    QVERIFY(!w.upload.armTimerActive());
    QVERIFY(w.upload.finished());
}

void TestBootloaderUpload::dspEndMarkerMidWindow() {
    const FirmwareImage image = makeImage(48, 16);
    Window w;
    w.apply(w.upload.start(image));
    w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter));
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    w.sent.clear();
    w.dspTicks(6);
    QCOMPARE(w.sent.size(), 7);  // six chunks and the end marker after the sixth
    QCOMPARE(w.sent[5], chunk(0x0D, image, 56));
    QCOMPARE(w.sent[6], marker(0x0C, proto::kBootDspEnd));
    // The marker clears readiness at once: the next ticks send nothing.
    w.dspTicks(10);
    QCOMPARE(w.sent.size(), 7);
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    w.apply(w.upload.answer(0x0C, proto::kBootArmReadyLetter));
    w.armTicks(2);
    QVERIFY(w.complete);
    QCOMPARE(w.progress, 72);
}

void TestBootloaderUpload::stallErrors_data() {
    QTest::addColumn<Stall>("stall");
    QTest::addColumn<bool>("armStage");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("ticks");
    QTest::newRow("no acceptance within 10 seconds: error 1")
        << Stall::NoAcceptance << false << 1 << 10;
    QTest::newRow("device silent in the middle of the DSP part: error 2")
        << Stall::DspMidPart << false << 2 << 2500;
    QTest::newRow("nothing after the DSP end marker: error 4")
        << Stall::DspEndUnanswered << false << 4 << 2500;
    QTest::newRow("end acknowledged but no DSP-ready answer: error 2")
        << Stall::DspEndAcknowledgedOnly << false << 2 << 2500;
    QTest::newRow("ARM handshake never answered: error 5")
        << Stall::ArmHandshakeUnanswered << true << 5 << 2500;
    QTest::newRow("device silent in the middle of the ARM part: error 5")
        << Stall::ArmMidPart << true << 5 << 2500;
}

void TestBootloaderUpload::stallErrors() {
    QFETCH(Stall, stall);
    QFETCH(bool, armStage);
    QFETCH(int, error);
    QFETCH(int, ticks);
    // 400-byte parts: 50 chunks each, so a window ends before the part does.
    const FirmwareImage image = makeImage(400, 400);
    Window w;
    w.apply(w.upload.start(image));
    if (stall == Stall::NoAcceptance) {
        int seconds = 0;
        while (!w.error && seconds < 20) {
            w.apply(w.upload.delayTick());
            ++seconds;
        }
        QCOMPARE(w.error, error);
        QCOMPARE(seconds, ticks);
    } else {
        w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter));
        w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
        w.dspTicks(25);  // first window
        if (stall != Stall::DspMidPart) {
            w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
            w.dspTicks(25);  // second window, ends with the DSP end marker
            QCOMPARE(w.sent.last(), marker(0x0C, proto::kBootDspEnd));
        }
        if (stall == Stall::DspEndAcknowledgedOnly) {
            w.apply(w.upload.answer(0x0C, proto::kBootEndAckLetter));
        }
        if (armStage) {
            w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
            QCOMPARE(w.sent.last(), marker(0x0F, proto::kBootArmHandshake));
            if (stall == Stall::ArmMidPart) {
                w.apply(w.upload.answer(0x0F, proto::kBootArmReadyLetter));
                w.armTicks(25);
                QCOMPARE(w.sent.last(), chunk(0x0E, image, 416 + 8 * 24));
            }
        }
        QCOMPARE(w.error, 0);
        QCOMPARE(w.ticksUntilError(armStage, 5000), ticks);
        QCOMPARE(w.error, error);
    }
    QVERIFY(!w.complete);
    // Every error stops the timers before its box opens.
    QVERIFY(!w.upload.delayTimerActive());
    QVERIFY(!w.upload.dspTimerActive());
    QVERIFY(!w.upload.armTimerActive());
}

void TestBootloaderUpload::nothingFollowsTheCompletion() {
    const FirmwareImage image = makeImage(8, 8);
    Window w;
    w.apply(w.upload.start(image));
    w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter));
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    w.dspTicks(1);
    w.apply(w.upload.answer(0x0C, proto::kBootDspReadyLetter));
    w.apply(w.upload.answer(0x0C, proto::kBootArmReadyLetter));
    w.armTicks(1);
    QVERIFY(w.complete);
    // The completion box may stay open for a minute: no tick or answer may raise anything.
    for (int i = 0; i < 30000; ++i) {
        QVERIFY(!w.apply(w.upload.dspTick()));
        QVERIFY(!w.apply(w.upload.armTick()));
    }
    for (int i = 0; i < 60; ++i) {
        QVERIFY(!w.apply(w.upload.delayTick()));
    }
    for (quint8 letter : {proto::kBootAcceptedLetter, proto::kBootDspReadyLetter,
                          proto::kBootArmReadyLetter, proto::kBootEndAckLetter}) {
        QVERIFY(!w.apply(w.upload.answer(0x0C, letter)));
        QVERIFY(!w.apply(w.upload.answer(0x0F, letter)));
    }
    QCOMPARE(w.error, 0);
}

void TestBootloaderUpload::refusedReportEndsTheUploadWithItsStagesError_data() {
    QTest::addColumn<int>("refuseAt");  // index of the refused report in the order sent
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    // DSP 200 and ARM 400: 0 enter upgrade, 1 DSP handshake, 2..26 DSP chunks, 27 DSP end
    // marker, 28 ARM handshake, 29..78 ARM chunks in two windows, 79 ARM end marker.
    QTest::newRow("enter-upgrade report refused: error 1") << 0 << "enter upgrade" << 1;
    QTest::newRow("DSP handshake refused: error 2") << 1 << "DSP handshake" << 2;
    QTest::newRow("11th DSP chunk refused: error 2") << 12 << "DSP chunk" << 2;
    QTest::newRow("last DSP chunk refused, its end marker not sent: error 2")
        << 26 << "DSP chunk" << 2;
    QTest::newRow("DSP end marker refused: error 2") << 27 << "DSP end marker" << 2;
    QTest::newRow("ARM handshake refused: error 5") << 28 << "ARM handshake" << 5;
    QTest::newRow("first chunk of the last ARM window refused: error 5") << 54 << "ARM chunk" << 5;
    QTest::newRow("last ARM chunk refused, its end marker not sent: error 5")
        << 78 << "ARM chunk" << 5;
    QTest::newRow("ARM end marker refused: error 5, not the completion")
        << 79 << "ARM end marker" << 5;
}

void TestBootloaderUpload::refusedReportEndsTheUploadWithItsStagesError() {
    QFETCH(int, refuseAt);
    QFETCH(QString, name);
    QFETCH(int, error);
    const FirmwareImage image = makeImage(200, 400);
    Window whole;
    runAgainstAnsweringDevice(&whole, image);
    QVERIFY(whole.complete);
    QCOMPARE(whole.sent.size(), 80);

    Window w;
    w.refuseAt = refuseAt;
    runAgainstAnsweringDevice(&w, image);
    QCOMPARE(w.refused, whole.sent[refuseAt]);
    QCOMPARE(BootloaderUpload::reportName(w.refused), name);
    QCOMPARE(w.error, error);
    QVERIFY(!w.complete);
    // At once: no stall is waited out.
    QVERIFY(w.finishedByRefusal);
    // Nothing was repeated or sent on: every report before it, as in the whole upload.
    QCOMPARE(w.sent, whole.sent.mid(0, refuseAt));
    // Every error stops the timers before its box opens, and nothing follows it.
    QVERIFY(!w.upload.delayTimerActive());
    QVERIFY(!w.upload.dspTimerActive());
    QVERIFY(!w.upload.armTimerActive());
    for (int i = 0; i < 3000; ++i) {
        QVERIFY(!w.apply(w.upload.dspTick()));
        QVERIFY(!w.apply(w.upload.armTick()));
    }
    for (quint8 letter : {proto::kBootAcceptedLetter, proto::kBootDspReadyLetter,
                          proto::kBootArmReadyLetter, proto::kBootEndAckLetter}) {
        QVERIFY(!w.apply(w.upload.answer(0x0C, letter)));
        QVERIFY(!w.apply(w.upload.answer(0x0F, letter)));
    }
    QCOMPARE(w.error, error);
}

void TestBootloaderUpload::answersOutsideTheirPlaceAreDropped() {
    const FirmwareImage image = makeImage(200, 400);
    Window w;
    // An acceptance before Start counts for nothing: Start still waits for one.
    QVERIFY(!w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter)));
    w.apply(w.upload.start(image));
    // 0x0F carries only the ARM-ready letter; other commands carry nothing.
    QVERIFY(!w.apply(w.upload.answer(0x0F, proto::kBootAcceptedLetter)));
    QVERIFY(!w.apply(w.upload.answer(0x0A, proto::kBootAcceptedLetter)));
    QVERIFY(!w.apply(w.upload.answer(0x0C, 'x')));
    QVERIFY(w.upload.delayTimerActive());
    QVERIFY(!w.upload.dspTimerActive());
    // The acceptance is taken once; a second one sends no second handshake.
    QVERIFY(w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter)));
    QVERIFY(!w.apply(w.upload.answer(0x0C, proto::kBootAcceptedLetter)));
    QCOMPARE(w.sent.count(marker(0x0C, proto::kBootDspHandshake)), 1);
}

void TestBootloaderUpload::chunkReportCopiesOnlyImageBytes() {
    const QByteArray image = QByteArrayLiteral("0123456789");
    const QByteArray report = BootloaderUpload::chunkReport(0x0D, image, 6, 8);
    QCOMPARE(report.size(), proto::kCommandBytes);
    QCOMPARE(report.mid(0, 2), QByteArray("\x80\x0D", 2));
    QCOMPARE(report.mid(2, 4), QByteArray("6789"));
    QCOMPARE(report.mid(6), QByteArray(5, '\0'));
}

QTEST_APPLESS_MAIN(TestBootloaderUpload)
#include "tst_updater_bootloaderupload.moc"
