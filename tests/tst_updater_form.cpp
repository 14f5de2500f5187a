#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "ui_mainwindow.h"

namespace {

// The button sheet, character for character (tabs and trailing blanks included).
const char* const kButtonSheet =
    "QToolButton{  \n"
    "color:#ffffff;  \n"
    "min-height:20;  \n"
    "border:1px   rgb(124,124,124);\n"
    "background-color: rgba(124,124,124, 0%);\n"
    "padding:1px 1px;\n"
    " border-style: solid;\n"
    "border-top-left-radius:1px;  \n"
    "border-top-right-radius:1px;\n"
    " \n"
    "border-radius:5px;padding:1px 1px;/*border-radius控制圆角大小*/  \n"
    "}  \n"
    "QToolButton:pressed\n"
    "{ /*按下按钮后*/  \n"
    "color:#777b81;  \n"
    "min-height:20;  \n"
    "border-style:solid; \n"
    "border-top-left-radius:2px;  \n"
    "border-top-right-radius:2px;  \n"
    "\tborder-image: url(:/redtwo.png);\n"
    "border:1px;  \n"
    "border-radius:15px;\n"
    "padding:6px 1px;\n"
    "}  \n"
    "\n"
    "QToolButton:hover\n"
    "{ \n"
    "color:#ffffff;  \n"
    "min-height:20;  \n"
    "border:2px   rgb(124,124,124);\n"
    "background-color: #e31e18;\n"
    "padding:2px 4px;\n"
    "border-style:solid;  \n"
    "border-top-left-radius:2px;  \n"
    "border-top-right-radius:2px;  \n"
    "\t/*border-image: url(:/redone.png);*/\n"
    "\n"
    "border:1px;  \n"
    "border-radius:5px;padding:2px 4px;\n"
    "}  ";

// The Check sheet: no tab before the pressed border-image, and a fourth block.
const char* const kCheckSheet =
    "QToolButton{  \n"
    "color:#ffffff;  \n"
    "min-height:20;  \n"
    "border:1px   rgb(124,124,124);\n"
    "background-color: rgba(124,124,124, 0%);\n"
    "padding:1px 1px;\n"
    " border-style: solid;\n"
    "border-top-left-radius:1px;  \n"
    "border-top-right-radius:1px;\n"
    " \n"
    "border-radius:5px;padding:1px 1px;/*border-radius控制圆角大小*/  \n"
    "}  \n"
    "QToolButton:pressed\n"
    "{ /*按下按钮后*/  \n"
    "color:#777b81;  \n"
    "min-height:20;  \n"
    "border-style:solid; \n"
    "border-top-left-radius:2px;  \n"
    "border-top-right-radius:2px;  \n"
    "border-image: url(:/redtwo.png);\n"
    "border:1px;  \n"
    "border-radius:15px;\n"
    "padding:6px 1px;\n"
    "}  \n"
    "\n"
    "QToolButton:hover\n"
    "{ \n"
    "color:#ffffff;  \n"
    "min-height:20;  \n"
    "border:2px   rgb(124,124,124);\n"
    "background-color: #e31e18;\n"
    "padding:2px 4px;\n"
    "border-style:solid;  \n"
    "border-top-left-radius:2px;  \n"
    "border-top-right-radius:2px;  \n"
    "\t/*border-image: url(:/redone.png);*/\n"
    "\n"
    "border:1px;  \n"
    "border-radius:5px;padding:2px 4px;\n"
    "}  \n"
    "QToolButton:!enable\n"
    "{ \n"
    "color:#ffffff;  \n"
    "min-height:20;  \n"
    "border:2px   rgb(124,124,124);\n"
    "\n"
    "padding:2px 4px;\n"
    "border-style:solid;  \n"
    "border-top-left-radius:2px;  \n"
    "border-top-right-radius:2px;  \n"
    "\t/*border-image: url(:/redone.png);*/\n"
    "\n"
    "border:10px;  \n"
    "border-radius:5px;padding:2px 4px;\n"
    "}";

// Plain ASCII, so it is compared through fromLatin1. The sheets above hold non-ASCII comment text
// and are compared through fromUtf8.
const char* const kWhiteText = "color: rgb(255, 255, 255);";

}  // namespace

