/*
 * Checks ProgressBarWait, a frameless translucent dialog that animates a wait indicator in several
 * bar styles. A single child QTimer advances the phase (currentValue) from construction onward,
 * wrapping after maxValue. Most tests stretch the interval so that the phase stays where the test
 * put it. Paint renders the dialog onto a transparent image, so any alpha above 0 is drawn.
 * enlarge makes the dialog 400 x 400, and logicalPixel maps logical points from -100 to 100 around
 * the centre onto it at scale 2. The tests then sample alpha and colour at computed points for
 * each style: spokes, arc halves, sectors, dots and circles.
 */
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>
#include <QtMath>
#include <QtTest>

#include "progressbarwait.h"

namespace {

// The default foreground and background colours that construction() expects; the paint tests look
// for the indicator in these.
const QColor kForeground(100, 184, 255);
const QColor kBackground(255, 255, 255);

// The dialog painted onto a transparent image: alpha shows exactly what it draws.
QImage paint(ProgressBarWait& dialog, const QString& grabName) {
    QImage image(dialog.size(), QImage::Format_ARGB32);
    // Starting fully transparent lets paintedPixels and the alpha checks count only what the
    // dialog itself draws.
    image.fill(Qt::transparent);
    dialog.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString folder = QStringLiteral(TORVAKE_BINARY_DIR "/grabs/updater");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + grabName + QStringLiteral(".png"));
    return image;
}

// A 400 x 400 dialog draws at scale 2, so logical points map to pixel centres cleanly.
void enlarge(ProgressBarWait& dialog) {
    // The constructor caps the size at 80 x 60, and resize() is clamped to the maximum size, so
    // the cap has to be raised first.
    dialog.setMaximumSize(400, 400);
    dialog.resize(400, 400);
}

// Pixel of the logical point (x, y) in a 400 x 400 dialog.
QRgb logicalPixel(const QImage& image, double x, double y) {
    // For example, logical (0, 72.5) maps to pixel (200, 345).
    return image.pixel(qRound(200 + 2 * x), qRound(200 + 2 * y));
}

// The point at angle `degrees` (counter-clockwise on screen) and distance `distance`.
QPointF at(double degrees, double distance) {
    const double radians = qDegreesToRadians(degrees);
    // y is negated because screen y grows downward; at(90, 60) is (0, -60), straight up.
    return QPointF(distance * qCos(radians), -distance * qSin(radians));
}

bool isColour(QRgb pixel, const QColor& color) {
    // Needs a nearly opaque pixel with each channel within 9 of the colour.
    return qAlpha(pixel) > 240 && qAbs(qRed(pixel) - color.red()) < 10 &&
           qAbs(qGreen(pixel) - color.green()) < 10 && qAbs(qBlue(pixel) - color.blue()) < 10;
}

int paintedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha at all counts as painted, so even faint antialiasing shows up.
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

class TestProgressBarWait : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void phaseWrapsAfterMaxValue_data();
    void phaseWrapsAfterMaxValue();
    void setMaxValueRestartsPhaseOnlyWhenChanged();
    void setIntervalRetimesTimer();
    void shownDialogIsEightyBySixty();
    void closeHidesAndSignals();
    void lineOpacitiesAtPhaseZero();
    void lineOpacitiesFollowPhaseAndDirection_data();
    void lineOpacitiesFollowPhaseAndDirection();
    void arcIsTwoHalvesWithDots();
    void pieAndRingShowOneSector_data();
    void pieAndRingShowOneSector();
    void roundCircleDotsFadeRoundTheWheel();
    void singleCircleRadiusFollowsPhase();
    void doubleCircleRadiiMoveWithEveryPaint();
    void percentTextDrawsOverIndicator();
    void maxValueBelowOneDrawsNothing_data();
    void maxValueBelowOneDrawsNothing();
};

