// The updater programs as a user meets them: their own start-up (updater_host runs updaterMain)
// in child processes with the simulated device, a local FTP server, and the configurator
// sharing the instance key. Each child runs from its own folder (a copy of the host), so its
// download folder file/ and its instance lock are its own.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <memory>
#include <vector>

#include "hid/simulatedbus.h"
#include "processoutput.h"
#include "programrun.h"
#include "updater_testsupport.h"

namespace {

using updatertest::readFile;

const QString kHost = QStringLiteral(TORVAKE_BINARY_DIR "/tests/updater_host");
const QString kConfiguratorHost = QStringLiteral(TORVAKE_BINARY_DIR "/tests/configurator_host");
const QString kUser = QStringLiteral("torvake");
const QString kPassword = QStringLiteral("Pr0c-pass-Zq9");

QByteArray makeImage(int dspLength, int armLength) {
    QByteArray bytes(16 + dspLength + armLength, '\0');
    qToBigEndian<quint32>(quint32(dspLength), bytes.data());
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 13 + i / 256) & 0xFF);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The commands of the recorded reports: "0c55aa", "0d<8 data bytes>", ... (from byte 1 on).
QStringList recordedCommands(const QString& recordFile) {
    QStringList commands;
    for (const auto& record : hid::SimulatedDevice::readRecordFile(recordFile)) {
        const QByteArray& bytes = record.bytes;
        const quint8 command = quint8(bytes.at(1));
        const bool chunk = command == 0x0D || command == 0x0E;
        commands << QString::fromLatin1(bytes.mid(1, chunk ? 9 : 3).toHex());
    }
    return commands;
}

// What the host sends from the read request on, when the upload of `image` runs through: the
// enter upgrade, the DSP handshake and chunks, the DSP end marker, the ARM handshake and chunks,
// the ARM end marker.
QStringList uploadCommands(const QByteArray& image, int dspLength) {
    QStringList commands{"030100", "0c55aa", "0c4453"};
    for (int offset = 16; offset < 16 + dspLength; offset += 8)
        commands << "0d" + QString::fromLatin1(image.mid(offset, 8).toHex());
    commands << "0c4445"
             << "0f4153";
    for (int offset = 16 + dspLength; offset < image.size(); offset += 8)
        commands << "0e" + QString::fromLatin1(image.mid(offset, 8).toHex());
    commands << "0f4145";
    return commands;
}

// Runs the base updater on a device of firmware 5000, Start pressed as soon as it is enabled,
// with these fault switches; the device's reports go to the run's record.txt. The program must
// end normally with 0.
void runUpload(ProgramRun& run, const QStringList& fault) {
    run.start(QStringList{"--product", "0x0522", "--firmware", "5000", "--auto-start", "--record",
                          run.file("record.txt")} +
              fault);
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.process.exitCode() == 0, (run.out + run.err).constData());
}

}  // namespace

class TestUpdaterProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeRoad_data();
    void wholeRoad();
    void uploadErrorsEndTheProgramWithZero();
    void refusedUploadReportEndsTheProgram_data();
    void refusedUploadReportEndsTheProgram();
    void completionNeedsNoAnswerAfterTheArmEndMarker_data();
    void completionNeedsNoAnswerAfterTheArmEndMarker();
    void refusedImageIsSaid_data();
    void refusedImageIsSaid();
    void imageThatDoesNotArriveIsSaid_data();
    void imageThatDoesNotArriveIsSaid();
    void singleInstanceAcrossPrograms_data();
    void singleInstanceAcrossPrograms();
    void passwordNeverInOutput_data();
    void passwordNeverInOutput();

private:
    QProcessEnvironment environment(bool serverUp = true) const;

    updatertest::FtpServer m_server;
    updatertest::FtpServer m_breaker;  // the same files, every transfer cut after 100 bytes
    QTemporaryDir m_serverRoot;
};

void TestUpdaterProcess::initTestCase() {
    QVERIFY(QFile::exists(kHost));
    QVERIFY(m_serverRoot.isValid());
    QString error;
    QVERIFY2(m_server.start(m_serverRoot.path(), kUser, kPassword, &error), qPrintable(error));
    QVERIFY2(m_breaker.start(m_serverRoot.path(), kUser, kPassword, &error, 0,
                             updatertest::SizeCommand::Answered, 100),
             qPrintable(error));
}