// Stands in for the updater window: the six slots the form joins by name, counted.
class FormHost : public QMainWindow {
    Q_OBJECT
public:
    // Click counts, keyed by control name; value() yields 0 for a name that was never clicked.
    QMap<QString, int> calls;
public slots:
    // The slot names follow the on_<object>_<signal> pattern, which setupUi's connect-by-name step
    // matches against the objects it creates.
    void on_toolButton_2_clicked() { ++calls["toolButton_2"]; }
    void on_TBFlush_clicked() { ++calls["TBFlush"]; }
    void on_Btn_KPL_Update_clicked() { ++calls["Btn_KPL_Update"]; }
    void on_Btn_test_clicked() { ++calls["Btn_test"]; }
    void on_toolButton_4_clicked() { ++calls["toolButton_4"]; }
    void on_pushButton_clicked() { ++calls["pushButton"]; }
    // Follows the pattern, but no object is called AutoFlush.
    void on_AutoFlush() { ++calls["AutoFlush"]; }
};

class TestUpdaterForm : public QObject {
    Q_OBJECT
private slots:
    void windowAndCentralWidget();
    void controls_data();
    void controls();
    void colourPropertiesSetByName();
    void sheetsAndSettings();
    void texts();
    void stackingOrder();
    void toolButtonsAreTheFourQToolButtons();
    void namedWindowKeepsItsName();
    void slotsJoinedByName();
    void pictures_data();
    void pictures();
    void grab();

private:
    // Every test calls this before it inspects ui, because the ui pointers are unset until setupUi
    // runs.
    void setUp(FormHost* window, Ui_MainWindow* ui);
};

void TestUpdaterForm::setUp(FormHost* window, Ui_MainWindow* ui) {
    ui->setupUi(window);
}

void TestUpdaterForm::windowAndCentralWidget() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    // With no menu bar, tool bar or status bar (checked below), the central widget fills the whole
    // 538 by 201 window.
    QCOMPARE(window.size(), QSize(538, 201));
    QCOMPARE(window.styleSheet(),
             QStringLiteral("QMainWindow{\n\tbackground-color: rgb(22, 22, 26);\n}"));
    QCOMPARE(window.centralWidget(), ui.centralWidget);
    QCOMPARE(ui.centralWidget->parent(), &window);
    QCOMPARE(ui.centralWidget->objectName(), QStringLiteral("centralWidget"));
    QCOMPARE(ui.centralWidget->styleSheet(),
             QStringLiteral("QWidget{\nbackground-color: rgb(22, 22, 26);\n}"));
    // findChild searches recursively, so these checks rule out bars anywhere in the window.
    QVERIFY(!window.findChild<QMenuBar*>());
    QVERIFY(!window.findChild<QToolBar*>());
    QVERIFY(!window.findChild<QStatusBar*>());
}

