// The configurator's form as built by setupUi on a plain widget (no window logic): window rules,
// page furniture, object counts, slider ranges, tab chain, lamps, gauges, switches, the
// information page, and that the form itself hides, disables and checks nothing.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTextDocument>
#include <QtTest>

#include "ui_widget.h"

namespace {

// One form on its own host window, as the configurator's window builds it.
struct Form {
    // The window that setupUi fills. It owns every widget the form creates, while ui only keeps
    // pointers into that tree, so those pointers stay valid exactly as long as this Form lives.
    QWidget host;
    Ui_Widget ui;
    // Each test builds its own Form, so no test sees changes another test made to the widgets.
    Form() { ui.setupUi(&host); }
    // Defaults to QWidget so callers that only need position or focus can omit the type.
    template <typename T = QWidget>
    T* get(const char* name) {
        // The search is by object name through all descendants, not just direct children. A name
        // that exists with a different class also comes back null.
        T* w = host.findChild<T*>(QString::fromLatin1(name));
        // On a null result it logs the name and returns null. The caller's QVERIFY then fails with
        // the object named in the log instead of crashing on a null dereference.
        if (!w)
            qWarning("missing object %s", name);
        return w;
    }
};

// Lamp names in the order of their captions: led_1 to led_8, then led_57 to led_112, which is 8 +
// 56 = 64 names. Lamp at index i is captioned i + 1, so led_57 (index 8) reads 9.
QStringList lampNamesInCaptionOrder() {
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("led_%1").arg(i);
    for (int i = 57; i <= 112; ++i)
        names << QStringLiteral("led_%1").arg(i);
    return names;
}

// False for the inner parts of Qt's own widgets (a combo box's pop-up, for example): they and
// their ancestors carry no name of the form.
bool isFormWidget(const QWidget* w, const QWidget* page) {
    // Walks from w up to, but not including, page. An empty name or a "qt_" prefix anywhere on
    // that path marks a Qt-internal part. Reaching page clean counts as a form widget.
    for (; w && w != page; w = w->parentWidget()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            return false;
    }
    return true;
}

}  // namespace

class TestForm final : public QObject {
    Q_OBJECT
private slots:
    void unnamedWindowIsNamedWidget();
    void namedWindowKeepsItsName();
    void windowAndStackAreFixed();
    void pagesInOrderAndFirstShown();

    void furniture_data();
    void furniture();

    void lampCaptionsFollowTheLampList();
    void lampCreationAndRows();
    void axisGaugesSpanTwelveBits();

    void sliders_data();
    void sliders();
    void visibleEditsReadZeroUntilWired();
    void presetCombosStartWithEmptyItemsFilled();
    void hiddenParkingFrameClipsItsPairs();

    void objectCounts_data();
    void objectCounts();
    void sheetsAndFonts();
    void tabChain_data();
    void tabChain();
    void limitGroups();
    void informationPage();

    void formHidesNothing();
    void retranslateRestoresEveryText();

    void snapshot();
};

// setupUi gives the host the name "Widget" only when it arrives unnamed; the next test shows an
// existing name wins.
void TestForm::unnamedWindowIsNamedWidget() {
    Form f;
    QCOMPARE(f.host.objectName(), QStringLiteral("Widget"));
}

void TestForm::namedWindowKeepsItsName() {
    QWidget host;
    host.setObjectName(QStringLiteral("Main"));
    Ui_Widget ui;
    ui.setupUi(&host);
    QCOMPARE(host.objectName(), QStringLiteral("Main"));
}

