// The configurator's start-up as a user meets it: real processes sharing one instance key.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "hid/simulatedbus.h"
#include "processoutput.h"
#include <memory>

namespace {

const QString kHost = QStringLiteral(TORVAKE_BINARY_DIR "/tests/configurator_host");

}  // namespace

class TestConfiguratorProcess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartShowsNoticeAndRaisesFirst_data();
    void secondStartShowsNoticeAndRaisesFirst();
    void killedPrimaryDoesNotBlockNextStart();
    void startWithBaseReadsItAndEscapeEndsNormally();
    void baseWithoutAccessAtStartIsTold_data();
    void baseWithoutAccessAtStartIsTold();
    void heldReturnLivesOnASmallStack();

private:
    // Starts the host; with stackKiB above 0 its stack is limited to that many KiB.
    std::unique_ptr<QProcess> start(const QString& language, const QStringList& args = {},
                                    int stackKiB = 0);

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

void TestConfiguratorProcess::init() {
    // A private runtime folder: the instance key is shared with every other start on the
    // machine, so the test keeps its lock and socket to itself.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QFile::setPermissions(m_runtime->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestConfiguratorProcess::cleanup() {
    for (auto& process : m_started) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_started.clear();
    m_runtime.reset();
}

std::unique_ptr<QProcess> TestConfiguratorProcess::start(const QString& language,
                                                         const QStringList& args, int stackKiB) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_runtime->path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", language);
    env.insert("LANGUAGE", language);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (stackKiB > 0)
        process->start(
            "/bin/sh",
            QStringList{"-c", QString("ulimit -s %1 && exec \"$0\" \"$@\"").arg(stackKiB), kHost} +
                args);
    else
        process->start(kHost, args);
    return process;
}

void TestConfiguratorProcess::secondStartShowsNoticeAndRaisesFirst_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notice");
    QTest::newRow("English system") << "en_US.UTF-8"
                                    << "messagebox: Information|The same software is running.....";
    QTest::newRow("Chinese system")
        << "zh_CN.UTF-8" << QString::fromUtf8("messagebox: 信息|相同软件正在运行中......");
}

void TestConfiguratorProcess::secondStartShowsNoticeAndRaisesFirst() {
    QFETCH(QString, language);
    QFETCH(QString, notice);
    auto first = start(language, {"--minimize"});
    QByteArray firstOut;
    QVERIFY2(waitForLine(*first, "primary", &firstOut), firstOut.constData());

    auto second = start(language);
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString secondOut = QString::fromUtf8(second->readAllStandardOutput());
    QVERIFY2(secondOut.contains(notice), qPrintable(secondOut));
    QVERIFY(!secondOut.contains("primary"));

    QVERIFY2(waitForLine(*first, "message: raise_window_noop", &firstOut), firstOut.constData());
    QVERIFY2(waitForLine(*first, "window: active=1 minimized=0", &firstOut), firstOut.constData());
    QCOMPARE(first->state(), QProcess::Running);
    m_started.push_back(std::move(first));
    m_started.push_back(std::move(second));
}

void TestConfiguratorProcess::killedPrimaryDoesNotBlockNextStart() {
    auto first = start("en_US.UTF-8");
    QByteArray out;
    QVERIFY2(waitForLine(*first, "primary", &out), out.constData());
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(5000));

    auto next = start("en_US.UTF-8");
    QByteArray nextOut;
    QVERIFY2(waitForLine(*next, "primary", &nextOut), nextOut.constData());
    QVERIFY(!nextOut.contains("messagebox"));
    m_started.push_back(std::move(first));
    m_started.push_back(std::move(next));
}

void TestConfiguratorProcess::startWithBaseReadsItAndEscapeEndsNormally() {
    const QString record = m_runtime->filePath("reports.txt");
    auto process =
        start("en_US.UTF-8", {"--plug-base", "--record", record, "--escape-after", "300"});
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // One read request at start, padded to the base's 64-byte feature report.
    const auto reports = hid::SimulatedDevice::readRecordFile(record);
    QCOMPARE(reports.size(), 1);
    QByteArray expected(64, '\0');
    expected[0] = char(0x80);
    expected[1] = char(0x03);
    expected[2] = char(0x01);
    QCOMPARE(reports.first().bytes, expected);
    m_started.push_back(std::move(process));
}

void TestConfiguratorProcess::baseWithoutAccessAtStartIsTold_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("English system")
        << "en_US.UTF-8"
        << QStringList{"messagebox: Warning|The wheel base was found at ",
                       "It cannot be opened: Permission denied.",
                       "The access rule udev/70-torvake.rules is needed"};
    QTest::newRow("Chinese system")
        << "zh_CN.UTF-8"
        << QStringList{QString::fromUtf8("messagebox: 信息|在 "),
                       QString::fromUtf8("无法打开：没有访问权限。"),
                       QString::fromUtf8("需要安装访问规则 udev/70-torvake.rules")};
}

// The box does not hold up the start: the window runs behind it and ends as usual.
void TestConfiguratorProcess::baseWithoutAccessAtStartIsTold() {
    QFETCH(QString, language);
    QFETCH(QStringList, told);
    auto process = start(language, {"--plug-base", "--deny-opens", "--escape-after", "1000"});
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    const QString out = QString::fromUtf8(process->readAllStandardOutput());
    QVERIFY2(out.startsWith("primary\n"), qPrintable(out));
    QCOMPARE(out.count("messagebox:"), 1);
    for (const QString& text : told)
        QVERIFY2(out.contains(text), qPrintable(out));
    m_started.push_back(std::move(process));
}

// Return held in a parameter line edit for four seconds of 30 Hz repeats. The stack is limited
// to 192 KiB, about twice what the program needs; a flash nested in the previous one at every
// repeat took about 2 KiB more each time and overflowed it within three seconds.
void TestConfiguratorProcess::heldReturnLivesOnASmallStack() {
    const QString record = m_runtime->filePath("reports.txt");
    auto process =
        start("en_US.UTF-8", {"--plug-base", "--record", record, "--hold-return", "4"}, 192);
    QVERIFY(process->waitForFinished(120000));
    const QString out = QString::fromUtf8(process->readAllStandardOutput());
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);

    // Every repeat reached the edit and then the window, and none went in deeper than the first.
    const QRegularExpression held("held: repeats=120 delivered=120 reached=120 growth=(\\d+)");
    const QRegularExpressionMatch match = held.match(out);
    QVERIFY2(match.hasMatch(), qPrintable(out));
    QVERIFY2(match.captured(1).toLongLong() < 16 * 1024, qPrintable(out));

    // The typed value went out, once: the later repeats find the group already sent.
    const auto reports = hid::SimulatedDevice::readRecordFile(record);
    QList<QByteArray> sent;
    for (const auto& report : reports)
        sent << report.bytes.left(2).toHex();
    QCOMPARE(sent, (QList<QByteArray>{"8003", "8001", "8002"}));
    QCOMPARE(quint8(reports.at(1).bytes.at(7)), quint8(75));
    m_started.push_back(std::move(process));
}

QTEST_GUILESS_MAIN(TestConfiguratorProcess)
#include "tst_configurator_process.moc"