void TestProgressBarWait::construction() {
    QWidget parent;
    ProgressBarWait dialog(&parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Masking the flags keeps only the window type, which must be a plain dialog.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(dialog.windowOpacity(), 1.0);
    QCOMPARE(dialog.maximumSize(), QSize(80, 60));
    QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(22, 22, 26);"));
    QCOMPARE(dialog.sizeHint(), QSize(100, 100));
    QCOMPARE(dialog.minimumSizeHint(), QSize(20, 20));
    QCOMPARE(dialog.getBarStyle(), ProgressBarWait::BarStyle_Line);
    QCOMPARE(dialog.property("barStyle").toInt(), 3);
    QCOMPARE(dialog.getMaxValue(), 10);
    QCOMPARE(dialog.getInterval(), 100);
    QCOMPARE(dialog.getCurrentValue(), 0);
    QVERIFY(dialog.getClockWise());
    QVERIFY(!dialog.getShowPercent());
    QCOMPARE(dialog.getForeground(), kForeground);
    QCOMPARE(dialog.getBackground(), kBackground);
    // The animation runs from construction, shown or not.
    const auto timers = dialog.findChildren<QTimer*>();
    // Exactly one timer child exists, and it is already running before the dialog is shown.
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isActive());
    QCOMPARE(timers.first()->interval(), 100);
    QVERIFY(!dialog.isVisible());
    // QTRY_VERIFY spins the event loop until a tick moves the phase, which proves that the
    // animation runs while the dialog is hidden.
    QTRY_VERIFY(dialog.getCurrentValue() != 0);
}

void TestProgressBarWait::phaseWrapsAfterMaxValue_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("next");
    QTest::newRow("phase 0 steps to 1") << 0 << 1;
    // The phase goes from 0 up to maxValue inclusive, which is 11 steps for maxValue 10; anything
    // at or above maxValue wraps to 0.
    QTest::newRow("phase 9 steps to 10") << 9 << 10;
    QTest::newRow("phase 10 wraps to 0") << 10 << 0;
    QTest::newRow("phase beyond maxValue wraps to 0") << 12 << 0;
}

void TestProgressBarWait::phaseWrapsAfterMaxValue() {
    QFETCH(int, phase);
    QFETCH(int, next);
    ProgressBarWait dialog;
    dialog.setInterval(1000000);  // no stray tick during the step
    dialog.setCurrentValue(phase);
    // The phase is stepped by hand, so the test does not wait for the timer.
    dialog.updateValue();
    QCOMPARE(dialog.getCurrentValue(), next);
}

void TestProgressBarWait::setMaxValueRestartsPhaseOnlyWhenChanged() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    dialog.setCurrentValue(7);
    // Setting the maximum it already has keeps phase 7; a different maximum, as in the next call,
    // restarts at 0.
    dialog.setMaxValue(10);
    QCOMPARE(dialog.getCurrentValue(), 7);
    dialog.setMaxValue(12);
    QCOMPARE(dialog.getCurrentValue(), 0);
    QCOMPARE(dialog.getMaxValue(), 12);
}

void TestProgressBarWait::setIntervalRetimesTimer() {
    ProgressBarWait dialog;
    // The new interval takes effect on the running timer, which stays active.
    dialog.setInterval(250);
    QTimer* timer = dialog.findChild<QTimer*>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 250);
    QVERIFY(timer->isActive());
}