void TestUpdaterProcess::cleanupTestCase() {
    m_server.stop();
    m_breaker.stop();
}

QProcessEnvironment TestUpdaterProcess::environment(bool serverUp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TORVAKE_FTP_HOST", "127.0.0.1");
    env.insert("TORVAKE_FTP_PORT",
               QString::number(serverUp ? m_server.port() : updatertest::closedPort()));
    env.insert("TORVAKE_FTP_USER", kUser);
    env.insert("TORVAKE_FTP_PASSWORD", kPassword);
    env.insert("TORVAKE_FTP_TIMEOUT", "5");
    return env;
}

void TestUpdaterProcess::wholeRoad_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("message5");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("completion");
    QTest::newRow("base_updater at 5000, XTB0550 listing 5999")
        << "0x0522"
        << "en_US.UTF-8" << 5000 << "XTB0550"
        << "5999"
        << "messagebox: information| New firmware detected, please click the Start Download "
           "button|OK*"
        << "label=Version: Base:5000 NewFirmware:5999"
        << "messagebox: information|Update Complete!|Ok";
    QTest::newRow("base_updater on a Chinese system")
        << "0x0522"
        << "zh_CN.UTF-8" << 5000 << "XTB0550"
        << "5999" << QString::fromUtf8("messagebox: 信息|检测到新固件,请点击开始下载按钮|确 定")
        << QString::fromUtf8("label=版本信息: 基座:5000 新固件:5999")
        << QString::fromUtf8("messagebox: 信息|更新成功!|确定");
    QTest::newRow("wheel_updater at 1500, XTB0110 listing 1600")
        << "0x0524"
        << "en_US.UTF-8" << 1500 << "XTB0110"
        << "1600"
        << "messagebox: information| New firmware detected, please click the Start Download "
           "button|OK*"
        << "label=Version: Wheel:1500 NewFirmware:1600"
        << "messagebox: information|Update Complete!|Ok";
}

void TestUpdaterProcess::wholeRoad() {
    QFETCH(QString, product);
    QFETCH(QString, language);
    QFETCH(int, firmware);
    QFETCH(QString, model);
    QFETCH(QString, newest);
    QFETCH(QString, message5);
    QFETCH(QString, label);
    QFETCH(QString, completion);

    // 125 DSP chunks (five whole windows), 151 ARM chunks (the last window holds one).
    const int dspLength = 1000;
    const QByteArray image = makeImage(dspLength, 1208);
    writeFile(m_serverRoot.filePath(model + "/" + model + ".txt"), (newest + "\n").toUtf8());
    writeFile(m_serverRoot.filePath(model + "/" + newest + ".bin"), image);

    ProgramRun run(kHost, language, environment());
    run.start({"--product", product, "--firmware", QString::number(firmware), "--auto-start",
               "--list-files", "--parts", run.file("dsp.bin"), run.file("arm.bin"), "--record",
               run.file("record.txt")});
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);

    const QStringList lines = run.lines();
    const QString diagnostics = QString::fromUtf8(run.out + run.err);
    QVERIFY2(lines.contains("primary"), qPrintable(diagnostics));
    // Message 5 with the image in the model folder, then Start and Check enabled with the label.
    const int message = lines.indexOf(message5);
    QVERIFY2(message >= 0, qPrintable(diagnostics));
    QCOMPARE(lines.value(message + 1), QString("files: %1/%2.bin").arg(model, newest));
    const int start = lines.indexOf("start");
    QVERIFY2(start > message, qPrintable(diagnostics));
    const QString ready = lines.mid(0, start).filter("state: ").last();
    QVERIFY2(ready.startsWith("state: start=1 check=1 disc=0,0,255/cw") && ready.endsWith(label),
             qPrintable(ready));
    // Exactly one box after Start: the completion, which ends the process with 0.
    QCOMPARE(lines.filter("messagebox: ").last(), completion);
    QCOMPARE(lines.filter("messagebox: ").size(), 2);
    QCOMPARE(lines.last(), QString("end: 0 dsp=125 arm=151 dspend=1 armend=1 errors=0"));

    // Byte for byte, each part in its own transfer.
    QCOMPARE(readFile(run.file("dsp.bin")), image.mid(16, dspLength));
    QCOMPARE(readFile(run.file("arm.bin")), image.mid(16 + dspLength));
    QCOMPARE(recordedCommands(run.file("record.txt")), uploadCommands(image, dspLength));
    // The image was deleted once read.
    QVERIFY(!QFile::exists(run.file(QString("file/%1/%2.bin").arg(model, newest))));
}

