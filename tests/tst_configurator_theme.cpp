// The run-time look and edition texts that replace the form's at start: the sheets written to
// the form's objects, what they paint, and the locale-dependent texts.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "scopedbus.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// The full sheet the theme writes to each themed slider. The sheets test compares it as a whole
// string, so any change of spacing here or in the themed code fails every slider row. Its disabled
// rules paint #7e7e7e, which the disabled slider check counts.
const QString kSliderSheet = QStringLiteral(
    "QSlider::groove:horizontal{border: 1px solid  #4C4D50;  background: #4C4D50; height:2px;"
    "border-radius:1px;padding-left:-1px;  padding-right:-1px;}"
    "QSlider::sub-page:horizontal{background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    "   stop:0 #2EBDE7, stop:1 #2EBDE7);background: qlineargradient(x1: 0, y1: 0.2, x2: 1,"
    " y2: 1,  stop: 0 #2EBDE7, stop: 1 #2EBDE7);border: 1px solid #2EBDE7;height: 15px;"
    "  border-radius: 4px; }  QSlider::add-page:horizontal {  background: #4C4D50;"
    "  border: 0px solid #777;  height: 15px;  border-radius: 4px;  }"
    " QSlider::handle:horizontal   {  background: qradialgradient(spread:pad, cx:0.5, cy:0.5,"
    " radius:0.5, fx:0.5, fy:0.5,   stop:0.6 #4C4D50, stop:0.778409 rgba(76, 77, 80, 255));"
    " width: 11px;  margin-top: -4px;  margin-bottom: -4px;  border-radius: 5px;  }"
    "  QSlider::sub-page:horizontal:disabled {  background: #7e7e7e;  border-color: #7e7e7e;"
    " }   QSlider::add-page:horizontal:disabled {  background: #7e7e7e;"
    "  border-color: #7e7e7e;  }  QSlider::handle:horizontal:disabled {  background: #7e7e7e;"
    "  border: 1px solid #7e7e7e;  border-radius: 4px;  }  ");

// The single sheet shared by the four action buttons. Its hover background #2EBDE7 equals kAccent
// and its pressed background #2494b3 equals kAccentPressed, which the hover and press test relies
// on. The normal state has a fully transparent background, so an idle button shows no accent.
const QString kActionButtonSheet = QStringLiteral(
    "QToolButton{text-align : left; color: rgb(147, 159, 153);\tbackground-image: url(:/);"
    "min-height:20;  font-size : 16px ;font-weight: bold;border:1px   rgb(124,124,124);"
    "background-color: rgba(124,124,124, 0%);padding:1px 1px;border-style: solid;"
    "border-top-left-radius:1px;  border-top-right-radius:1px; border-radius:5px;"
    "padding:1px 1px;/*border-radius控制圆角大小*/  }  QToolButton:hover{ color: rgb(147, 159,"
    " 153);  min-height:20;  border:2px   rgb(124,124,124);background-color: #2EBDE7;"
    "padding:2px 4px;border-style:solid;  border-top-left-radius:2px;"
    "  border-top-right-radius:2px; border:1px;  border-radius:5px;padding:2px 4px;}"
    " QToolButton:pressed{ color: rgb(147, 159, 153);  min-height:20;  border:2px   rgb(124,"
    "124,124);background-color: #2494b3;padding:2px 4px;border-style:solid;"
    "  border-top-left-radius:2px;  border-top-right-radius:2px; border:1px;"
    "  border-radius:5px;padding:2px 4px; } ");

// One gradient per page, chosen by object-name selectors and written once to the stacked widget
// rather than to each page.
const QString kPageBackgrounds = QStringLiteral(
    "#page{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}"
    "#page_2{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}"
    "#page_3{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}");

const QString kHeadingSheet = QStringLiteral("font-size:22px;color:#2EBDE7;");

// The accent blue #2EBDE7 written out in decimal: 0x2E is 46, 0xBD is 189 and 0xE7 is 231. It is
// the colour of the slider sub-page and of the action buttons' hover background.
const QRgb kAccent = qRgb(46, 189, 231);
// The same colour as the :pressed background #2494b3 in kActionButtonSheet.
const QRgb kAccentPressed = qRgb(0x24, 0x94, 0xb3);
// Matches #202226, the colour the theme gives each page's strip frame.
const QRgb kStrip = qRgb(0x20, 0x22, 0x26);
// 227, 30, 24 is #e31e18, the red found in the form's own slider sheets. If no pixel of it is
// painted, the form's sheets have been replaced.
const QRgb kFormRed = qRgb(227, 30, 24);

// Builds the expected sheet of a tab button by putting the resource path in place of %1. For
// example, ":/setting.png" yields "...border-image: url(:/setting.png);...".
QString tabSheet(const char* picture) {
    return QStringLiteral("QToolButton{border-image: url(%1);color: #777b81;font-size : 12px ;}")
        .arg(QLatin1String(picture));
}