void TestProgressBarWait::shownDialogIsEightyBySixty() {
    QWidget window;
    window.resize(538, 201);
    window.show();
    ProgressBarWait dialog(&window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The 80 x 60 cap holds for a shown dialog.
    QCOMPARE(dialog.size(), QSize(80, 60));
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_80x60"));
    // Scale 0.3: the lines run from 15 to 28.5 pixels from the centre (40, 30), 3 pixels wide.
    // Spoke 0 points straight down from the centre.
    QVERIFY(qAlpha(image.pixel(40, 30 + 22)) > 0);
    QCOMPARE(qAlpha(image.pixel(40, 30 + 12)), 0);
    QCOMPARE(qAlpha(image.pixel(40 + 3, 30 + 22)), 0);
    QCOMPARE(qAlpha(image.pixel(40, 30)), 0);
}

void TestProgressBarWait::closeHidesAndSignals() {
    QWidget window;
    window.show();
    ProgressBarWait dialog(&window);
    QSignalSpy closed(&dialog, &ProgressBarWait::CloseWindows);
    dialog.show();
    QVERIFY(dialog.isVisible());
    // close() hides the dialog and emits CloseWindows(true) each time, and the dialog can be shown
    // and closed again.
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    dialog.show();
    QVERIFY(dialog.isVisible());
    dialog.close();
    QCOMPARE(closed.count(), 2);
}

void TestProgressBarWait::lineOpacitiesAtPhaseZero() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_line_phase0"));
    // Line i is turned i x 36 degrees clockwise from straight down; its middle is 72.5 away.
    const int expected[] = {30, 230, 204, 179, 153, 128, 102, 77, 51, 30};
    for (int i = 1; i < 10; ++i) {
        const double turn = qDegreesToRadians(36.0 * i);
        // The spoke turns clockwise from straight down: x = -72.5 sin t and y = 72.5 cos t, where
        // 72.5 is the middle of the 45..100 span.
        const QRgb pixel = logicalPixel(image, -72.5 * qSin(turn), 72.5 * qCos(turn));
        QVERIFY2(qAbs(qAlpha(pixel) - expected[i]) <= 2,
                 qPrintable(QStringLiteral("line %1: alpha %2").arg(i).arg(qAlpha(pixel))));
    }
    // Lines 0 and 10 lie on each other, both at the floor of 30.
    const int stacked = qAlpha(logicalPixel(image, 0, 72.5));
    // Two layers of alpha 30 composite to 30 + 30 x (1 - 30/255), which is about 56.
    QVERIFY2(qAbs(stacked - 56) <= 2, qPrintable(QString::number(stacked)));
    // Width 10, round caps: from 45 to 100 along the spoke, 5 to each side.
    QCOMPARE(qAlpha(logicalPixel(image, 0, 40)), 0);
    QCOMPARE(qAlpha(logicalPixel(image, 0, 98)) > 0, true);
    QCOMPARE(qAlpha(logicalPixel(image, 7, 72.5)), 0);
}

void TestProgressBarWait::lineOpacitiesFollowPhaseAndDirection_data() {
    QTest::addColumn<bool>("clockWise");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("brightestTurn");  // degrees clockwise from straight down
    QTest::newRow("clockwise phase 3: brightest line 4 at 144 degrees") << true << 3 << 144.0;
    QTest::newRow("anticlockwise phase 3: brightest line 4 at -144 degrees")
        << false << 3 << -144.0;
}

void TestProgressBarWait::lineOpacitiesFollowPhaseAndDirection() {
    QFETCH(bool, clockWise);
    QFETCH(int, phase);
    QFETCH(double, brightestTurn);
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setClockWise(clockWise);
    dialog.setCurrentValue(phase);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_line_turn"));
    const double turn = qDegreesToRadians(brightestTurn);
    const QRgb brightest = logicalPixel(image, -72.5 * qSin(turn), 72.5 * qCos(turn));
    QVERIFY(qAbs(qAlpha(brightest) - 230) <= 2);
    // The line at the phase itself is at the floor.
    const double phaseTurn = qDegreesToRadians(brightestTurn - (clockWise ? 36 : -36));
    QVERIFY(qAlpha(logicalPixel(image, -72.5 * qSin(phaseTurn), 72.5 * qCos(phaseTurn))) <= 32);
}

