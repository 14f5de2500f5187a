// The configurator's language texts against the simulated wheel base: which texts each language
// gives, the lamp captions, the mode combos' refill (positions kept, nothing sent), the language
// key in the current profile, and Chinese glyphs on screen.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QRawFont>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#include "hid/wheelprotocol.h"
#include "scopedbus.h"
#include "ui_widget.h"
#include "wheelbase.h"
#include "widget.h"

using sim::WheelBase;

namespace {

// The language routine takes a QLocale::Language value as a plain int, so the two languages the
// tests care about are kept as ints to pass straight to it and to the data columns.
constexpr int kChinese = QLocale::Chinese;
constexpr int kEnglish = QLocale::English;

// The base's modes at start: suspension hard (2), response wild (1).
constexpr int kBaseSuspension = 2;
constexpr int kBaseResponse = 1;

// The profile sits beside the test executable under ini/data.ini. init deletes it before each
// window is built, so every test starts from the file the window itself creates.
QString profilePath() {
    return QCoreApplication::applicationDirPath() + "/ini/data.ini";
}

// Reads the LanguageS key of the Language group. The result is an empty string while the key is
// absent, which choiceWrittenIntoProfile relies on before any language is chosen.
QString profileLanguage() {
    QSettings profile(profilePath(), QSettings::IniFormat);
    return profile.value("Language/LanguageS").toString();
}

// Labels and buttons are the only kinds that give text. Any other widget yields an empty string,
// so a table row naming such a control compares against empty.
QString textOf(const QWidget* control) {
    if (auto label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return QString();
}

// Item texts are collected in index order, so the comparisons also check the order of the refilled
// entries, not only their set.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Counts the recorded feature reports whose second byte is the modes command. Records of one byte
// or less are skipped, so an empty or truncated report never counts.
int modeReportsSent(const WheelBase& base) {
    int count = 0;
    for (const auto& record : base.featureReports())
        if (record.bytes.size() > 1 && quint8(record.bytes[1]) == proto::CmdModes)
            ++count;
    return count;
}

// One table row: a readable row name, the control's objectName, and the expected text in Chinese
// and in English, both as UTF-8.
struct Expected {
    const char* row;
    const char* control;
    const char* chinese;
    const char* english;
};

// A few controls of every page and of every kind: labels, headings, action and tab buttons,
// status captions, the constants that do not depend on the language.
const Expected kTexts[] = {
    {"page 0 centre button", "toolButton_3", "对中", "Center"},
    {"page 0 angle caption", "label_17", "方向盘角度", "Angle"},
    {"page 0 machine heading", "labelJump_4", "机械设置", "MECHANICAL SETTING"},
    {"page 0 filter caption", "label_52", "滤波频率", "FilterFrequency"},
    {"page 0 wheel spring caption", "label", "机械回中", "WheelSpring"},
    {"page 0 suspension caption", "label_14", "悬挂硬度", "Suspension"},
    {"page 0 response caption", "label_63", "响应模式", "Response"},
    {"page 0 periodic force caption", "label_19", "游戏周期力", "PeriodForce"},
    {"page 0 read button", "tbt_readdata", "读取基座", "ReadBase"},
    {"page 0 hidden read-file button", "tBtn_ReadFile", "读取文件", "ReadFile"},
    {"page 0 settings tab", "ValueSet", "\n\n\n\n\n\n参数设置", "\n\n\n\n\n\nSetting"},
    {"page 0 total force range", "labelJump_3", "[-100~100]", "[-100~100]"},
    {"page 0 periodic force range", "labelGamesJump_2", "[0~200]", "[0~200]"},
    {"page 1 settings tab", "ValueSet_3", "\n\n\n\n\n\n参数设置", "\n\n\n\n\n\nSetting"},
    {"page 1 calibration tab", "toolButton_9", "\n\n\n\n\n\n外设校准", "\n\n\n\n\n\nCalibration"},
    {"page 1 state tab", "toolButton_10", "\n\n\n\n\n\n电机设置", "\n\n\n\n\n\nState"},
    {"page 2 calibration tab", "toolButton_7", "\n\n\n\n\n\n外设校准", "\n\n\n\n\n\nCalibration"},
    {"page 2 state tab", "toolButton_8", "\n\n\n\n\n\n电机设置", "\n\n\n\n\n\nState"},
    {"page 2 information heading", "labelJump_11", "软件信息", "SYSTEM MESSAGE"},
    {"page 2 software row", "lb_software", "软件版本号", "Software"},
    {"page 2 hidden language row", "label_46", "中英文切换", "Language"},
    {"page 2 status code 0", "label_12", "正常", "Normal"},
    {"page 2 status code 2", "label_24", "硬件错误", "TestCur"},
    {"page 2 status code 3", "label_26", "系统读取", "ROMErr"},
    {"page 2 status code 8", "label_31", "未找零点", "AssErr"},
    {"page 2 factory reset", "tbt_original_state", "恢复出厂", "FactoryReset"},
    {"page 2 voltage unit", "label_34", "V", "V"},
};

}  // namespace

// Each test runs on a fresh simulated base and a fresh window, while the scoped bus lives for the
// whole case. The tests call the window's language routine directly, or drive the language combo,
// and then inspect texts, combo items, the profile and the reports the base received.
class TestConfiguratorLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void lampCaptions_data();
    void lampCaptions();
    void everyLampCountsFromZero();
    void modeCombosRefilledWithoutSending_data();
    void modeCombosRefilledWithoutSending();
    void choiceWrittenIntoProfile_data();
    void choiceWrittenIntoProfile();
    void missingProfileIsNotCreated();
    void otherIndexSetsNoLanguageText();
    void activationRunsTheLanguageRoutine();
    void chineseShownWithCjkFont_data();
    void chineseShownWithCjkFont();

private:
    // Gives access to the generated form, so controls can be reached by their designer names.
    Ui::Widget* ui() const { return m_window->form(); }

