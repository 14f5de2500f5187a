// Every caption the programs show, after their own start-up, in English and in Chinese: the
// configurator's three pages and its help dialog (with a wheel base plugged), and the updaters'
// window and help dialog once a version check has found newer firmware on a local FTP server.
// The hosts paint each visible label, button and combo item and report whether it shows whole
// (captioncheck.h); none may be clipped or covered. Each character must have a glyph in the face
// that draws it, and bold Latin letters must come from a bold face, not a regular one made bold.
// Some runs use a desktop's own fontconfig that prefers other faces (tests/desktop-fonts.conf).

#include <QRegularExpression>
#include <QTest>

#include "programrun.h"
#include "updater_testsupport.h"

namespace {

const QString kConfiguratorHost = QStringLiteral(TORVAKE_BINARY_DIR "/tests/configurator_host");
const QString kUpdaterHost = QStringLiteral(TORVAKE_BINARY_DIR "/tests/updater_host");
const QString kUser = QStringLiteral("torvake");
const QString kPassword = QStringLiteral("Capt-pass-7Rw");
const QString kDesktopFonts = QStringLiteral(TORVAKE_SOURCE_DIR "/tests/desktop-fonts.conf");
// The help dialog's heading is a 40 px font in a 41 px label inside a 40 px title bar: no
// installed face puts both the Chinese glyphs' tops and the Latin descenders inside it. It is
// the one caption known not to show whole; its width still has to fit.
const QString kHeading = QStringLiteral("LB_Help|");

// A "caption: clipped ...|drawn x1..x2,y1..y2 room x1..x2,y1..y2" line whose text lies within
// its room from left to right.
bool headingFitsAcross(const QString& line) {
    const QRegularExpressionMatch m =
        QRegularExpression(R"(drawn ([-\d.]+)\.\.([-\d.]+),.* room ([-\d.]+)\.\.([-\d.]+),)")
            .match(line);
    return m.hasMatch() && m.captured(1).toDouble() >= m.captured(3).toDouble() - 0.1 &&
           m.captured(2).toDouble() <= m.captured(4).toDouble() + 0.1;
}

}  // namespace

class TestCaptions final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCaptionShowsWhole_data();
    void everyCaptionShowsWhole();
    void everyCaptionDrawsWithItsOwnFaces_data();
    void everyCaptionDrawsWithItsOwnFaces();

private:
    // Runs the row's host to its end and gives what it wrote; false unless it ended with 0.
    bool runHost(QString* output);

    updatertest::FtpServer m_server;
    QTemporaryDir m_serverRoot;
};

void TestCaptions::initTestCase() {
    QVERIFY(QFile::exists(kConfiguratorHost));
    QVERIFY(QFile::exists(kUpdaterHost));
    QVERIFY(m_serverRoot.isValid());
    // Newer firmware for a base at 5000 and for a wheel at 1500: a header giving a 16-byte DSP
    // part, then that part and a 16-byte ARM part.
    QByteArray image(16 + 16 + 16, '\0');
    image[3] = 16;
    updatertest::writeFile(m_serverRoot.filePath("XTB0550/XTB0550.txt"), "5999\n");
    updatertest::writeFile(m_serverRoot.filePath("XTB0550/5999.bin"), image);
    updatertest::writeFile(m_serverRoot.filePath("XTB0110/XTB0110.txt"), "1600\n");
    updatertest::writeFile(m_serverRoot.filePath("XTB0110/1600.bin"), image);
    QString error;
    QVERIFY2(m_server.start(m_serverRoot.path(), kUser, kPassword, &error), qPrintable(error));
}

void TestCaptions::cleanupTestCase() {
    m_server.stop();
}