void TestUpdaterForm::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    // Geometry is relative to centralWidget, the parent that every control is checked against.
    QTest::newRow("roundCircle") << "roundCircle"
                                 << "RoundCircle" << QRect(10, 10, 61, 51);
    QTest::newRow("progressBarColor") << "progressBarColor"
                                      << "ProgressBarColor" << QRect(31, 149, 461, 41);
    QTest::newRow("toolButton_2") << "toolButton_2"
                                  << "QToolButton" << QRect(36, 106, 161, 36);
    QTest::newRow("TBFlush") << "TBFlush"
                             << "QToolButton" << QRect(210, 106, 161, 36);
    QTest::newRow("Btn_KPL_Update") << "Btn_KPL_Update"
                                    << "QToolButton" << QRect(380, 105, 121, 36);
    QTest::newRow("Btn_test") << "Btn_test"
                              << "QToolButton" << QRect(500, 49, 31, 36);
    QTest::newRow("lineEdit") << "lineEdit"
                              << "QLineEdit" << QRect(480, 59, 16, 20);
    QTest::newRow("lineEdit_2") << "lineEdit_2"
                                << "QLineEdit" << QRect(470, 59, 16, 20);
    QTest::newRow("lineEdit_3") << "lineEdit_3"
                                << "QLineEdit" << QRect(450, 60, 21, 20);
    QTest::newRow("LB_VersionName") << "LB_VersionName"
                                    << "QLabel" << QRect(90, 0, 341, 51);
    QTest::newRow("LB_Version") << "LB_Version"
                                << "QLabel" << QRect(90, 50, 351, 51);
    QTest::newRow("toolButton_4") << "toolButton_4"
                                  << "QPushButton" << QRect(510, 10, 20, 20);
    QTest::newRow("pushButton") << "pushButton"
                                << "QPushButton" << QRect(480, 10, 20, 20);
}

void TestUpdaterForm::controls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    // Maps each row name to the member that setupUi filled in. An unknown name gives a null
    // pointer, which the QVERIFY below reports.
    const QHash<QString, QWidget*> members = {{"roundCircle", ui.roundCircle},
                                              {"progressBarColor", ui.progressBarColor},
                                              {"toolButton_2", ui.toolButton_2},
                                              {"TBFlush", ui.TBFlush},
                                              {"Btn_KPL_Update", ui.Btn_KPL_Update},
                                              {"Btn_test", ui.Btn_test},
                                              {"lineEdit", ui.lineEdit},
                                              {"lineEdit_2", ui.lineEdit_2},
                                              {"lineEdit_3", ui.lineEdit_3},
                                              {"LB_VersionName", ui.LB_VersionName},
                                              {"LB_Version", ui.LB_Version},
                                              {"toolButton_4", ui.toolButton_4},
                                              {"pushButton", ui.pushButton}};
    QWidget* control = members.value(name);
    QVERIFY(control);
    QCOMPARE(control->objectName(), name);
    // metaObject() gives the most derived class, so a QPushButton does not pass as a QToolButton.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget(), ui.centralWidget);
    QCOMPARE(control->geometry(), geometry);
}

void TestUpdaterForm::colourPropertiesSetByName() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    // These colours differ from the class defaults, so they must come from the form.
    QCOMPARE(ui.roundCircle->getBgColorStart(), QColor(52, 229, 20));
    QCOMPARE(ui.roundCircle->getBgColorEnd(), QColor(23, 48, 89));
    QCOMPARE(ui.progressBarColor->getTextColor(), QColor(159, 158, 158));
    QCOMPARE(ui.progressBarColor->getBarBgColor(), QColor(22, 22, 26));
    QCOMPARE(ui.progressBarColor->getBarColor(), QColor(85, 255, 0));
    // Everything else keeps the class defaults.
    QCOMPARE(ui.progressBarColor->getLineColor(), QColor(230, 230, 230));
    QCOMPARE(ui.progressBarColor->getMaxValue(), 100.0);
}