void TestForm::windowAndStackAreFixed() {
    Form f;
    // Minimum equal to maximum pins the window at 1200 by 675. The stacked widget below has the
    // same pin, so the page area can neither grow nor shrink.
    QCOMPARE(f.host.minimumSize(), QSize(1200, 675));
    QCOMPARE(f.host.maximumSize(), QSize(1200, 675));
    QCOMPARE(f.ui.stackedWidget->minimumSize(), QSize(1200, 675));
    QCOMPARE(f.ui.stackedWidget->maximumSize(), QSize(1200, 675));
    QCOMPARE(f.ui.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(f.ui.gridLayout->spacing(), 0);
    QCOMPARE(f.ui.stackedWidget->parentWidget(), &f.host);
    // Geometry is read only after show(), because the grid layout places the stacked widget when
    // the window is first shown.
    f.host.show();
    QCOMPARE(f.ui.stackedWidget->geometry(), QRect(0, 0, 1200, 675));
    // The stacked widget carries the form's base family at normal weight; widgets below inherit it
    // unless they set their own font.
    QCOMPARE(f.ui.stackedWidget->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(f.ui.stackedWidget->font().weight(), int(QFont::Normal));
}

void TestForm::pagesInOrderAndFirstShown() {
    Form f;
    // Index order matters to the window: 0 is the parameter page, 1 calibration, 2 information.
    // setupUi leaves index 0 current.
    QCOMPARE(f.ui.stackedWidget->count(), 3);
    QCOMPARE(f.ui.stackedWidget->widget(0), f.ui.page);
    QCOMPARE(f.ui.stackedWidget->widget(1), f.ui.page_2);
    QCOMPARE(f.ui.stackedWidget->widget(2), f.ui.page_3);
    QCOMPARE(f.ui.stackedWidget->currentIndex(), 0);
}

// Every page repeats the same furniture under its own names. It has three window buttons at the
// top, a strip frame at the left with three tabs and four lamps, and selectedTab is the index of
// the tab that belongs to the page itself.
void TestForm::furniture_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("windowButtons");  // minimise, close, help
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QStringList>("tabs");   // settings, calibration, information
    QTest::addColumn<QStringList>("lamps");  // top to bottom
    QTest::addColumn<int>("selectedTab");

    QTest::newRow("parameter page")
        << "page" << QStringList{"toolButton_11", "toolButton_12", "TB_Help_1"} << "frame_15"
        << QStringList{"ValueSet", "toolButton_4", "toolButton_6"}
        << QStringList{"label_47", "label_50", "label_51", "label_54"} << 0;
    QTest::newRow("calibration page")
        << "page_2" << QStringList{"toolButton_13", "toolButton_14", "TB_Help_2"} << "frame_53"
        << QStringList{"ValueSet_3", "toolButton_9", "toolButton_10"}
        << QStringList{"label_125", "label_59", "label_58", "label_56"} << 1;
    QTest::newRow("information page")
        << "page_3" << QStringList{"toolButton", "toolButton_2", "TB_Help_3"} << "frame_17"
        << QStringList{"ValueSet_2", "toolButton_7", "toolButton_8"}
        << QStringList{"label_49", "label_60", "label_61", "label_62"} << 2;
}

void TestForm::furniture() {
    QFETCH(QString, page);
    QFETCH(QStringList, windowButtons);
    QFETCH(QString, strip);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, lamps);
    QFETCH(int, selectedTab);
    Form f;
    // Looked up as plain QWidget because only its identity is compared against the parents below.
    QWidget* p = f.get(page.toLatin1());
    QVERIFY(p);
    for (const QString& name : windowButtons) {
        auto* b = f.get<QAbstractButton>(name.toLatin1());
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), p);
        // All three window buttons share one row at y 20 and one 21 by 16 size, on every page.
        QCOMPARE(b->y(), 20);
        QCOMPARE(b->size(), QSize(21, 16));
    }
    // The first two buttons are told apart only by the picture in their style sheets; the help
    // button by its "?" caption.
    QVERIFY(
        f.get<QAbstractButton>(windowButtons[0].toLatin1())->styleSheet().contains(":/1111.png"));
    QVERIFY(
        f.get<QAbstractButton>(windowButtons[1].toLatin1())->styleSheet().contains(":/delete.png"));
    QCOMPARE(f.get<QAbstractButton>(windowButtons[2].toLatin1())->text(), QStringLiteral("?"));

    auto* s = f.get<QFrame>(strip.toLatin1());
    QVERIFY(s);
    QCOMPARE(s->parentWidget(), p);
    QCOMPARE(s->pos(), QPoint(0, 0));
    for (int i = 0; i < 3; ++i) {
        auto* tab = f.get<QAbstractButton>(tabs[i].toLatin1());
        QVERIFY(tab);
        QCOMPARE(tab->parentWidget(), s);
        // Tabs stack flush at 101-pixel pitch: i = 0 at y 0, i = 1 at y 101, i = 2 at y 202, each
        // 82 by 101.
        QCOMPARE(tab->geometry(), QRect(0, 101 * i, 82, 101));
        // the caption sits below the picture
        QVERIFY(tab->text().startsWith(QStringLiteral("\n\n\n\n\n\n")));
        // only the tab of its own page has the dark grey caption of the selected look
        QCOMPARE(tab->styleSheet().contains(QStringLiteral("color: #777b81;")), i == selectedTab);
    }
    // Starting at 0 and requiring a strictly greater y makes the first lamp sit below the strip's
    // top edge and each later one below the one before, as the table lists them.
    int lastY = 0;
    for (const QString& name : lamps) {
        auto* lamp = f.get<QLabel>(name.toLatin1());
        QVERIFY(lamp);
        QCOMPARE(lamp->parentWidget(), s);
        QCOMPARE(lamp->size(), QSize(41, 41));
        QVERIFY(lamp->y() > lastY);
        lastY = lamp->y();
        // Strip lamps match this exact sheet, unlike the calibration lamps, which only contain
        // their picture among other rules.
        QCOMPARE(lamp->styleSheet(), QStringLiteral("border-image: url(:/LedGrayThree.png);"));
        QVERIFY(lamp->text().isEmpty());
    }
}