// Counts exact colour matches only. The 0xFFFFFF mask drops alpha, so only red, green and blue are
// compared. Antialiased edges with blended colours do not count, so callers check for "more than
// zero" rather than an exact total.
int countPixels(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
    return count;
}

}  // namespace

// Every test function gets a fresh bus, base device and window through init and cleanup, so themes
// and recorded reports never leak between rows.
class TestConfiguratorTheme : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sheets_data();
    void sheets();
    void hiddenSlidersKeepFormSheet_data();
    void hiddenSlidersKeepFormSheet();
    void localeTexts_data();
    void localeTexts();
    void saveAsButtonShowsIconBesideText();
    void factoryResetButtonStaysVisible();
    void slidersPaintAccentBlueAndGreyWhenDisabled();
    void actionButtonsPaintAccentOnHoverAndPress();
    void pagesPaintDarkGradientAndStrips_data();
    void pagesPaintDarkGradientAndStrips();

private:
    void applyTheme(int language);
    QImage grabShown(QWidget* widget);

    // The bus outlives the device and window. cleanup releases them in a fixed order rather than
    // relying on reverse declaration order.
    std::unique_ptr<sim::ScopedBus> m_bus;
    std::shared_ptr<hid::SimulatedDevice> m_base;
    std::unique_ptr<Widget> m_window;
};

// The bus exists and the base is plugged before the window is built, so the window starts with a
// base present. The 20 ms wait lets the plug be processed before construction.
void TestConfiguratorTheme::init() {
    m_bus = std::make_unique<sim::ScopedBus>();
    // A base that listens and never answers, so nothing but this routine touches the form.
    m_base = std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    m_bus->bus().plug(m_base);
    QTest::qWait(20);
    m_window = std::make_unique<Widget>();
}

// The window is destroyed while the base is still plugged. The wait lets the unplug be handled
// before the bus itself goes away.
void TestConfiguratorTheme::cleanup() {
    m_window.reset();
    m_bus->bus().unplug(m_base);
    m_base.reset();
    QTest::qWait(20);
    m_bus.reset();
}

// Shows the window and waits until it is exposed. It then empties the base's record of feature
// reports, so later checks see only reports sent during theming. Finally it runs the theme routine
// for a QLocale::Language value, which must return 0.
void TestConfiguratorTheme::applyTheme(int language) {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_base->clearFeatureReports();
    QCOMPARE(m_window->Slot_FilterVersionColtrol(language), 0);
}

// processEvents flushes pending polish and repaint after a sheet or state change. Converting to
// RGB32 makes pixel() return opaque values that countPixels can compare.
QImage TestConfiguratorTheme::grabShown(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each row names a widget by objectName and the exact sheet the theme must leave on it.
void TestConfiguratorTheme::sheets_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");

    QTest::newRow("settings tab of page 0 selected") << "ValueSet" << tabSheet(":/setting.png");
    QTest::newRow("calibration tab of page 0") << "toolButton_4" << tabSheet(":/show.png");
    QTest::newRow("state tab of page 0") << "toolButton_6" << tabSheet(":/message.png");
    QTest::newRow("settings tab of page_2") << "ValueSet_3" << tabSheet(":/setting1.png");
    QTest::newRow("calibration tab of page_2 selected")
        << "toolButton_9" << tabSheet(":/show1.png");
    QTest::newRow("state tab of page_2") << "toolButton_10" << tabSheet(":/message.png");
    QTest::newRow("settings tab of page_3") << "ValueSet_2" << tabSheet(":/setting1.png");
    QTest::newRow("calibration tab of page_3") << "toolButton_7" << tabSheet(":/show.png");
    QTest::newRow("state tab of page_3 selected") << "toolButton_8" << tabSheet(":/message1.png");

    // All four action buttons end with the same sheet, whatever their form sheet held.
    QTest::newRow("centre button") << "toolButton_3" << kActionButtonSheet;
    QTest::newRow("read button loses its picture") << "tbt_readdata" << kActionButtonSheet;
    QTest::newRow("save button loses its picture") << "tbt_savedata" << kActionButtonSheet;
    QTest::newRow("save-as button") << "toolButton_5" << kActionButtonSheet;

    // One row per themed slider, thirteen in all, named "slider <objectName>".
    for (const char* slider :
         {"SliderStreeingAngle", "SliderGramFreeBack", "SliderJump", "SliderDamping",
          "SliderInertia", "SliderFriction", "SliderGramFreeBack_Flider", "SliderGamesconstant",
          "SliderGamesSinOne", "SliderGamesJump", "SliderGamesDamping", "SliderGamesFriction",
          "SliderGamesInertia"})
        QTest::newRow(qPrintable(QStringLiteral("slider %1").arg(QLatin1String(slider))))
            << slider << kSliderSheet;

    QTest::newRow("machine settings heading") << "labelJump_4" << kHeadingSheet;
    QTest::newRow("game effects heading") << "labelJump_6" << kHeadingSheet;
    QTest::newRow("game force heading") << "labelJump_8" << kHeadingSheet;
    QTest::newRow("software information heading") << "labelJump_11" << kHeadingSheet;
    QTest::newRow("system state heading") << "labelJump_12" << kHeadingSheet;

    // The id selector limits the dark background to the frame itself, so child widgets keep their
    // own look.
    QTest::newRow("strip of page 0 turns dark")
        << "frame_15" << QStringLiteral("#frame_15{background-color:#202226;}");
    QTest::newRow("strip of page_3")
        << "frame_17" << QStringLiteral("#frame_17{background-color:#202226;}");
    QTest::newRow("strip of page_2")
        << "frame_53" << QStringLiteral("#frame_53{background-color:#202226;}");

    QTest::newRow("page backgrounds") << "stackedWidget" << kPageBackgrounds;
}