void TestUpdaterForm::sheetsAndSettings() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    // The three buttons share one sheet character for character, so even a single trailing blank
    // that changed would fail here.
    for (QToolButton* button : {ui.toolButton_2, ui.Btn_KPL_Update, ui.Btn_test}) {
        QCOMPARE(button->styleSheet(), QString::fromUtf8(kButtonSheet));
    }
    // TBFlush alone uses kCheckSheet, which differs in one tab and an added disabled-state block.
    QCOMPARE(ui.TBFlush->styleSheet(), QString::fromUtf8(kCheckSheet));
    QVERIFY(!ui.TBFlush->autoRaise());
    for (QToolButton* button : {ui.toolButton_2, ui.TBFlush}) {
        QCOMPARE(button->minimumSize(), QSize(161, 24));
        // 16777215 is QWIDGETSIZE_MAX, so only the minimum size is constrained.
        QCOMPARE(button->maximumSize(), QSize(16777215, 16777215));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ui.lineEdit, ui.lineEdit_2, ui.lineEdit_3,
                                                      ui.LB_Version}) {
        // The three line edits and LB_Version share one white-text sheet.
        QCOMPARE(w->styleSheet(), QString::fromLatin1(kWhiteText));
    }
    QCOMPARE(ui.LB_VersionName->styleSheet(),
             QStringLiteral("color: rgb(255, 255, 255);\nfont-size : 35px ;\n"));
    QCOMPARE(ui.LB_VersionName->minimumSize(), QSize(0, 0));
    // Only LB_VersionName has a maximum size, 600 by 70; its minimum stays at zero.
    QCOMPARE(ui.LB_VersionName->maximumSize(), QSize(600, 70));
    QCOMPARE(ui.LB_VersionName->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(ui.LB_Version->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(ui.toolButton_4->styleSheet(), QStringLiteral("border-image: url(:/close.png);"));
    QCOMPARE(ui.pushButton->styleSheet(), QStringLiteral("color: rgb(255, 237, 44);"));
    // The family is compared as UTF-8 because the name is not ASCII.
    QCOMPARE(ui.pushButton->font().family(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(ui.pushButton->font().pointSize(), 14);
    QVERIFY(ui.pushButton->font().bold());
    QCOMPARE(ui.pushButton->font().weight(), 75);
    // autoDefault being off keeps the button from becoming the default one.
    QVERIFY(!ui.pushButton->autoDefault());
    QVERIFY(!ui.pushButton->isDefault());
    QVERIFY(ui.pushButton->isFlat());
}

void TestUpdaterForm::texts() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    QCOMPARE(window.windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(ui.toolButton_2->text(), QString::fromUtf8("开始下载"));
    QCOMPARE(ui.TBFlush->text(), QString::fromUtf8("更新"));
    QCOMPARE(ui.Btn_KPL_Update->text(), QString::fromUtf8("屏幕更新"));
    QCOMPARE(ui.Btn_test->text(), QString::fromUtf8("测试"));
    QCOMPARE(ui.lineEdit->text(), QStringLiteral("5"));
    QCOMPARE(ui.lineEdit_2->text(), QStringLiteral("9"));
    QCOMPARE(ui.lineEdit_3->text(), QStringLiteral("1000"));
    // The label holds rich text; its colour comes from the HTML span as well as from its sheet.
    QCOMPARE(ui.LB_VersionName->text(),
             QStringLiteral("<html><head/><body><p><span style=\" color:#ffffff;\">K24</span>"
                            "</p></body></html>"));
    QVERIFY(ui.LB_Version->text().isEmpty());
    QVERIFY(ui.toolButton_4->text().isEmpty());
    QCOMPARE(ui.pushButton->text(), QStringLiteral("?"));
}

void TestUpdaterForm::stackingOrder() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    QStringList order;
    // children() lists widgets in creation order, and later siblings paint above earlier ones, so
    // toolButton_2 lies at the bottom and pushButton on top.
    for (QObject* child : ui.centralWidget->children()) {
        // Layouts and other non-widget children are skipped.
        if (child->isWidgetType()) {
            order << child->objectName();
        }
    }
    QCOMPARE(order,
             QStringList({"toolButton_2", "roundCircle", "progressBarColor", "TBFlush",
                          "Btn_KPL_Update", "Btn_test", "lineEdit", "lineEdit_2", "lineEdit_3",
                          "LB_VersionName", "LB_Version", "toolButton_4", "pushButton"}));
}

void TestUpdaterForm::toolButtonsAreTheFourQToolButtons() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    QStringList names;
    // The names are sorted so that the result does not depend on creation order. toolButton_4 is
    // absent because it is a QPushButton.
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        names << button->objectName();
    }
    names.sort();
    QCOMPARE(names, QStringList({"Btn_KPL_Update", "Btn_test", "TBFlush", "toolButton_2"}));
}