// Checks the 64 captioned lamps on the calibration page, in lampNamesInCaptionOrder order.
void TestForm::lampCaptionsFollowTheLampList() {
    Form f;
    const QStringList names = lampNamesInCaptionOrder();
    QCOMPARE(names.size(), 64);
    for (int i = 0; i < names.size(); ++i) {
        auto* lamp = f.get<QLabel>(names[i].toLatin1());
        QVERIFY(lamp);
        QCOMPARE(lamp->parentWidget(), f.ui.page_2);
        // Captions are rich text, so a QTextDocument strips the markup before the plain number is
        // compared.
        QTextDocument doc;
        doc.setHtml(lamp->text());
        QCOMPARE(doc.toPlainText(), QString::number(i + 1));
        QVERIFY(lamp->styleSheet().contains(QStringLiteral("border-image: url(:/LEDGrayG.png);")));
    }
    // The raw markup check pins the ninth caption (led_57) as written directly between tags.
    QCOMPARE(f.ui.led_57->text().contains(QStringLiteral(">9<")), true);
}

void TestForm::lampCreationAndRows() {
    Form f;
    // children() lists children in creation order, so comparing indices checks the order in which
    // setupUi created the lamps. For example, led_7 comes before led_6.
    const QObjectList kids = f.ui.page_2->children();
    QVERIFY(kids.indexOf(f.ui.led_7) < kids.indexOf(f.ui.led_6));
    QVERIFY(kids.indexOf(f.ui.led_104) < kids.indexOf(f.ui.led_103));
    QVERIFY(kids.indexOf(f.ui.led_8) < kids.indexOf(f.ui.led_57));
    // lamps 53 and 54 sit one row above 51 and 52
    QCOMPARE(f.ui.led_101->y(), 305);
    // 352 - 305 = 47 pixels between the two rows, with led_102 in the same column as led_100.
    QCOMPARE(f.ui.led_99->y(), 352);
    QCOMPARE(f.ui.led_102->x(), f.ui.led_100->x());
    QCOMPARE(f.ui.led_112->size(), QSize(31, 31));
    // Neighbouring small lamps differ in height: led_112 is 31 by 31, led_104 is 31 by 29.
    QCOMPARE(f.ui.led_104->size(), QSize(31, 29));
    // led_1 keeps an unbolded font while led_2 is bold.
    QVERIFY(!f.ui.led_1->font().bold());
    QVERIFY(f.ui.led_2->font().bold());
}