    // Declared before the base and the window, so on destruction the bus outlives both.
    std::unique_ptr<sim::ScopedBus> m_bus;
    std::shared_ptr<WheelBase> m_base;
    std::unique_ptr<Widget> m_window;
};

// The bus is created before any test plugs a base. A system with no Simplified Chinese font fails
// the whole case here, because the glyph check at the end could not pass.
void TestConfiguratorLanguage::initTestCase() {
    m_bus = std::make_unique<sim::ScopedBus>();
    QVERIFY2(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty(),
             "no font for Chinese installed");
}

void TestConfiguratorLanguage::cleanupTestCase() {
    m_bus.reset();
}

// The window as main leaves it before choosing the language: built on a plugged base whose
// start-up replies (modes hard and wild) have been decoded.
void TestConfiguratorLanguage::init() {
    QFile::remove(profilePath());
    m_base = std::make_shared<WheelBase>();
    // With the five bytes 02 00 01 00 00, byte 0 sets the suspension to 2 and byte 2 sets the
    // response to 1. These are the kBaseSuspension and kBaseResponse values checked just below.
    m_base->setModes(QByteArray::fromHex("0200010000"));
    m_bus->bus().plug(m_base);
    // Gives the bus a moment to deliver the plug before the window starts talking to the base.
    QTest::qWait(20);
    m_window = std::make_unique<Widget>();
    // Waits until a modes reply has been decoded and no modes request is still outstanding. Only
    // then do the mode combos reflect the base.
    QVERIFY(QTest::qWaitFor([this] {
        return !m_window->replyFor(proto::CmdModes).isEmpty() &&
               !m_window->isReplyPending(proto::CmdModes);
    }));
    QCOMPARE(ui()->colorComboBox->currentIndex(), kBaseSuspension);
    QCOMPARE(ui()->colorComboBox_2->currentIndex(), kBaseResponse);
    // The language combo starts at index 0, before any language is chosen.
    QCOMPARE(ui()->comboBox->currentIndex(), 0);
    QVERIFY(QFile::exists(profilePath()));
    // The start-up traffic is cleared, so modeReportsSent counts only what a test itself causes.
    m_base->clearFeatureReports();
}