void TestUpdaterForm::namedWindowKeepsItsName() {
    FormHost window;
    // setupUi replaces the object name only when the window has none.
    window.setObjectName(QStringLiteral("UpdaterWindow"));
    Ui_MainWindow ui;
    setUp(&window, &ui);
    QCOMPARE(window.objectName(), QStringLiteral("UpdaterWindow"));
}

void TestUpdaterForm::slotsJoinedByName() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{ui.toolButton_2, ui.TBFlush, ui.Btn_KPL_Update,
                                                 ui.Btn_test, ui.toolButton_4, ui.pushButton}) {
        // click() emits clicked synchronously, so each count is already updated when the
        // comparisons run.
        button->click();
    }
    QCOMPARE(window.calls.value("toolButton_2"), 1);
    QCOMPARE(window.calls.value("TBFlush"), 1);
    QCOMPARE(window.calls.value("Btn_KPL_Update"), 1);
    QCOMPARE(window.calls.value("Btn_test"), 1);
    QCOMPARE(window.calls.value("toolButton_4"), 1);
    QCOMPARE(window.calls.value("pushButton"), 1);
    // on_AutoFlush has no matching object and no signal part, so joining by name leaves it
    // unconnected.
    QCOMPARE(window.calls.value("AutoFlush"), 0);
}

void TestUpdaterForm::pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QColor>("colour");  // invalid: not a plain picture
    QTest::newRow("close.png: white disc with a cross cut out")
        << ":/close.png" << QSize(16, 16) << true << QColor();
    QTest::newRow("redtwo.png: plain dark red")
        << ":/redtwo.png" << QSize(108, 38) << false << QColor(148, 17, 15);
    QTest::newRow("redone.png: plain red")
        << ":/redone.png" << QSize(107, 39) << false << QColor(227, 30, 24);
}

void TestUpdaterForm::pictures() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(QColor, colour);
    const QImage image(path);
    // A null image means the resource was not compiled in.
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
    // For a plain picture, every pixel must equal the colour; this loop checks all 108 by 38 =
    // 4104 pixels of redtwo.png.
    if (colour.isValid()) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QCOMPARE(QColor(image.pixel(x, y)), colour);
            }
        }
    } else {
        // Converting to ARGB32 lets qAlpha and qRgba compare the same pixel layout, whatever
        // format the PNG was stored in.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);                  // outside the disc
        QCOMPARE(qAlpha(argb.pixel(8, 8)), 0);                  // the middle of the cross
        QCOMPARE(qAlpha(argb.pixel(5, 5)), 0);                  // on a bar of the cross
        QCOMPARE(argb.pixel(8, 3), qRgba(255, 255, 255, 255));  // disc between the bars
        QCOMPARE(argb.pixel(3, 8), qRgba(255, 255, 255, 255));
    }
}

void TestUpdaterForm::grab() {
    FormHost window;
    Ui_MainWindow ui;
    setUp(&window, &ui);
    // A value of 308 in the range 0 to 616 puts the bar at half.
    ui.progressBarColor->setRange(0, 616);
    ui.progressBarColor->setValue(308);
    window.show();
    // The grab is only meaningful once the window has been exposed and painted.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    // TORVAKE_BINARY_DIR is a string macro joined to the literal at compile time.
    const QString folder = QStringLiteral(TORVAKE_BINARY_DIR "/grabs/updater");
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QStringLiteral("/updater_form.png")));
    // The window background is rgb(22, 22, 26) where no control lies.
    QCOMPARE(QColor(image.pixel(5, 195)), QColor(22, 22, 26));
}

// QTEST_MAIN creates the QApplication that widgets require.
QTEST_MAIN(TestUpdaterForm)
#include "tst_updater_form.moc"