void TestUpdaterProcess::uploadErrorsEndTheProgramWithZero() {
    // 100 DSP chunks and 100 ARM chunks.
    const QByteArray image = makeImage(800, 800);
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), image);
    writeFile(m_serverRoot.filePath("XTB0660/XTB0660.txt"), "6999\n");
    writeFile(m_serverRoot.filePath("XTB0660/6999.bin"), makeImage(808, 800));

    struct Case {
        const char* name;
        QStringList fault;
        QString language;
        QString box;
        QString end;
        int dspReports;  // DSP chunk reports the host sent: to the end of the stalled window
        int armReports;
    };
    const QString en = "en_US.UTF-8";
    const QString zh = "zh_CN.UTF-8";
    const std::vector<Case> cases = {
        {"never accepts",
         {"--never-accept"},
         en,
         "Warning|Error 1|&Yes",
         "end: 0 dsp=0 arm=0 dspend=0 armend=0",
         0,
         0},
        {"never accepts, Chinese",
         {"--never-accept"},
         zh,
         "信息|升级未成功，错误1|确 定",
         "end: 0 dsp=0 arm=0 dspend=0 armend=0",
         0,
         0},
        // The stall comes at a window's end: the host must wait for the answer, not send on.
        {"stalls after 25 DSP chunks",
         {"--stall-dsp", "25"},
         en,
         "Warning|Error 2|&Yes",
         "end: 0 dsp=25 arm=0 dspend=0 armend=0",
         25,
         0},
        {"stalls after 60 DSP chunks, Chinese",
         {"--stall-dsp", "60"},
         zh,
         "信息|升级未成功，错误2|确 定",
         "end: 0 dsp=60 arm=0 dspend=0 armend=0",
         75,
         0},
        // 101 DSP chunks (folder XTB0660): the DSP end marker waits for its answer in vain.
        {"never acknowledges the DSP end marker",
         {"--never-ack-end", "--firmware", "6000"},
         en,
         "Warning|Error 4|&Yes",
         "end: 0 dsp=101 arm=0 dspend=1 armend=0",
         101,
         0},
        {"never acknowledges the DSP end marker, Chinese",
         {"--never-ack-end", "--firmware", "6000"},
         zh,
         "信息|升级未成功，错误4|确 定",
         "end: 0 dsp=101 arm=0 dspend=1 armend=0",
         101,
         0},
        {"stalls after 50 ARM chunks",
         {"--stall-arm", "50"},
         en,
         "Warning|Error 5|&Yes",
         "end: 0 dsp=100 arm=50 dspend=1 armend=0",
         100,
         50},
        {"stalls after 30 ARM chunks, Chinese",
         {"--stall-arm", "30"},
         zh,
         "信息|升级未成功，错误5|确 定",
         "end: 0 dsp=100 arm=30 dspend=1 armend=0",
         100,
         50},
        // Unplugged in the middle: every later report fails and the DSP stage stalls.
        {"unplugged after 40 DSP chunks",
         {"--unplug-dsp", "40"},
         en,
         "Warning|Error 2|&Yes",
         "end: 0 dsp=40 arm=0 dspend=0 armend=0",
         40,
         0},
    };

    // The cases run side by side: each waits seconds for its stall or acceptance time-out.
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<ProgramRun>(kHost, c.language, environment()));
        ProgramRun& run = *runs.back();
        run.start(QStringList{"--product", "0x0522", "--firmware", "5000", "--auto-start",
                              "--record", run.file("record.txt")} +
                  c.fault);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ProgramRun& run = *runs[i];
        QVERIFY2(run.finish(), c.name);
        const QString diagnostics = QString(c.name) + "\n" + QString::fromUtf8(run.out + run.err);
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.process.exitCode() == 0, qPrintable(diagnostics));
        const QStringList boxes = run.lines().filter("messagebox: ");
        QVERIFY2(boxes.size() == 2, qPrintable(diagnostics));
        QVERIFY2(boxes.last() == "messagebox: " + c.box, qPrintable(diagnostics));
        QVERIFY2(run.lines().last().startsWith(c.end), qPrintable(diagnostics));

        int dspReports = 0;
        int armReports = 0;
        for (const QString& command : recordedCommands(run.file("record.txt"))) {
            dspReports += command.startsWith("0d") ? 1 : 0;
            armReports += command.startsWith("0e") ? 1 : 0;
        }
        QVERIFY2(dspReports == c.dspReports, qPrintable(diagnostics));
        QVERIFY2(armReports == c.armReports, qPrintable(diagnostics));
    }
}