// The window goes first, then the base is unplugged. The short wait lets the unplug settle before
// the next init plugs a new base.
void TestConfiguratorLanguage::cleanup() {
    m_window.reset();
    m_bus->bus().unplug(m_base);
    m_base.reset();
    QTest::qWait(20);
}

// Each table entry yields a Chinese row and an English row. The four extra rows check that any
// language other than Chinese falls back to English, including AnyLanguage and the C locale.
void TestConfiguratorLanguage::texts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    for (const Expected& e : kTexts) {
        const QString chinese = QString::fromUtf8(e.chinese);
        const QString english = QString::fromUtf8(e.english);
        QTest::addRow("%s in Chinese", e.row) << e.control << kChinese << chinese;
        QTest::addRow("%s in English", e.row) << e.control << kEnglish << english;
    }
    QTest::newRow("page 0 centre button in German is English")
        << "toolButton_3" << int(QLocale::German) << "Center";
    QTest::newRow("page 2 status code 0 in Japanese is English")
        << "label_12" << int(QLocale::Japanese) << "Normal";
    QTest::newRow("page 0 angle caption with no language named is English")
        << "label_17" << int(QLocale::AnyLanguage) << "Angle";
    // label_9 is not in kTexts; this row checks the firmware caption through the C-locale
    // fallback.
    QTest::newRow("page 2 firmware row in the C locale is English")
        << "label_9" << int(QLocale::C) << "Firmware";
}

void TestConfiguratorLanguage::texts() {
    QFETCH(QString, control);
    QFETCH(int, language);
    QFETCH(QString, text);
    auto widget = m_window->findChild<QWidget*>(control);
    QVERIFY(widget);
    m_window->Get_LacaelLanuage(language);
    // The routine moves the language combo to index 1 for Chinese and to index 2 for every other
    // language. For example, German gives 2.
    QCOMPARE(ui()->comboBox->currentIndex(), language == kChinese ? 1 : 2);
    QCOMPARE(textOf(widget), text);
}

void TestConfiguratorLanguage::lampCaptions_data() {
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("caption");
    // The lamp names are not contiguous: led_1 to led_8 are followed by led_57 to led_112. The
    // caption counts lamps from 0 across both runs, so led_57 is 8 and led_112 is 8 + 55 = 63.
    QTest::newRow("led_1 is the first lamp") << "led_1"
                                             << "0";
    QTest::newRow("led_6 is the sixth") << "led_6"
                                        << "5";
    QTest::newRow("led_7 is the seventh") << "led_7"
                                          << "6";
    QTest::newRow("led_8 is the eighth") << "led_8"
                                         << "7";
    QTest::newRow("led_57 follows led_8") << "led_57"
                                          << "8";
    QTest::newRow("led_103 is the 55th") << "led_103"
                                         << "54";
    QTest::newRow("led_104 is the 56th") << "led_104"
                                         << "55";
    QTest::newRow("led_112 is the last") << "led_112"
                                         << "63";
}

void TestConfiguratorLanguage::lampCaptions() {
    QFETCH(QString, lamp);
    QFETCH(QString, caption);
    m_window->Get_LacaelLanuage(kEnglish);
    auto label = m_window->findChild<QLabel*>(lamp);
    QVERIFY(label);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
}

// Checks all 64 lamps in the window's own order after a Chinese switch: each caption is its
// position and is centred, whatever the language.
void TestConfiguratorLanguage::everyLampCountsFromZero() {
    m_window->Get_LacaelLanuage(kChinese);
    const QList<QLabel*>& lamps = m_window->buttonLamps();
    QCOMPARE(lamps.size(), 64);
    for (int i = 0; i < lamps.size(); ++i) {
        QCOMPARE(lamps[i]->text(), QString::number(i));
        QCOMPARE(lamps[i]->alignment(), Qt::AlignCenter);
    }
}