void TestForm::axisGaugesSpanTwelveBits() {
    Form f;
    // The six axis gauges in X, Y, Z, RX, RY, RZ order, matched index by index with titles.
    const QList<QWidget*> gauges{f.ui.progressBar,   f.ui.progressBar_2, f.ui.progressBar_3,
                                 f.ui.progressBar_4, f.ui.progressBar_5, f.ui.progressBar_6};
    const QStringList titles{"X", "Y", "Z", "RX", "RY", "RZ"};
    for (int i = 0; i < gauges.size(); ++i) {
        QWidget* g = gauges[i];
        QCOMPARE(g->parentWidget(), f.ui.page_2);
        QCOMPARE(g->size(), QSize(231, 201));
        // Properties are read through QObject::property, so the comparison needs only the property
        // names, not the gauge class.
        QCOMPARE(g->property("minValue").toDouble(), 0.0);
        // 4095 is the largest 12-bit value (2^12 - 1), so each gauge spans the full reading from
        // 0.
        QCOMPARE(g->property("maxValue").toDouble(), 4095.0);
        QCOMPARE(g->property("scaleMajor").toInt(), 5);
        QCOMPARE(g->property("freeColor").value<QColor>(), QColor(57, 65, 68));
        QCOMPARE(g->property("scaleColor").value<QColor>(), QColor(203, 203, 203));
        // the form only attaches a dynamic "title"; the painted title comes from setTitle
        QCOMPARE(g->property("title").toString(), titles[i]);
    }
    // Only the X gauge has the translucent white overlay of alpha 60; the check on the Y gauge
    // keeps that from spreading to the others.
    QCOMPARE(f.ui.progressBar->property("overlayColor").value<QColor>(), QColor(253, 253, 253, 60));
    QVERIFY(f.ui.progressBar_2->property("overlayColor").value<QColor>() !=
            QColor(253, 253, 253, 60));
    // The single arc gauge draws a red pointer with white text.
    QCOMPARE(f.ui.gaugeArc->property("pointerColor").value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(f.ui.gaugeArc->property("textColor").value<QColor>(), QColor(255, 255, 255));
}

// One row per slider and the edit paired with it. Every slider steps by 1; the table fixes range,
// page step and start value.
void TestForm::sliders_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("value");

    // The steering angle range is 1 to 1600, starting at 900, and it is the only one paging by 10.
    QTest::newRow("steering angle never below 1, pages by 10")
        << "SliderStreeingAngle"
        << "lineStreeingAngle" << 1 << 1600 << 10 << 900;
    // The total force slider is the only one whose range crosses zero, and it starts at its
    // minimum of -100.
    QTest::newRow("total force is the one negative range, starts at its minimum")
        << "SliderGramFreeBack"
        << "lineGramFreeBack" << -100 << 100 << 5 << -100;
    QTest::newRow("filter starts at 1") << "SliderGramFreeBack_Flider"
                                        << "lineGramFreeBack_Flider" << 0 << 100 << 5 << 1;
    QTest::newRow("wheel return speed") << "SliderInertia"
                                        << "lineInertia" << 0 << 100 << 5 << 0;
    QTest::newRow("spring") << "SliderJump"
                            << "lineJump" << 0 << 100 << 5 << 0;
    QTest::newRow("damper") << "SliderDamping"
                            << "lineDamping" << 0 << 100 << 5 << 0;
    QTest::newRow("friction") << "SliderFriction"
                              << "lineFriction" << 0 << 100 << 5 << 0;
    // The game sliders run 0 to 200 and start at assorted values: 100, 150, 99, 189, 100, and 200
    // at the very top.
    QTest::newRow("game spring") << "SliderGamesJump"
                                 << "lineGamesJump" << 0 << 200 << 5 << 100;
    QTest::newRow("game damper") << "SliderGamesDamping"
                                 << "lineGamesDamping" << 0 << 200 << 5 << 150;
    QTest::newRow("game inertia") << "SliderGamesInertia"
                                  << "lineGamesInertia" << 0 << 200 << 5 << 99;
    QTest::newRow("game friction") << "SliderGamesFriction"
                                   << "lineGamesFriction" << 0 << 200 << 5 << 189;
    QTest::newRow("game constant force") << "SliderGamesconstant"
                                         << "lineGamesconstant" << 0 << 200 << 5 << 100;
    QTest::newRow("game periodic force at the top of its range")
        << "SliderGamesSinOne"
        << "lineGamesSinOne" << 0 << 200 << 5 << 200;
    // The remaining three sine force sliders all start at 0.
    QTest::newRow("hidden sine force 2 at 0") << "SliderGamesSinTwo"
                                              << "lineGamesSinTwo" << 0 << 200 << 5 << 0;
    QTest::newRow("hidden sine force 3 at 0") << "SliderGamesSinThree"
                                              << "lineGamesSinThree" << 0 << 200 << 5 << 0;
    QTest::newRow("hidden sine force 4 at 0") << "SliderGamesSinFour"
                                              << "lineGamesSinFour" << 0 << 200 << 5 << 0;
}

void TestForm::sliders() {
    QFETCH(QString, slider);
    QFETCH(QString, edit);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(int, value);
    Form f;
    auto* s = f.get<QSlider>(slider.toLatin1());
    QVERIFY(s);
    // The slider may sit anywhere inside nested layout containers; it only has to belong to this
    // form's window.
    QCOMPARE(s->parentWidget()->window(), &f.host);
    QCOMPARE(s->orientation(), Qt::Horizontal);
    QCOMPARE(s->minimum(), minimum);
    QCOMPARE(s->maximum(), maximum);
    QCOMPARE(s->singleStep(), 1);
    QCOMPARE(s->pageStep(), pageStep);
    QCOMPARE(s->value(), value);
    // each slider's edit sits right after it in the same layout
    auto* e = f.get<QLineEdit>(edit.toLatin1());
    QVERIFY(e);
    // Sharing a parent places the edit in the same layout container as its slider.
    QCOMPARE(e->parentWidget(), s->parentWidget());
    // No validator and the default maxLength of 32767 mean the form limits nothing typed. The
    // ranges appear only as placeholders.
    QVERIFY(e->validator() == nullptr);
    QCOMPARE(e->maxLength(), 32767);
}