// The inequality before theming proves that the theme writes the sheet; a row whose form sheet
// already matched would fail here. QVERIFY(target) catches a renamed object.
void TestConfiguratorTheme::sheets() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QWidget* target = m_window->findChild<QWidget*>(object);
    QVERIFY(target);
    QVERIFY(target->styleSheet() != expected);
    applyTheme(QLocale::English);
    QCOMPARE(target->styleSheet(), expected);
}

void TestConfiguratorTheme::hiddenSlidersKeepFormSheet_data() {
    QTest::addColumn<QString>("object");
    QTest::newRow("second sine force") << "SliderGamesSinTwo";
    QTest::newRow("third sine force") << "SliderGamesSinThree";
    QTest::newRow("fourth sine force") << "SliderGamesSinFour";
}

// These sliders are left out of theming. Their form sheet, containing the form red, must come
// through the Chinese run unchanged.
void TestConfiguratorTheme::hiddenSlidersKeepFormSheet() {
    QFETCH(QString, object);
    QSlider* slider = m_window->findChild<QSlider*>(object);
    QVERIFY(slider);
    const QString formSheet = slider->styleSheet();
    QVERIFY(formSheet.contains("#e31e18"));
    applyTheme(QLocale::Chinese);
    QCOMPARE(slider->styleSheet(), formSheet);
}

// The German row shows that any language other than Chinese gets the English texts. In English the
// second filter caption is shortened to "Filter", while Chinese uses the same caption for both.
void TestConfiguratorTheme::localeTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("filterCaption");
    QTest::addColumn<QString>("hiddenFilterCaption");
    QTest::addColumn<QStringList>("suspensionItems");
    QTest::newRow("Chinese") << int(QLocale::Chinese) << QStringLiteral("滤波频率")
                             << QStringLiteral("滤波频率")
                             << QStringList{QStringLiteral("偏软"), QStringLiteral("适中"),
                                            QStringLiteral("偏硬")};
    QTest::newRow("English") << int(QLocale::English) << QStringLiteral("FilterFrequency")
                             << QStringLiteral("Filter") << QStringList{"Soft", "Normal", "Hard"};
    QTest::newRow("German counts as not Chinese")
        << int(QLocale::German) << QStringLiteral("FilterFrequency") << QStringLiteral("Filter")
        << QStringList{"Soft", "Normal", "Hard"};
}

// Index 2 is chosen before theming, so finding index 0 afterwards shows the combo box was
// refilled.
void TestConfiguratorTheme::localeTexts() {
    QFETCH(int, language);
    QFETCH(QString, filterCaption);
    QFETCH(QString, hiddenFilterCaption);
    QFETCH(QStringList, suspensionItems);
    Ui::Widget* ui = m_window->form();
    ui->colorComboBox->setCurrentIndex(2);

    applyTheme(language);

    QCOMPARE(ui->label_52->text(), filterCaption);
    QCOMPARE(ui->label_35->text(), hiddenFilterCaption);
    QStringList items;
    for (int i = 0; i < ui->colorComboBox->count(); ++i)
        items << ui->colorComboBox->itemText(i);
    QCOMPARE(items, suspensionItems);
    QCOMPARE(ui->colorComboBox->currentIndex(), 0);
    // The refill happens before any modes reply enabled sending: no report 0x04.
    for (const auto& record : m_base->featureReports())
        QVERIFY(record.bytes.size() < 2 || quint8(record.bytes[1]) != 0x04);

    // These labels and the version text are the same for every language row.
    QCOMPARE(ui->label_53->text(), QStringLiteral("Zarvo Manager"));
    QCOMPARE(ui->label_126->text(), QStringLiteral("Zarvo Manager"));
    QCOMPARE(ui->label_57->text(), QStringLiteral("Zarvo Manager"));
    QCOMPARE(ui->lb_softwareVersion->text(), QStringLiteral("Z2.1"));
}