void TestConfiguratorLanguage::modeCombosRefilledWithoutSending_data() {
    // The languages are applied in sequence, and the expected items are those of the last one
    // applied.
    QTest::addColumn<QList<int>>("languages");
    QTest::addColumn<QStringList>("suspensionItems");
    QTest::addColumn<QStringList>("responseItems");
    const QStringList chineseSuspension = {"偏软", "适中", "偏硬"};
    const QStringList chineseResponse = {"稳定", "狂野"};
    const QStringList englishSuspension = {"Soft", "Normal", "Hard"};
    const QStringList englishResponse = {"Stable", "Wild"};
    QTest::newRow("Chinese at start")
        << QList<int>{kChinese} << chineseSuspension << chineseResponse;
    QTest::newRow("English at start")
        << QList<int>{kEnglish} << englishSuspension << englishResponse;
    QTest::newRow("Chinese then English")
        << QList<int>{kChinese, kEnglish} << englishSuspension << englishResponse;
    QTest::newRow("English then Chinese")
        << QList<int>{kEnglish, kChinese} << chineseSuspension << chineseResponse;
}

void TestConfiguratorLanguage::modeCombosRefilledWithoutSending() {
    QFETCH(QList<int>, languages);
    QFETCH(QStringList, suspensionItems);
    QFETCH(QStringList, responseItems);
    for (int language : languages)
        m_window->Get_LacaelLanuage(language);

    QCOMPARE(itemsOf(ui()->colorComboBox), suspensionItems);
    QCOMPARE(itemsOf(ui()->colorComboBox_2), responseItems);
    // Refilling the combos keeps their positions: hard and wild stay selected by index even though
    // the item texts changed.
    QCOMPARE(ui()->colorComboBox->currentIndex(), kBaseSuspension);
    QCOMPARE(ui()->colorComboBox_2->currentIndex(), kBaseResponse);
    // The refill sends no modes report, and afterwards filter sending is enabled again, so user
    // changes still reach the base.
    QCOMPARE(modeReportsSent(*m_base), 0);
    QVERIFY(m_window->isFilterSendEnabled());

    // The next change of a mode combo goes out again, with the kept response mode.
    ui()->colorComboBox->setCurrentIndex(0);
    QCOMPARE(modeReportsSent(*m_base), 1);
    QCOMPARE(m_base->modes().left(3), QByteArray::fromHex("000001"));
}

void TestConfiguratorLanguage::choiceWrittenIntoProfile_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("value");
    QTest::newRow("Chinese writes 1") << kChinese << "1";
    QTest::newRow("English writes 2") << kEnglish << "2";
}

void TestConfiguratorLanguage::choiceWrittenIntoProfile() {
    QFETCH(int, language);
    QFETCH(QString, value);
    // The profile exists (init checked it), but it has no language key yet.
    QVERIFY(profileLanguage().isEmpty());
    m_window->Get_LacaelLanuage(language);
    QCOMPARE(profileLanguage(), value);
}

void TestConfiguratorLanguage::missingProfileIsNotCreated() {
    // QVERIFY around the removal also asserts that the file was there to remove.
    QVERIFY(QFile::remove(profilePath()));
    m_window->Get_LacaelLanuage(kChinese);
    QVERIFY(!QFile::exists(profilePath()));
    // The texts are set all the same.
    QCOMPARE(ui()->label_9->text(), QString("固件"));
    QCOMPARE(itemsOf(ui()->colorComboBox_2), QStringList({"稳定", "狂野"}));
    QVERIFY(m_window->isFilterSendEnabled());
}