void TestForm::visibleEditsReadZeroUntilWired() {
    Form f;
    int zeros = 0;
    // Searches all descendants of the parameter page, including edits nested in layout containers.
    const QList<QLineEdit*> edits = f.ui.page->findChildren<QLineEdit*>();
    for (QLineEdit* e : edits) {
        // Every edit here has a placeholder; the object name goes into the failure message.
        QVERIFY2(!e->placeholderText().isEmpty(), qPrintable(e->objectName()));
        // An edit reads either "0" or nothing; any other starting text fails.
        if (e->text() == QLatin1String("0"))
            ++zeros;
        else
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    }
    // Of the 16 edits, 13 read "0" and the other 3 start empty; lineGamesSinTwo is one of the
    // empty ones.
    QCOMPARE(edits.size(), 16);
    QCOMPARE(zeros, 13);
    QVERIFY(f.ui.lineGamesSinTwo->text().isEmpty());
    // Placeholders show the range in text, for example "±100" for the total force and "1~1600" for
    // the steering angle.
    QCOMPARE(f.ui.lineGramFreeBack->placeholderText(), QStringLiteral("±100"));
    QCOMPARE(f.ui.lineStreeingAngle->placeholderText(), QStringLiteral("1~1600"));
}

void TestForm::presetCombosStartWithEmptyItemsFilled() {
    Form f;
    // The two colour combos come with three and two items, while the profile chooser has none.
    QCOMPARE(f.ui.colorComboBox->count(), 3);
    QCOMPARE(f.ui.colorComboBox_2->count(), 2);
    QCOMPARE(f.ui.CB_ReadFile->count(), 0);
    QCOMPARE(f.ui.colorComboBox->maximumWidth(), 131);
    // the window picks the profile, the form only provides the chooser
    QCOMPARE(f.ui.CB_ReadFile->currentIndex(), -1);
    // The save-as button takes focus from Tab only, not from clicks.
    QCOMPARE(f.ui.toolButton_5->focusPolicy(), Qt::TabFocus);
    QVERIFY(f.ui.tbt_readdata->autoExclusive());
    QVERIFY(!f.ui.tbt_readdata->autoRaise());
}

void TestForm::hiddenParkingFrameClipsItsPairs() {
    Form f;
    // A 71 by 41 frame hosts the force feedback caption and the read-file button's layout
    // container. Child widgets draw only within their parent, so whatever extends past 71 by 41 is
    // cut off.
    QCOMPARE(f.ui.frame_16->size(), QSize(71, 41));
    QCOMPARE(f.ui.ForceFeedback->parentWidget(), f.ui.frame_16);
    QCOMPARE(f.ui.tBtn_ReadFile->parentWidget(), f.ui.layoutWidget1);
    QCOMPARE(f.ui.layoutWidget1->parentWidget(), f.ui.frame_16);
    QCOMPARE(f.ui.ForceFeedback->text(), QStringLiteral("力反馈方向"));
    QCOMPARE(f.ui.tBtn_ReadFile->font().pointSize(), 11);
}

// One row per class name. Each row checks one class and, in objectCounts, the totals as well.
void TestForm::objectCounts_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");
    // The rows sum to 424 objects over 19 classes, the figures objectCounts checks.
    const QList<QPair<const char*, int>> counts{
        {"QLabel", 174},       {"QHBoxLayout", 65}, {"QVBoxLayout", 40}, {"QLineEdit", 28},
        {"QToolButton", 24},   {"QFrame", 23},      {"QWidget", 19},     {"QSlider", 16},
        {"QFormLayout", 10},   {"SwitchButton", 7}, {"GaugeSimple", 6},  {"QComboBox", 4},
        {"ColorComboBox", 2},  {"GaugeArc", 1},     {"RoundCircle", 1},  {"QGridLayout", 1},
        {"QStackedWidget", 1}, {"QCheckBox", 1},    {"QSpacerItem", 1}};
    for (const auto& c : counts)
        QTest::newRow(c.first) << QString::fromLatin1(c.first) << c.second;
}

namespace {

// Every object the form creates, by class: named objects below the window plus the spacers found
// in its layouts (a spacer is no QObject).
QMap<QString, int> formObjectsByClass(QWidget& host) {
    QMap<QString, int> byClass;
    // findChildren is recursive and includes layouts, since layouts are QObjects.
    for (QObject* o : host.findChildren<QObject*>()) {
        const QString name = o->objectName();
        // Unnamed and "qt_" objects are Qt's own, so they are skipped. A skipped layout's spacers
        // go uncounted too.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // Counts by exact class name, so ColorComboBox instances are not also counted as
        // QComboBox. That is why QComboBox reads 4 and ColorComboBox 2.
        ++byClass[QString::fromLatin1(o->metaObject()->className())];
        // Spacers are no QObjects and cannot be found by name. Each named layout's items are
        // scanned for them instead.
        if (auto* l = qobject_cast<QLayout*>(o)) {
            for (int i = 0; i < l->count(); ++i)
                if (l->itemAt(i)->spacerItem())
                    ++byClass[QStringLiteral("QSpacerItem")];
        }
    }
    return byClass;
}

}  // namespace