void TestProgressBarWait::arcIsTwoHalvesWithDots() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(ProgressBarWait::BarStyle_Arc);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_arc"));
    // Phase 0: A = 0, B = 180. The foreground half lies above, the background half below,
    // divided by an S through the centre; dots at (49, 0) in fg and (-49, 0) in bg.
    QVERIFY(isColour(logicalPixel(image, 0, -80), kForeground));
    QVERIFY(isColour(logicalPixel(image, 0, 80), kBackground));
    QVERIFY(isColour(logicalPixel(image, 49, 0), kForeground));
    QVERIFY(isColour(logicalPixel(image, -49, 0), kBackground));
    QVERIFY(isColour(logicalPixel(image, -49, 30), kForeground));  // lower bulge of the front half
    QVERIFY(isColour(logicalPixel(image, 49, -30), kBackground));  // upper bulge of the back half
    // The top row of pixels stays undrawn, so the arc keeps inside the logical square.
    QCOMPARE(qAlpha(logicalPixel(image, 0, -99.8)), 0);
}

void TestProgressBarWait::pieAndRingShowOneSector_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("inside");   // degrees of a point in the foreground sector
    QTest::addColumn<double>("outside");  // degrees of a point in the background
    QTest::addColumn<double>("distance");
    QTest::newRow("pie phase 0: 60 degrees from 0")
        << int(ProgressBarWait::BarStyle_Pie) << 0 << 30.0 << -30.0 << 60.0;
    QTest::newRow("pie phase 2 clockwise: from -64")
        << int(ProgressBarWait::BarStyle_Pie) << 2 << -34.0 << 30.0 << 60.0;
    QTest::newRow("ring phase 0: quarter from 0")
        << int(ProgressBarWait::BarStyle_Ring) << 0 << 45.0 << 180.0 << 84.0;
    QTest::newRow("ring phase 3 clockwise: quarter from -96")
        << int(ProgressBarWait::BarStyle_Ring) << 3 << -51.0 << 45.0 << 84.0;
}

void TestProgressBarWait::pieAndRingShowOneSector() {
    QFETCH(int, style);
    QFETCH(int, phase);
    QFETCH(double, inside);
    QFETCH(double, outside);
    QFETCH(double, distance);
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(static_cast<ProgressBarWait::BarStyle>(style));
    dialog.setCurrentValue(phase);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_style%1").arg(style));
    // at() gives screen points counter-clockwise from the positive x axis, matching the degree
    // columns.
    const QPointF in = at(inside, distance);
    const QPointF out = at(outside, distance);
    QVERIFY(isColour(logicalPixel(image, in.x(), in.y()), kForeground));
    QVERIFY(isColour(logicalPixel(image, out.x(), out.y()), kBackground));
    if (style == ProgressBarWait::BarStyle_Ring) {
        QCOMPARE(qAlpha(logicalPixel(image, 0, 0)), 0);  // a ring: nothing inside radius 69
        QCOMPARE(qAlpha(logicalPixel(image, 60, 0)), 0);
    }
}

void TestProgressBarWait::roundCircleDotsFadeRoundTheWheel() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(ProgressBarWait::BarStyle_RoundCircle);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_roundcircle"));
    // Phase 0, clockwise: dot i at (82.5 cos 36i, 82.5 sin 36i), opacity i x 25.5, at least 30.
    const int expected[] = {30, 30, 51, 76, 102, 127, 153, 178, 204, 229};
    for (int i = 0; i < 10; ++i) {
        const double t = qDegreesToRadians(36.0 * i);
        // The integer corner shifts the dot by up to one logical unit: sample its middle.
        const QRgb pixel = logicalPixel(image, 82.5 * qCos(t), 82.5 * qSin(t));
        QVERIFY2(qAbs(qAlpha(pixel) - expected[i]) <= 2,
                 qPrintable(QStringLiteral("dot %1: alpha %2").arg(i).arg(qAlpha(pixel))));
    }
}

void TestProgressBarWait::singleCircleRadiusFollowsPhase() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(ProgressBarWait::BarStyle_SingleCircle);
    dialog.setCurrentValue(3);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_singlecircle"));
    // At phase 3 the circle's edge lies between 28 and 32 logical units from the centre.
    QVERIFY(isColour(logicalPixel(image, 28, 0), kForeground));
    QCOMPARE(qAlpha(logicalPixel(image, 32, 0)), 0);
}