// After a Chinese switch, selecting index 0 resets the lamp captions and the range constants that
// had been overwritten. The Chinese texts and combo items stay, "0" goes into the profile, and
// nothing is sent to the base.
void TestConfiguratorLanguage::otherIndexSetsNoLanguageText() {
    m_window->Get_LacaelLanuage(kChinese);
    m_window->buttonLamps().first()->setText("stale");
    ui()->labelJump_3->setText("stale");

    ui()->comboBox->setCurrentIndex(0);

    QCOMPARE(m_window->buttonLamps().first()->text(), QString("0"));
    QCOMPARE(ui()->labelJump_3->text(), QString("[-100~100]"));
    QCOMPARE(ui()->label_9->text(), QString("固件"));
    QCOMPARE(itemsOf(ui()->colorComboBox), QStringList({"偏软", "适中", "偏硬"}));
    QCOMPARE(ui()->colorComboBox->currentIndex(), kBaseSuspension);
    QCOMPARE(profileLanguage(), QString("0"));
    QCOMPARE(modeReportsSent(*m_base), 0);
}

// Starts from English, with the combo at index 2 and the firmware caption in English.
void TestConfiguratorLanguage::activationRunsTheLanguageRoutine() {
    m_window->Get_LacaelLanuage(kEnglish);
    QCOMPARE(ui()->label_9->text(), QString("Firmware"));
    // An activation without an index change: only the by-name activation slot can run it.
    emit ui()->comboBox->activated(1);
    // Emitting activated changes no selection, so the index stays 2. Even so, the routine for
    // index 1 runs: the texts switch to Chinese and the profile gets "1".
    QCOMPARE(ui()->comboBox->currentIndex(), 2);
    QCOMPARE(ui()->label_9->text(), QString("固件"));
    QCOMPARE(itemsOf(ui()->colorComboBox), QStringList({"偏软", "适中", "偏硬"}));
    QCOMPARE(profileLanguage(), QString("1"));
    QCOMPARE(modeReportsSent(*m_base), 0);
}

void TestConfiguratorLanguage::chineseShownWithCjkFont_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("Chinese") << kChinese << "zh";
    QTest::newRow("English") << kEnglish << "en";
}

// Saves each page as a picture to look at, and checks that the font the labels draw Chinese
// with has the glyphs (an empty box has as many pixels as a glyph).
void TestConfiguratorLanguage::chineseShownWithCjkFont() {
    QFETCH(int, language);
    QFETCH(QString, name);
    // The window must be shown and exposed, or grab would render nothing useful.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->Get_LacaelLanuage(language);

    // The pictures go under the build directory named by TORVAKE_BINARY_DIR, one per language and
    // page, for example zh_page0.png.
    const QString folder = QStringLiteral(TORVAKE_BINARY_DIR) + "/tests/language-screens";
    QVERIFY(QDir().mkpath(folder));
    for (int page = 0; page < ui()->stackedWidget->count(); ++page) {
        ui()->stackedWidget->setCurrentIndex(page);
        // Processing events after switching pages lets the new page lay out and paint before it is
        // grabbed.
        QCoreApplication::processEvents();
        const QString file = QString("%1/%2_page%3.png").arg(folder, name).arg(page);
        QVERIFY2(m_window->grab().save(file), qPrintable(file));
    }

    // These labels carry the angle caption, the firmware row and status code 8. The characters
    // checked are their Chinese texts joined together. The check runs for both languages, since it
    // concerns each label's font and not its current text.
    for (QLabel* label : {ui()->label_17, ui()->label_9, ui()->label_31}) {
        // Resolves the font each label would use for the Simplified Chinese writing system, and
        // then asks whether that font really holds each glyph.
        const QRawFont font = QRawFont::fromFont(label->font(), QFontDatabase::SimplifiedChinese);
        QVERIFY(font.isValid());
        for (QChar c : QString::fromUtf8("方向盘角度固件未找零点"))
            QVERIFY2(font.supportsCharacter(c), qPrintable(font.familyName()));
    }
}

// QTEST_MAIN supplies main and runs the private slots as test functions, with init and cleanup
// around each.
QTEST_MAIN(TestConfiguratorLanguage)
#include "tst_configurator_language.moc"