void TestForm::objectCounts() {
    QFETCH(QString, className);
    QFETCH(int, count);
    Form f;
    const QMap<QString, int> byClass = formObjectsByClass(f.host);
    // A class absent from the map reads 0, so a vanished class fails its row instead of erroring.
    QCOMPARE(byClass.value(className), count);
    int total = 0;
    for (int n : byClass)
        total += n;
    // The total and the class count are checked on every row, so any extra or lost object or class
    // fails all 19 rows.
    QCOMPARE(total, 424);
    QCOMPARE(byClass.size(), 19);
}

void TestForm::sheetsAndFonts() {
    Form f;
    int withSheet = 0;
    QSet<QString> sheets;
    int boldYaHei = 0;
    int boldNoFamily = 0;
    int boldOther = 0;
    for (QWidget* w : f.host.findChildren<QWidget*>()) {
        // The host itself is among findChildren's results only as an ancestor; Qt-internal parts
        // are skipped.
        if (!isFormWidget(w, &f.host))
            continue;
        if (!w->styleSheet().isEmpty()) {
            ++withSheet;
            // 267 widgets carry a sheet but only 77 distinct ones, since many widgets share the
            // same text.
            sheets.insert(w->styleSheet());
        }
        const QFont font = w->font();
        // WA_SetFont is true only for widgets whose font was set on them directly, so inherited
        // bold fonts are not counted.
        if (!w->testAttribute(Qt::WA_SetFont) || !font.bold())
            continue;
        // Without the family bit in the resolve mask, the font sets bold but takes its family from
        // the parent. These are counted separately from those naming 微软雅黑 and any other family.
        if (!(font.resolve() & QFont::FamilyResolved))
            ++boldNoFamily;
        else if (font.family() == QStringLiteral("微软雅黑"))
            ++boldYaHei;
        else
            ++boldOther;
    }
    QCOMPARE(withSheet, 267);
    QCOMPARE(sheets.size(), 77);
    QCOMPARE(boldYaHei, 143);
    QCOMPARE(boldNoFamily, 16);
    // 143 + 16 + 1 = 160 widgets set a bold font of their own.
    QCOMPARE(boldOther, 1);
    // the two headings look alike but use different families
    QCOMPARE(f.ui.labelJump_12->font().family(), QStringLiteral("SimSun"));
    QCOMPARE(f.ui.labelJump_11->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(f.ui.labelJump_11->styleSheet(), f.ui.labelJump_12->styleSheet());
    // The game spring edit uses SimSun without bold.
    QCOMPARE(f.ui.lineGamesJump->font().family(), QStringLiteral("SimSun"));
    QVERIFY(!f.ui.lineGamesJump->font().bold());
}

// Each row names a widget and the one Tab must reach from it next.
void TestForm::tabChain_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("game friction edit to the information page's close button")
        << "lineGamesFriction"
        << "toolButton_2";
    QTest::newRow("close button back to the constant force edit") << "toolButton_2"
                                                                  << "lineGamesconstant";
    QTest::newRow("save-as to the information page's minimise button") << "toolButton_5"
                                                                       << "toolButton";
    // Reaching a slider straight from an edit shows the edits come first in the chain.
    QTest::newRow("edits before sliders") << "lineGamesSinThree"
                                          << "SliderGramFreeBack";
    QTest::newRow("read before save-as") << "tbt_readdata"
                                         << "toolButton_5";
}

void TestForm::tabChain() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    Form f;
    QWidget* a = f.get(from.toLatin1());
    QWidget* b = f.get(to.toLatin1());
    QVERIFY(a && b);
    // nextInFocusChain follows the order set up by setTabOrder, so each row pins one link of the
    // chain.
    QCOMPARE(a->nextInFocusChain(), b);
}