void TestUpdaterProcess::refusedUploadReportEndsTheProgram_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refused");   // the debug line naming the report not taken
    QTest::addColumn<QStringList>("last");  // the last reports the device got, from byte 1
    QTest::addColumn<bool>("lastRefused");
    QTest::addColumn<QString>("end");
    // 100 DSP and 100 ARM chunks: the last ARM window begins with the 76th chunk.
    const QByteArray image = makeImage(800, 800);
    const auto armChunk = [&](int n) {
        return "0e" + QString::fromLatin1(image.mid(16 + 800 + 8 * (n - 1), 8).toHex());
    };
    const auto dspChunk = [&](int n) {
        return "0d" + QString::fromLatin1(image.mid(16 + 8 * (n - 1), 8).toHex());
    };
    QTest::newRow("refused from the first chunk of the last ARM window on: Error 5")
        << "en_US.UTF-8" << QStringList{"--refuse-arm", "76"} << "messagebox: Warning|Error 5|&Yes"
        << "upload report refused: \"ARM chunk\" send result 0"
        << QStringList{armChunk(75), armChunk(76)} << true
        << "end: 0 dsp=100 arm=75 dspend=1 armend=0 errors=0";
    QTest::newRow("refused from the first chunk of the last ARM window on, Chinese: 错误5")
        << "zh_CN.UTF-8" << QStringList{"--refuse-arm", "76"}
        << QString::fromUtf8("messagebox: 信息|升级未成功，错误5|确 定")
        << "upload report refused: \"ARM chunk\" send result 0"
        << QStringList{armChunk(75), armChunk(76)} << true
        << "end: 0 dsp=100 arm=75 dspend=1 armend=0 errors=0";
    // The 76th chunk still reaches the device; the next send finds it gone.
    QTest::newRow("unplugged at the first chunk of the last ARM window: Error 5")
        << "en_US.UTF-8" << QStringList{"--unplug-arm", "76"} << "messagebox: Warning|Error 5|&Yes"
        << "upload report refused: \"ARM chunk\" send result 0"
        << QStringList{armChunk(75), armChunk(76)} << false
        << "end: 0 dsp=100 arm=76 dspend=1 armend=0 errors=0";
    QTest::newRow("enter-upgrade report refused: Error 1")
        << "en_US.UTF-8" << QStringList{"--refuse-at-start"} << "messagebox: Warning|Error 1|&Yes"
        << "upload report refused: \"enter upgrade\" send result 0"
        << QStringList{"030100", "0c55aa"} << true
        << "end: 0 dsp=0 arm=0 dspend=0 armend=0 errors=0";
    QTest::newRow("31st DSP chunk refused, Chinese: 错误2")
        << "zh_CN.UTF-8" << QStringList{"--refuse-dsp", "31"}
        << QString::fromUtf8("messagebox: 信息|升级未成功，错误2|确 定")
        << "upload report refused: \"DSP chunk\" send result 0"
        << QStringList{dspChunk(30), dspChunk(31)} << true
        << "end: 0 dsp=30 arm=0 dspend=0 armend=0 errors=0";
}