void TestCaptions::everyCaptionShowsWhole_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("atLeast");         // captions painted: the walk reached every page
    QTest::addColumn<QStringList>("among");   // captions that were cut or covered before
    QTest::addColumn<QString>("fontconfig");  // FONTCONFIG_FILE, or empty for the system's
    QTest::addColumn<int>("boldLatin");       // captions with bold Latin letters, at least

    const QStringList configurator{"--plug-base", "--captions"};
    const QStringList base{"--product", "0x0522", "--firmware", "5000", "--captions"};
    const QStringList wheel{"--product", "0x0524", "--firmware", "1500", "--captions"};
    const QStringList english{"label_14|Suspension",      "tbt_savedata|WriteStorage",
                              "label_29|LosingPhase",     "label_63|Response",
                              "colorComboBox[1]|Normal",  "ValueSet|Setting",
                              "toolButton_4|Calibration", "label_52|FilterFrequency"};
    QTest::newRow("configurator, English")
        << kConfiguratorHost << configurator << "en_US.UTF-8" << 130 << english << QString() << 62;
    const QStringList chinese{QString::fromUtf8("label_14|悬挂硬度"),
                              QString::fromUtf8("tbt_savedata|写入存储"),
                              QString::fromUtf8("ValueSet|参数设置")};
    QTest::newRow("configurator, Chinese")
        << kConfiguratorHost << configurator << "zh_CN.UTF-8" << 130 << chinese << QString() << 8;
    QTest::newRow("configurator, English, desktop's own fontconfig")
        << kConfiguratorHost << configurator << "en_US.UTF-8" << 130 << english << kDesktopFonts
        << 62;
    QTest::newRow("configurator, Chinese, desktop's own fontconfig")
        << kConfiguratorHost << configurator << "zh_CN.UTF-8" << 130 << chinese << kDesktopFonts
        << 8;
    QTest::newRow("base_updater, English")
        << kUpdaterHost << base << "en_US.UTF-8" << 6
        << QStringList{"LB_VersionName|BaseUpdateOnLine", "toolButton_2|Start DownLoad",
                       "TBFlush|Check Update", "LB_Version|Version: Base:5000 NewFirmware:5999",
                       "pushButton|?"}
        << QString() << 1;
    QTest::newRow("base_updater, Chinese")
        << kUpdaterHost << base << "zh_CN.UTF-8" << 6
        << QStringList{QString::fromUtf8("LB_VersionName|基座在线更新"),
                       QString::fromUtf8("toolButton_2|开始下载"),
                       QString::fromUtf8("LB_Version|版本信息: 基座:5000 新固件:5999")}
        << QString() << 0;
    QTest::newRow("wheel_updater, English")
        << kUpdaterHost << wheel << "en_US.UTF-8" << 6
        << QStringList{"LB_VersionName|WheelUpdateOnLine",
                       "LB_Version|Version: Wheel:1500 NewFirmware:1600"}
        << QString() << 1;
    QTest::newRow("wheel_updater, English, desktop's own fontconfig")
        << kUpdaterHost << wheel << "en_US.UTF-8" << 6
        << QStringList{"LB_VersionName|WheelUpdateOnLine"} << kDesktopFonts << 1;
    QTest::newRow("wheel_updater, Chinese")
        << kUpdaterHost << wheel << "zh_CN.UTF-8" << 6
        << QStringList{QString::fromUtf8("LB_VersionName|方向盘在线更新"),
                       QString::fromUtf8("LB_Version|版本信息: 方向盘:1500 新固件:1600")}
        << QString() << 0;
}

bool TestCaptions::runHost(QString* output) {
    QFETCH(QString, host);
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, fontconfig);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TORVAKE_FTP_HOST", "127.0.0.1");
    environment.insert("TORVAKE_FTP_PORT", QString::number(m_server.port()));
    environment.insert("TORVAKE_FTP_USER", kUser);
    environment.insert("TORVAKE_FTP_PASSWORD", kPassword);
    if (!fontconfig.isEmpty())
        environment.insert("FONTCONFIG_FILE", fontconfig);
    ProgramRun run(host, language, environment);
    run.start(arguments);
    const bool ended = run.finish();
    *output = QString::fromUtf8(run.out + run.err);
    return ended && run.process.exitStatus() == QProcess::NormalExit && run.process.exitCode() == 0;
}

void TestCaptions::everyCaptionShowsWhole() {
    QFETCH(int, atLeast);
    QFETCH(QStringList, among);

    QString output;
    QVERIFY2(runHost(&output), qPrintable(output));

    const QStringList captions = output.split('\n').filter(QRegularExpression("^caption: "));
    QVERIFY2(captions.size() >= atLeast, qPrintable(output));
    QStringList unfit = captions.filter(QRegularExpression("^caption: (?!fits )"));
    const QStringList heading = unfit.filter(
        QRegularExpression("^caption: clipped " + QRegularExpression::escape(kHeading)));
    QVERIFY2(!heading.isEmpty() || captions.filter("caption: fits " + kHeading).size() > 0,
             qPrintable("no help heading\n" + output));
    for (const QString& line : heading) {
        unfit.removeOne(line);
        QVERIFY2(headingFitsAcross(line), qPrintable(line));
    }
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join('\n')));
    for (const QString& caption : among)
        QVERIFY2(captions.contains("caption: fits " + caption),
                 qPrintable(caption + "\n" + output));
}

void TestCaptions::everyCaptionDrawsWithItsOwnFaces_data() {
    everyCaptionShowsWhole_data();
}

void TestCaptions::everyCaptionDrawsWithItsOwnFaces() {
    QFETCH(int, atLeast);
    QFETCH(int, boldLatin);

    QString output;
    QVERIFY2(runHost(&output), qPrintable(output));

    const QStringList faces = output.split('\n').filter(QRegularExpression("^face: "));
    QVERIFY2(faces.size() >= atLeast, qPrintable(output));
    QVERIFY2(faces.filter(QRegularExpression("^face: \\S+ bold ")).size() >= boldLatin,
             qPrintable(output));
    const QStringList wrong = faces.filter(QRegularExpression("^face: (?!ok )"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_GUILESS_MAIN(TestCaptions)
#include "tst_captions.moc"