void TestForm::limitGroups() {
    Form f;
    // The six limit groups on the calibration page.
    const QStringList frames{"frame_5", "frame_6", "frame_8", "frame_10", "frame_12", "frame_14"};
    for (const QString& name : frames) {
        auto* frame = f.get<QFrame>(name.toLatin1());
        QVERIFY(frame);
        QCOMPARE(frame->parentWidget(), f.ui.page_2);
        // The sheet's selector names the frame itself, so its border picture does not reach the
        // widgets inside.
        QCOMPARE(frame->styleSheet(),
                 QStringLiteral("#%1{\nborder-image: url(:/tab3line.png);\n}").arg(name));
        const QList<QWidget*> kids =
            frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(kids.size(), 1);  // the layout container, larger than its frame
        QCOMPARE(kids[0]->size(), QSize(191, 51));
        // Both searches are recursive and reach into the layout container.
        QCOMPARE(frame->findChildren<QLineEdit*>().size(), 2);
        QCOMPARE(frame->findChildren<QLabel*>().size(), 3);
        for (QLineEdit* e : frame->findChildren<QLineEdit*>()) {
            // Each group has two edits, both empty with the 0~4095 range hint.
            QCOMPARE(e->placeholderText(), QStringLiteral("0~4095"));
            QVERIFY(e->text().isEmpty());
        }
    }
    // switch on and off look alike
    QList<QWidget*> switches{f.ui.switchButton,   f.ui.switchButton_2, f.ui.switchButton_3,
                             f.ui.switchButton_4, f.ui.switchButton_5, f.ui.switchButton_6};
    for (QWidget* sw : switches) {
        // On and off colours are equal, so a switch does not change colour with its state.
        QCOMPARE(sw->property("bgColorOn").value<QColor>(), QColor(191, 22, 9));
        QCOMPARE(sw->property("bgColorOff").value<QColor>(), QColor(191, 22, 9));
        QCOMPARE(sw->property("sliderColorOn").value<QColor>(), QColor(76, 77, 80));
        QCOMPARE(sw->property("sliderColorOff").value<QColor>(), QColor(76, 77, 80));
        // All six switches share a 1-pixel slider inset and a 50 by 20 size.
        QCOMPARE(sw->property("space").toInt(), 1);
        QCOMPARE(sw->size(), QSize(50, 20));
    }
    // Corner radius differs: 9 on the first switch, 10 on the third.
    QCOMPARE(f.ui.switchButton->property("rectRadius").toInt(), 9);
    QCOMPARE(f.ui.switchButton_3->property("rectRadius").toInt(), 10);
}

void TestForm::informationPage() {
    Form f;
    QCOMPARE(f.ui.colorComboBox3->count(), 5);
    // The colour combos list all their items without scrolling, since maxVisibleItems equals the
    // count.
    QCOMPARE(f.ui.colorComboBox3->maxVisibleItems(), 5);
    QCOMPARE(f.ui.colorComboBox_29->count(), 2);
    QCOMPARE(f.ui.colorComboBox_29->maxVisibleItems(), 2);
    QCOMPARE(f.ui.comboBox->count(), 3);
    QCOMPARE(f.ui.comboBox->currentIndex(), 0);
    QCOMPARE(f.ui.comboBox->itemText(1), QStringLiteral("中文(Chinese)"));
    QCOMPARE(f.ui.comboBox->itemText(2), QStringLiteral("英文(English)"));
    // The language combo keeps the default visible-item count, taken from a fresh QComboBox so the
    // expected value follows the Qt build.
    QCOMPARE(f.ui.comboBox->maxVisibleItems(), QComboBox().maxVisibleItems());
    // the status lamps in code order, each beside its caption in its own frame
    for (int i = 1; i <= 9; ++i) {
        auto* lamp = f.get<QLabel>(QStringLiteral("imagePilot%1").arg(i).toLatin1());
        QVERIFY(lamp);
        // Each lamp sits in its own frame numbered 17 + i: imagePilot1 in frame_18 through
        // imagePilot9 in frame_26.
        QCOMPARE(lamp->parentWidget()->objectName(), QStringLiteral("frame_%1").arg(17 + i));
        QCOMPARE(lamp->styleSheet(), QStringLiteral("border-image: url(:/LedGrayThree.png);"));
    }
    QCOMPARE(f.ui.horizontalLayout_12->spacing(), 0);
    // Spacing differs between the two rows: 0 in one layout, 6 in the other.
    QCOMPARE(f.ui.horizontalLayout_15->spacing(), 6);
    // The form layout keeps 11-pixel margins on all sides.
    QCOMPARE(f.ui.formLayout->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(f.ui.label_16->parentWidget(), f.ui.layoutWidget13);
    QCOMPARE(f.ui.label_33->maximumWidth(), 50);
    QCOMPARE(f.ui.Factory_wait->size(), QSize(100, 80));
    // The help switch starts unchecked, read through its property.
    QCOMPARE(f.ui.SwitchHelp->property("checked").toBool(), false);
}

void TestForm::formHidesNothing() {
    Form f;
    // Each of the three pages is checked on its own.
    for (QWidget* page : {f.ui.page, f.ui.page_2, f.ui.page_3}) {
        const QList<QWidget*> widgets = page->findChildren<QWidget*>();
        QVERIFY(!widgets.isEmpty());
        for (QWidget* w : widgets) {
            if (!isFormWidget(w, page))
                continue;
            // The pages are never shown, so visibility is judged relative to the page. Any widget
            // the form itself hides fails, with its name in the message.
            QVERIFY2(w->isVisibleTo(page), qPrintable(w->objectName()));
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
            // a check box is checkable by nature; it starts unchecked
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QVERIFY2(qobject_cast<QCheckBox*>(w) ? !b->isChecked() : !b->isCheckable(),
                         qPrintable(w->objectName()));
        }
    }
}

namespace {

// Every text of the form, each after its object's name: window title, captions, line-edit
// texts and placeholders, combo items, and the "title" properties its text set-up writes on the
// axis gauges.
QStringList formTexts(QWidget& host) {
    // One entry per text as "name: text". The order is findChildren's, which stays the same for
    // the same objects, so entries can be compared by index.
    QStringList out{"window: " + host.windowTitle()};
    for (QWidget* w : host.findChildren<QWidget*>()) {
        // Unlike isFormWidget, Qt's unnamed parts are kept here; their entries begin with ": ".
        const QString name = w->objectName() + ": ";
        if (auto* l = qobject_cast<QLabel*>(w))
            out << name + l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << name + b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << name + e->text() << name + e->placeholderText();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                out << name + c->itemText(i);
        // Any widget whose "title" property reads valid adds one more entry, whether the property
        // is declared or dynamic.
        if (w->property("title").isValid())
            out << name + w->property("title").toString();
    }
    return out;
}

// Writes "x" over every text formTexts reads.
void overwriteTexts(QWidget& host) {
    // Mirrors formTexts branch for branch, so every entry formTexts makes afterwards ends in ":
    // x".
    host.setWindowTitle("x");
    for (QWidget* w : host.findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText("x");
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText("x");
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText("x");
            e->setPlaceholderText("x");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                c->setItemText(i, "x");
        }
        // setProperty replaces the existing "title" rather than adding a new one, since it is only
        // written where it already reads valid.
        if (w->property("title").isValid())
            w->setProperty("title", "x");
    }
}

}  // namespace