void TestUpdaterProcess::refusedUploadReportEndsTheProgram() {
    QFETCH(QString, language);
    QFETCH(QStringList, fault);
    QFETCH(QString, box);
    QFETCH(QString, refused);
    QFETCH(QStringList, last);
    QFETCH(bool, lastRefused);
    QFETCH(QString, end);
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), makeImage(800, 800));

    ProgramRun run(kHost, language, environment());
    runUpload(run, fault);
    if (QTest::currentTestFailed())
        return;
    const QString diagnostics = QString::fromUtf8(run.out + run.err);

    // After Start the stage's error box alone, never the completion; then the program ends.
    const QStringList lines = run.lines();
    const QStringList boxes = lines.filter("messagebox: ");
    QVERIFY2(boxes.size() == 2, qPrintable(diagnostics));
    QCOMPARE(boxes.last(), box);
    QVERIFY2(lines.indexOf(box) > lines.indexOf("start"), qPrintable(diagnostics));
    QCOMPARE(lines.last(), end);
    const QStringList debug =
        QString::fromUtf8(run.err).split('\n').filter("upload report refused");
    QCOMPARE(debug, QStringList{refused});

    // Nothing was sent after the report the driver did not take.
    const auto records = hid::SimulatedDevice::readRecordFile(run.file("record.txt"));
    const QStringList commands = recordedCommands(run.file("record.txt"));
    QCOMPARE(commands.mid(commands.size() - last.size()), last);
    QCOMPARE(records.last().accepted, !lastRefused);
    for (int i = 0; i + 1 < records.size(); ++i)
        QVERIFY(records[i].accepted);
}

void TestUpdaterProcess::completionNeedsNoAnswerAfterTheArmEndMarker_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("dspLength");
    QTest::addColumn<int>("armLength");
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("completion");
    QTest::addColumn<QString>("answers");  // every answer of the device, in order
    QTest::addColumn<QString>("end");
    // The window answer after the 25th DSP chunk opens the ARM stage; the answer after the
    // 50th ARM chunk is the device's last: the ARM end marker goes unanswered.
    QTest::newRow("L = 200, ARM 400, the end markers never answered")
        << "en_US.UTF-8" << 200 << 400 << QStringList{"--never-ack-end"}
        << "messagebox: information|Update Complete!|Ok"
        << "answers: 0c59,0c44,0c44,0f41,0f41,0f41"
        << "end: 0 dsp=25 arm=50 dspend=1 armend=1 errors=0";
    QTest::newRow("L = 200, ARM 400, the end markers never answered, Chinese")
        << "zh_CN.UTF-8" << 200 << 400 << QStringList{"--never-ack-end"}
        << QString::fromUtf8("messagebox: 信息|更新成功!|确定")
        << "answers: 0c59,0c44,0c44,0f41,0f41,0f41"
        << "end: 0 dsp=25 arm=50 dspend=1 armend=1 errors=0";
    // The rest of the open window still goes out, then the end marker, into silence.
    QTest::newRow("L = 200, ARM 400, silent from the 30th ARM chunk")
        << "en_US.UTF-8" << 200 << 400 << QStringList{"--stall-arm", "30"}
        << "messagebox: information|Update Complete!|Ok"
        << "answers: 0c59,0c44,0c44,0c45,0c44,0f41,0f41"
        << "end: 0 dsp=25 arm=30 dspend=1 armend=0 errors=0";
    QTest::newRow("100 DSP and 100 ARM chunks, the end markers never answered")
        << "en_US.UTF-8" << 800 << 800 << QStringList{"--never-ack-end"}
        << "messagebox: information|Update Complete!|Ok"
        << "answers: 0c59,0c44,0c44,0c44,0c44,0c44,0f41,0f41,0f41,0f41,0f41"
        << "end: 0 dsp=100 arm=100 dspend=1 armend=1 errors=0";
}