// Before theming the button draws text only and has no drawable icon. Afterwards it must show the
// :/save.ico resource beside its text.
void TestConfiguratorTheme::saveAsButtonShowsIconBesideText() {
    QToolButton* saveAs = m_window->form()->toolButton_5;
    // The form asks for a theme icon, which this platform does not have: nothing to draw.
    QVERIFY(saveAs->icon().pixmap(32, 32).isNull());
    QCOMPARE(saveAs->toolButtonStyle(), Qt::ToolButtonTextOnly);
    applyTheme(QLocale::English);
    const QIcon expected(QStringLiteral(":/save.ico"));
    // Without this check, a missing resource would make both pixmaps null and the comparison below
    // would pass anyway.
    QVERIFY(!expected.isNull());
    QCOMPARE(saveAs->icon().pixmap(32, 32).toImage(), expected.pixmap(32, 32).toImage());
    QCOMPARE(saveAs->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

// isVisible also requires every ancestor to be visible, so the page holding the reset button is
// made current before checking.
void TestConfiguratorTheme::factoryResetButtonStaysVisible() {
    applyTheme(QLocale::English);
    m_window->form()->stackedWidget->setCurrentWidget(m_window->form()->page_3);
    QVERIFY(m_window->form()->tbt_original_state->isVisible());
}

void TestConfiguratorTheme::slidersPaintAccentBlueAndGreyWhenDisabled() {
    applyTheme(QLocale::English);
    QSlider* slider = m_window->form()->SliderJump;
    // A mid-range value gives both the sub-page and the add-page a visible length. For example, a
    // range of 0–100 sets 50.
    slider->setValue((slider->minimum() + slider->maximum()) / 2);
    const QImage enabled = grabShown(slider);
    QVERIFY(countPixels(enabled, kAccent) > 0);
    QCOMPARE(countPixels(enabled, kFormRed), 0);

    slider->setEnabled(false);
    const QImage disabled = grabShown(slider);
    QCOMPARE(countPixels(disabled, kAccent), 0);
    QVERIFY(countPixels(disabled, qRgb(0x7e, 0x7e, 0x7e)) > 0);
}

void TestConfiguratorTheme::actionButtonsPaintAccentOnHoverAndPress() {
    applyTheme(QLocale::English);
    QToolButton* centre = m_window->form()->toolButton_3;
    QCOMPARE(countPixels(grabShown(centre), kAccent), 0);

    // Setting WA_UnderMouse triggers the :hover rule without moving a real cursor. It is cleared
    // again so the press check sees only the pressed colour.
    centre->setAttribute(Qt::WA_UnderMouse, true);
    QVERIFY(countPixels(grabShown(centre), kAccent) > 0);
    centre->setAttribute(Qt::WA_UnderMouse, false);

    centre->setDown(true);
    QVERIFY(countPixels(grabShown(centre), kAccentPressed) > 0);
    centre->setDown(false);
}

// Maps each stack index to that page's strip: index 1 is page_2 with frame_53, and index 2 is
// page_3 with frame_17.
void TestConfiguratorTheme::pagesPaintDarkGradientAndStrips_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("strip");
    QTest::newRow("parameter page") << 0 << "frame_15";
    QTest::newRow("calibration page") << 1 << "frame_53";
    QTest::newRow("state page") << 2 << "frame_17";
}

// The whole window is grabbed to prove no form red remains anywhere. The strip frame is then
// grabbed alone to find its dark colour.
void TestConfiguratorTheme::pagesPaintDarkGradientAndStrips() {
    QFETCH(int, page);
    QFETCH(QString, strip);
    applyTheme(QLocale::English);
    Ui::Widget* ui = m_window->form();
    ui->stackedWidget->setCurrentIndex(page);
    const QImage window = grabShown(m_window.get());
    // Kept beside the test binary for a look by eye.
    window.save(QDir(QStringLiteral(TORVAKE_BINARY_DIR))
                    .filePath(QStringLiteral("theme-page%1.png").arg(page)));

    QCOMPARE(countPixels(window, kFormRed), 0);
    QFrame* frame = m_window->findChild<QFrame*>(strip);
    QVERIFY(frame);
    QVERIFY(countPixels(grabShown(frame), kStrip) > 0);
}

// Creates the application object and runs every private slot as a test, with the _data slots
// feeding the rows. The moc include supplies the meta-object code for the Q_OBJECT class defined
// in this file.
QTEST_MAIN(TestConfiguratorTheme)
#include "tst_configurator_theme.moc"