// The window sets the form's texts a second time after installing its translator: that pass
// must give back every text setupUi shows, whatever was written in between. A text that setupUi
// sets outside retranslateUi (one marked untranslatable, say) would stay overwritten. Texts the
// form leaves empty are not the form's to restore.
void TestForm::retranslateRestoresEveryText() {
    Form f;
    const QStringList afterSetup = formTexts(f.host);

    // Overwriting everything first means retranslateUi must actively set each text; a text it does
    // not set would stay "x".
    overwriteTexts(f.host);
    // Proves the overwrite reached every entry, including empty ones, before retranslation is
    // judged.
    for (const QString& text : formTexts(f.host))
        QVERIFY2(text.endsWith(": x"), qPrintable(text));

    f.ui.retranslateUi(&f.host);
    const QStringList afterRetranslate = formTexts(f.host);
    // Same widget tree, so the same number of entries in the same order.
    QCOMPARE(afterRetranslate.size(), afterSetup.size());
    int restored = 0;
    for (int i = 0; i < afterSetup.size(); ++i) {
        // Entries empty after setup ("name: ") are skipped, so they may keep "x".
        if (afterSetup[i].endsWith(": "))
            continue;
        QCOMPARE(afterRetranslate[i], afterSetup[i]);
        ++restored;
    }
    // More than 200 restored entries keeps this from passing if formTexts stopped finding the
    // widgets.
    QVERIFY2(restored > 200, qPrintable(QString::number(restored)));
    QCOMPARE(f.host.windowTitle(), QStringLiteral("Torvake"));
}

// Set TORVAKE_FORM_SNAPSHOT to a folder to get one picture per page for a look by eye.
void TestForm::snapshot() {
    const QByteArray dir = qgetenv("TORVAKE_FORM_SNAPSHOT");
    // Without the variable the snapshot is skipped, not failed.
    if (dir.isEmpty())
        QSKIP("TORVAKE_FORM_SNAPSHOT not set");
    Form f;
    f.host.show();
    for (int i = 0; i < 3; ++i) {
        // Each page is made current in turn, then grabbed.
        f.ui.stackedWidget->setCurrentIndex(i);
        // Processing events lets the newly current page lay out and paint before it is grabbed.
        QCoreApplication::processEvents();
        const QString path =
            QStringLiteral("%1/form_page%2.png").arg(QString::fromLocal8Bit(dir)).arg(i);
        // grab renders the whole window; save returns false if the file cannot be written, failing
        // the test.
        QVERIFY(f.host.grab().save(path));
    }
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in declaration
// order.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