void TestUpdaterProcess::completionNeedsNoAnswerAfterTheArmEndMarker() {
    QFETCH(QString, language);
    QFETCH(int, dspLength);
    QFETCH(int, armLength);
    QFETCH(QStringList, fault);
    QFETCH(QString, completion);
    QFETCH(QString, answers);
    QFETCH(QString, end);
    const QByteArray image = makeImage(dspLength, armLength);
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), image);

    ProgramRun run(kHost, language, environment());
    runUpload(run, fault);
    if (QTest::currentTestFailed())
        return;
    const QString diagnostics = QString::fromUtf8(run.out + run.err);

    // After Start one box only, the completion, and the process ends with 0 when it closes.
    const QStringList lines = run.lines();
    const QStringList boxes = lines.filter("messagebox: ");
    QVERIFY2(boxes.size() == 2, qPrintable(diagnostics));
    QCOMPARE(boxes.last(), completion);
    QVERIFY2(lines.indexOf(completion) > lines.indexOf("start"), qPrintable(diagnostics));
    QCOMPARE(lines.value(lines.size() - 2), answers);
    QCOMPARE(lines.last(), end);
    // The ARM end marker is the last report the device got.
    QCOMPARE(recordedCommands(run.file("record.txt")), uploadCommands(image, dspLength));
}

void TestUpdaterProcess::refusedImageIsSaid_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::newRow("English") << "en_US.UTF-8"
                             << "messagebox: information|Update failed|OK*"
                             << "label=Version: Base:5000 NewFirmware:5999";
    QTest::newRow("Chinese") << "zh_CN.UTF-8"
                             << QString::fromUtf8("messagebox: 信息|更新失败|确 定")
                             << QString::fromUtf8("label=版本信息: 基座:5000 新固件:5999");
}

void TestUpdaterProcess::refusedImageIsSaid() {
    QFETCH(QString, language);
    QFETCH(QString, box);
    QFETCH(QString, label);
    // The server's newest image says its DSP part runs past the end of the file.
    QByteArray image = makeImage(200, 400);
    qToBigEndian<quint32>(4000, image.data());
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), image);

    ProgramRun run(kHost, language, environment());
    run.start({"--product", "0x0522", "--firmware", "5000", "--list-files", "--record",
               run.file("record.txt")});
    QByteArray seen;
    // The check is over once the label shows both versions.
    QVERIFY2(waitForLine(run.process, label, &seen, ProgramRun::kTimeoutMs), seen.constData());
    run.process.kill();
    run.finish(5000);
    const QStringList lines = QString::fromUtf8(seen).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter("messagebox: "), QStringList{box});
    // Nothing is left in the download folder, and Start stays disabled while Check is enabled.
    QCOMPARE(lines.value(lines.indexOf(box) + 1), QString("files: "));
    const QString after = lines.filter(label).first();
    QVERIFY2(after.startsWith("state: start=0 check=1 disc=0,0,255/cw"), qPrintable(after));
    QVERIFY(updatertest::filesUnder(run.file("file")).isEmpty());
    // Nothing but the version query reached the device.
    QCOMPARE(recordedCommands(run.file("record.txt")), QStringList{"030100"});
}

void TestUpdaterProcess::imageThatDoesNotArriveIsSaid_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("breakingOff");  // served whole but broken off after 100 bytes
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    const QString english = "messagebox: information|Update failed|OK*";
    const QString chinese = QString::fromUtf8("messagebox: 信息|更新失败|确 定");
    const QString englishLabel = "label=Version: Base:5000 NewFirmware:5998";
    const QString chineseLabel = QString::fromUtf8("label=版本信息: 基座:5000 新固件:5998");
    QTest::newRow("image missing on the server, English")
        << "en_US.UTF-8" << false << english << englishLabel;
    QTest::newRow("image missing on the server, Chinese")
        << "zh_CN.UTF-8" << false << chinese << chineseLabel;
    QTest::newRow("image broken off mid-transfer, English")
        << "en_US.UTF-8" << true << english << englishLabel;
    QTest::newRow("image broken off mid-transfer, Chinese")
        << "zh_CN.UTF-8" << true << chinese << chineseLabel;
}