void TestProgressBarWait::doubleCircleRadiiMoveWithEveryPaint() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(ProgressBarWait::BarStyle_DoubleCircle);
    // First paint: left 20 grows to 26, right 40 shrinks to 34.
    QImage image = paint(dialog, QStringLiteral("progressbarwait_doublecircle"));
    // The left circle is centred at -50: 25 toward the centre is inside radius 26, and 27 outward
    // is past it.
    QVERIFY(isColour(logicalPixel(image, -50 + 25, 0), kForeground));
    QCOMPARE(qAlpha(logicalPixel(image, -50 - 27, 0)), 0);
    // The right circle is centred at 50, with radius 34 after the first paint.
    QVERIFY(isColour(logicalPixel(image, 50 + 33, 0), kBackground));
    QCOMPARE(qAlpha(logicalPixel(image, 50 + 35, 0)), 0);
    // Second paint: 32 and 28.
    image = paint(dialog, QStringLiteral("progressbarwait_doublecircle2"));
    QVERIFY(isColour(logicalPixel(image, -50 - 31, 0), kForeground));
    QCOMPARE(qAlpha(logicalPixel(image, 50 + 29, 0)), 0);
    // A resize starts again from 20 and 40.
    dialog.resize(398, 398);
    dialog.resize(400, 400);
    image = paint(dialog, QStringLiteral("progressbarwait_doublecircle3"));
    QCOMPARE(qAlpha(logicalPixel(image, -50 - 27, 0)), 0);
    QVERIFY(isColour(logicalPixel(image, 50 + 33, 0), kBackground));
}

void TestProgressBarWait::percentTextDrawsOverIndicator() {
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    // The single circle of phase 0 has radius 0: whatever shows is the text.
    dialog.setBarStyle(ProgressBarWait::BarStyle_SingleCircle);
    // With radius 0 and no percent text, the image stays fully transparent.
    QCOMPARE(paintedPixels(paint(dialog, QStringLiteral("progressbarwait_nopercent"))), 0);
    dialog.setShowPercent(true);
    const QImage image = paint(dialog, QStringLiteral("progressbarwait_percent"));
    QVERIFY(paintedPixels(image) > 200);
    // Centred: the text stays within the middle band.
    for (int x = 0; x < image.width(); ++x) {
        // Rows 20 and 380 are 180 pixels from the centre, and the centred text must not reach
        // them.
        QCOMPARE(qAlpha(image.pixel(x, 20)), 0);
        QCOMPARE(qAlpha(image.pixel(x, 380)), 0);
    }
}

void TestProgressBarWait::maxValueBelowOneDrawsNothing_data() {
    QTest::addColumn<int>("style");
    // Each style from Arc to Ring becomes a row, tagged with its enum key name through QMetaEnum.
    for (int style = ProgressBarWait::BarStyle_Arc; style <= ProgressBarWait::BarStyle_Ring;
         ++style) {
        QTest::newRow(QMetaEnum::fromType<ProgressBarWait::BarStyle>().valueToKey(style)) << style;
    }
}

void TestProgressBarWait::maxValueBelowOneDrawsNothing() {
    QFETCH(int, style);
    ProgressBarWait dialog;
    dialog.setInterval(1000000);
    enlarge(dialog);
    dialog.setBarStyle(static_cast<ProgressBarWait::BarStyle>(style));
    dialog.setShowPercent(true);
    // A maxValue of 0 or below draws nothing for any style, not even the percent text that was
    // turned on.
    dialog.setMaxValue(0);
    QCOMPARE(paintedPixels(paint(dialog, QStringLiteral("progressbarwait_max0"))), 0);
    dialog.setMaxValue(-3);
    QCOMPARE(paintedPixels(paint(dialog, QStringLiteral("progressbarwait_max0"))), 0);
}

// QTEST_MAIN builds a QApplication for the widget dialog; the .moc include serves the Q_OBJECT
// test class declared in this .cpp.
QTEST_MAIN(TestProgressBarWait)
#include "tst_updater_progressbarwait.moc"