void TestUpdaterProcess::imageThatDoesNotArriveIsSaid() {
    QFETCH(QString, language);
    QFETCH(bool, breakingOff);
    QFETCH(QString, box);
    QFETCH(QString, label);
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5998\n");
    const QString image = m_serverRoot.filePath("XTB0550/5998.bin");
    QFile::remove(image);
    QProcessEnvironment env = environment();
    if (breakingOff) {
        writeFile(image, makeImage(200, 400));
        env.insert("TORVAKE_FTP_PORT", QString::number(m_breaker.port()));
    }

    ProgramRun run(kHost, language, env);
    run.start({"--product", "0x0522", "--firmware", "5000", "--list-files", "--record",
               run.file("record.txt")});
    QByteArray seen;
    // The check is over once the label shows both versions.
    QVERIFY2(waitForLine(run.process, label, &seen, ProgramRun::kTimeoutMs), seen.constData());
    run.process.kill();
    run.finish(5000);
    QFile::remove(image);
    const QStringList lines = QString::fromUtf8(seen).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter("messagebox: "), QStringList{box});
    // Nothing is left in the download folder, and Start stays disabled while Check is enabled.
    QCOMPARE(lines.value(lines.indexOf(box) + 1), QString("files: "));
    const QString after = lines.filter(label).first();
    QVERIFY2(after.startsWith("state: start=0 check=1 disc=0,0,255/cw"), qPrintable(after));
    QVERIFY(updatertest::filesUnder(run.file("file")).isEmpty());
    QCOMPARE(recordedCommands(run.file("record.txt")), QStringList{"030100"});
}

void TestUpdaterProcess::singleInstanceAcrossPrograms_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notice");
    QTest::newRow("English system")
        << "en_US.UTF-8"
        << "messagebox: Information|The same series software is running.....|OK";
    QTest::newRow("Chinese system")
        << "zh_CN.UTF-8"
        << QString::fromUtf8("messagebox: 信息|相同系列软件正在运行中......|确 定");
}

void TestUpdaterProcess::singleInstanceAcrossPrograms() {
    QFETCH(QString, language);
    QFETCH(QString, notice);
    QVERIFY(QFile::exists(kConfiguratorHost));
    ProgramRun configurator(kConfiguratorHost, language, environment());
    configurator.start({"--minimize"});
    QByteArray configuratorOut;
    QVERIFY2(waitForLine(configurator.process, "primary", &configuratorOut),
             configuratorOut.constData());

    ProgramRun updater(kHost, language, environment());
    updater.shareRuntimeWith(configurator);
    updater.start({"--product", "0x0524"});
    QVERIFY(updater.finish(20000));
    QCOMPARE(updater.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(updater.process.exitCode(), 0);
    const QStringList lines = updater.lines();
    QVERIFY2(lines.filter("messagebox: ") == QStringList{notice}, updater.out.constData());
    QVERIFY(!lines.contains("primary"));
    // The updater never got as far as its device.
    QVERIFY(lines.filter("state: ").isEmpty());

    QVERIFY2(waitForLine(configurator.process, "message: raise_window_noop", &configuratorOut),
             configuratorOut.constData());
    QCOMPARE(configurator.process.state(), QProcess::Running);
}

void TestUpdaterProcess::passwordNeverInOutput_data() {
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("expected");  // proves the streams were captured
    QTest::newRow("a full check with a download")
        << true << "New firmware detected, please click the Start Download button";
    QTest::newRow("a check against a server that is down") << false << "curl told us";
}

void TestUpdaterProcess::passwordNeverInOutput() {
    QFETCH(bool, serverUp);
    QFETCH(QString, expected);
    writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), makeImage(200, 400));

    QProcessEnvironment env = environment(serverUp);
    // Every debug category on, so that nothing is held back from the search.
    env.insert("QT_LOGGING_RULES", "*.debug=true");
    ProgramRun run(kHost, "en_US.UTF-8", env);
    // Settings from the file beside the program as well as from the environment.
    writeFile(
        run.file("updater.ini"),
        QString("[Server]\nHost=127.0.0.1\nUser=%1\nPassword=%2\n").arg(kUser, kPassword).toUtf8());
    run.start({"--product", "0x0522", "--firmware", "5000"});
    QByteArray seen;
    QVERIFY2(waitForLine(run.process, "messagebox: ", &seen), seen.constData());
    run.process.kill();
    run.finish(5000);
    const QByteArray all = seen + run.out + run.err;
    QVERIFY2(all.contains(expected.toUtf8()), all.constData());
    QVERIFY2(!all.contains(kPassword.toUtf8()), all.constData());
    QVERIFY(!all.contains(QUrl::toPercentEncoding(kPassword)));
}

QTEST_GUILESS_MAIN(TestUpdaterProcess)
#include "tst_updater_process.moc"
