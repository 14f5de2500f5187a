/*
 * Checks GaugeArc through its setters, getters and valueChanged signal, and through what it
 * paints. The value and range tests use a default gauge with range 0 to 100 and watch the spy and
 * the getters. The drawing tests size the gauge with setUp and let Drawn render it once into a
 * paintrecord::Recorder. They then inspect the recorded texts, pointer shapes and arcs, or grab
 * real pixels. With start and end angles of 45, the dial puts the scale start at 45 degrees
 * clockwise from straight down and the scale end at 315.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <limits>

#include "gaugearc.h"
#include "paintrecorder.h"

namespace {

// The colour the painted pointer is expected in; painting also sets pointerColor back to it, as
// paintOverwritesPointerColor shows.
const QColor kAccent(46, 189, 231);
// The value text's font; the scale numbers are sized in points.
constexpr int kValuePixels = 35;

// A gauge of 381 x 261, so that the dial is scaled (by 1.305) and centred off the origin.
struct Drawn {
    // Integer halves of the widget size, (190, 130) for 381 x 261, which the drawn angles and
    // radii are measured from.
    QPointF centre;
    paintrecord::Recorder recorder;
    // Rendering happens in the constructor, so a Drawn holds one finished recording of the gauge
    // as it is at that moment; setters called later are not captured.
    explicit Drawn(GaugeArc& gauge)
        : centre(gauge.width() / 2, gauge.height() / 2), recorder(gauge.size()) {
        gauge.render(&recorder);
    }
};

// The size is set first, so every drawing test renders at 381 x 261; the range then decides the
// scale numbers and where the value sits on the dial.
void setUp(GaugeArc& gauge, double minValue, double maxValue) {
    gauge.resize(381, 261);
    gauge.setRange(minValue, maxValue);
}

}  // namespace

class TestGaugeArc : public QObject {
    Q_OBJECT
private slots:
    void refusedValueChangesNothing_data();
    void refusedValueChangesNothing();
    void acceptedValueEmitsTruncatedInt();
    void valueBeyondIntEmitsTheNearestInt();
    void refusedRangeChangesNothing_data();
    void refusedRangeChangesNothing();
    void narrowedRangeKeepsValueOutside();
    void precisionAboveThreeRefused();
    void paintOverwritesPointerColor();
    void dialIsSquareAndCentred();
    void animationTestsBeforeStepping_data();
    void animationTestsBeforeStepping();
    void valueText_data();
    void valueText();
    void scaleNumbers_data();
    void scaleNumbers();
    void pointerAngle_data();
    void pointerAngle();
    void scaleArcsSplitAtTheValue_data();
    void scaleArcsSplitAtTheValue();
};

void TestGaugeArc::refusedValueChangesNothing_data() {
    // Each candidate is offered after the value has been set to 40 in the default range 0 to 100;
    // all of them must be refused.
    QTest::addColumn<double>("candidate");
    QTest::newRow("above the scale end") << 200.0;
    QTest::newRow("below the scale start") << -0.5;
    // Repeating the current value counts as refused: no signal is emitted.
    QTest::newRow("equal to the current value") << 40.0;
    QTest::newRow("not a number") << qQNaN();
    QTest::newRow("infinity") << qInf();
    QTest::newRow("minus infinity") << -qInf();
}

void TestGaugeArc::refusedValueChangesNothing() {
    QFETCH(double, candidate);
    GaugeArc gauge;
    // 40 lies inside the default range and is accepted; the spy is attached only afterwards, so it
    // counts only the candidate's effect.
    gauge.setValue(40.0);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setValue(candidate);

    // The displayed value staying at 40 as well shows that no animation was started.
    QCOMPARE(gauge.getValue(), 40.0);
    QCOMPARE(gauge.getCurrentValue(), 40.0);
    QCOMPARE(spy.count(), 0);
}

void TestGaugeArc::acceptedValueEmitsTruncatedInt() {
    GaugeArc gauge;
    // Widened so that the negative value is accepted.
    gauge.setRange(-450.0, 450.0);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setValue(-12.7);

    QCOMPARE(gauge.getValue(), -12.7);
    QCOMPARE(gauge.getCurrentValue(), -12.7);
    QCOMPARE(spy.count(), 1);
    // The signal carries an int truncated toward zero, -12, while the getters keep -12.7; the
    // value text, by contrast, rounds to -13.
    QCOMPARE(spy.at(0).at(0).toInt(), -12);
}

void TestGaugeArc::valueBeyondIntEmitsTheNearestInt() {
    GaugeArc gauge;
    gauge.setRange(-1e10, 1e10);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setValue(5e9);
    gauge.setValue(-5e9);

    QCOMPARE(gauge.getValue(), -5e9);
    QCOMPARE(spy.count(), 2);
    // 5e9 is above the largest int (2147483647), so the signal saturates to it instead of
    // wrapping; -5e9 likewise gives the smallest int.
    QCOMPARE(spy.at(0).at(0).toInt(), std::numeric_limits<int>::max());
    QCOMPARE(spy.at(1).at(0).toInt(), std::numeric_limits<int>::min());
}

void TestGaugeArc::refusedRangeChangesNothing_data() {
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    // Every row must leave the default range 0 to 100 in place, so each pair is refused as a
    // whole.
    QTest::newRow("equal bounds") << 10.0 << 10.0;
    QTest::newRow("reversed bounds") << 20.0 << 10.0;
    QTest::newRow("minimum not a number") << qQNaN() << 10.0;
    QTest::newRow("maximum not a number") << -10.0 << qQNaN();
    QTest::newRow("neither a number") << qQNaN() << qQNaN();
    QTest::newRow("minimum minus infinity") << -qInf() << 10.0;
    QTest::newRow("maximum infinity") << -10.0 << qInf();
    QTest::newRow("both infinite") << -qInf() << qInf();
    // Finite bounds whose span is not: the scale's steps would be infinite.
    QTest::newRow("span beyond the largest double") << -1.7e308 << 1.7e308;
    // -max + max / 2 spans 1.5 times the largest double, which overflows to infinity just as the
    // 3.4e308 span above does.
    QTest::newRow("span half again the largest double")
        << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max() / 2;
}

void TestGaugeArc::refusedRangeChangesNothing() {
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    GaugeArc gauge;

    gauge.setRange(minValue, maxValue);
    // The defaults 0 and 100 show that neither bound of the pair was taken.
    QCOMPARE(gauge.getMinValue(), 0.0);
    QCOMPARE(gauge.getMaxValue(), 100.0);

    // The single-bound setters keep the same invariant.
    gauge.setMinValue(100.0);
    // Each of these calls would make the range empty, reversed or non-finite against the untouched
    // bound, so none of them takes effect.
    gauge.setMaxValue(0.0);
    gauge.setMinValue(qQNaN());
    gauge.setMaxValue(qQNaN());
    gauge.setMinValue(-qInf());
    gauge.setMaxValue(qInf());
    QCOMPARE(gauge.getMinValue(), 0.0);
    QCOMPARE(gauge.getMaxValue(), 100.0);
}

void TestGaugeArc::narrowedRangeKeepsValueOutside() {
    GaugeArc gauge;
    gauge.setValue(8);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    // 8 now lies above the new maximum of 5, yet narrowing neither clamps the value nor emits
    // valueChanged.
    gauge.setRange(-5, 5);

    QCOMPARE(gauge.getMinValue(), -5.0);
    QCOMPARE(gauge.getMaxValue(), 5.0);
    QCOMPARE(gauge.getValue(), 8.0);
    QCOMPARE(spy.count(), 0);
}

void TestGaugeArc::precisionAboveThreeRefused() {
    GaugeArc gauge;
    // Refused from the default, so the getter still reads 0; the later refusal shows that a
    // refused call keeps whatever precision was set before.
    gauge.setPrecision(4);
    QCOMPARE(gauge.getPrecision(), 0);
    gauge.setPrecision(2);
    QCOMPARE(gauge.getPrecision(), 2);
    gauge.setPrecision(4);
    QCOMPARE(gauge.getPrecision(), 2);
}

void TestGaugeArc::paintOverwritesPointerColor() {
    GaugeArc gauge;
    gauge.resize(200, 200);
    QVERIFY(gauge.setProperty("pointerColor", QColor(255, 0, 0)));
    QCOMPARE(gauge.property("pointerColor").value<QColor>(), QColor(255, 0, 0));

    // grab() paints the widget, and painting replaces the colour written through the property with
    // the accent.
    gauge.grab();

    QCOMPARE(gauge.property("pointerColor").value<QColor>(), QColor(46, 189, 231));
}

namespace {
// Two pixels count as different when their summed per-channel distance exceeds 24, which tolerates
// small noise around the background colour.
bool differs(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 24;
}
}  // namespace

// The dial is a circle of side min(w, h) around (w / 2, h / 2); its outermost drawing is the
// accent ring of logical radius 99, i.e. 99 * 261 / 200 = 129.2 pixels here.
void TestGaugeArc::dialIsSquareAndCentred() {
    GaugeArc gauge;
    gauge.setFixedSize(381, 261);
    // A black window background makes the dial's edge stand out against the corner pixel, which is
    // sampled as the background.
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::Window, Qt::black);
    gauge.setPalette(palette);
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(381, 261));

    // (2, 2) lies far to the left of the dial, whose leftmost point is near x = 190 - 129.2 =
    // 60.8.
    const QRgb background = image.pixel(2, 2);
    int left = -1;
    int right = -1;
    // Scans the row through the centre, y = 130, and keeps the first and last pixels that differ
    // from the background: the dial's horizontal extent.
    for (int x = 0; x < image.width(); ++x) {
        if (differs(image.pixel(x, 130), background)) {
            if (left < 0) {
                left = x;
            }
            right = x;
        }
    }
    int top = -1;
    int bottom = -1;
    // The same scan down the column x = 190; the expected ends are near 130 ± 129.2, that is 0.8
    // and 259.2, just inside the 261-pixel height.
    for (int y = 0; y < image.height(); ++y) {
        if (differs(image.pixel(190, y), background)) {
            if (top < 0) {
                top = y;
            }
            bottom = y;
        }
    }

    // The dial is scaled by the shorter side: 261 / 200 = 1.305, and 99 × 1.305 ≈ 129.2. A dial
    // scaled by the 381-pixel width would overflow vertically and fail the top and bottom checks.
    const double radius = 99 * 261.0 / 200.0;
    QVERIFY2(qAbs(left - (190 - radius)) <= 1.5, qPrintable(QString::number(left)));
    QVERIFY2(qAbs(right - (190 + radius)) <= 1.5, qPrintable(QString::number(right)));
    QVERIFY2(qAbs(top - (130 - radius)) <= 1.5, qPrintable(QString::number(top)));
    QVERIFY2(qAbs(bottom - (130 + radius)) <= 1.5, qPrintable(QString::number(bottom)));

    // The outermost pixel belongs to the accent ring, not to a scaled-up inner ring.
    const QRgb ring = image.pixel(left, 130);
    // The accent (46, 189, 231) has blue and green well above red, which a grey pixel would not
    // pass.
    QVERIFY(qBlue(ring) > qRed(ring) + 40);
    QVERIFY(qGreen(ring) > qRed(ring) + 30);
}

void TestGaugeArc::animationTestsBeforeStepping_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("movingTicks");
    QTest::addColumn<double>("finalValue");
    // A step of 0.5 per tick fits every row. 20 ticks land exactly on 10. For 1.2 the value goes
    // 0.5, 1.0, 1.5, so it stops past the target rather than short of it.
    QTest::newRow("lands on a multiple of the step") << 10.0 << 20 << 10.0;
    QTest::newRow("overshoots by up to one step") << 1.2 << 3 << 1.5;
    QTest::newRow("backwards overshoots downward") << -1.2 << 3 << -1.5;
}

void TestGaugeArc::animationTestsBeforeStepping() {
    QFETCH(double, target);
    QFETCH(int, movingTicks);
    QFETCH(double, finalValue);
    GaugeArc gauge;
    gauge.setRange(-100.0, 100.0);
    gauge.setAnimation(true);
    // The animation timer is found among the gauge's children and stays idle until a value is set.
    QTimer* timer = gauge.findChild<QTimer*>();
    QVERIFY(timer != nullptr);
    QVERIFY(!timer->isActive());

    gauge.setValue(target);
    QVERIFY(timer->isActive());
    // Setting the value only starts the timer; the displayed value stays at the start value 0
    // until updateValue runs.
    QCOMPARE(gauge.getCurrentValue(), 0.0);

    for (int tick = 0; tick < movingTicks; ++tick) {
        const double before = gauge.getCurrentValue();
        // updateValue is called directly instead of waiting for the timer, so each tick is
        // deterministic.
        gauge.updateValue();
        QVERIFY(gauge.getCurrentValue() != before);
        QVERIFY(timer->isActive());
    }
    // One more tick after the moving ones finds the value at or past the target, stops the timer
    // and leaves the value as it is.
    gauge.updateValue();
    QVERIFY(!timer->isActive());
    QCOMPARE(gauge.getCurrentValue(), finalValue);
    // The target keeps the requested value even though the displayed value overshot it.
    QCOMPARE(gauge.getValue(), target);
}

void TestGaugeArc::valueText_data() {
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("-12.7 rounds to -13 without decimals") << -450.0 << 450.0 << 0 << -12.7 << "-13";
    QTest::newRow("-12.7 with two decimals") << -450.0 << 450.0 << 2 << -12.7 << "-12.70";
    QTest::newRow("a whole number with two decimals") << 0.0 << 100.0 << 2 << 40.0 << "40.00";
    // 0.996 at two decimals rounds to 1.00, carrying across the decimal point.
    QTest::newRow("rounding carries into the units") << 0.0 << 100.0 << 2 << 0.996 << "1.00";
    QTest::newRow("a wheel position without decimals") << -540.0 << 540.0 << 0 << 270.0 << "270";
    QTest::newRow("the start value") << -450.0 << 450.0 << 0 << 0.0 << "0";
}

void TestGaugeArc::valueText() {
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(int, precision);
    QFETCH(double, value);
    QFETCH(QString, text);
    GaugeArc gauge;
    setUp(gauge, minValue, maxValue);
    gauge.setPrecision(precision);
    gauge.setValue(value);

    const Drawn drawn(gauge);
    // Only texts drawn at the value font's pixel size are compared, so the scale numbers are left
    // out.
    QCOMPARE(paintrecord::textsOfPixelSize(drawn.recorder, kValuePixels), QStringList{text});
}

void TestGaugeArc::scaleNumbers_data() {
    QTest::addColumn<int>("precision");
    QTest::addColumn<QStringList>("numbers");
    // -450 to 450 split into ten divisions gives steps of 90 and eleven labels, both ends
    // included.
    QTest::newRow("no decimals") << 0 << QStringList{"-450", "-360", "-270", "-180", "-90", "0",
                                                     "90",   "180",  "270",  "360",  "450"};
    QTest::newRow("two decimals") << 2 << QStringList{"-450.00", "-360.00", "-270.00", "-180.00",
                                                      "-90.00",  "0.00",    "90.00",   "180.00",
                                                      "270.00",  "360.00",  "450.00"};
}

void TestGaugeArc::scaleNumbers() {
    QFETCH(int, precision);
    QFETCH(QStringList, numbers);
    GaugeArc gauge;
    setUp(gauge, -450, 450);
    gauge.setPrecision(precision);

    const Drawn drawn(gauge);
    // -1 selects texts whose font has no pixel size, as QFont reports for fonts sized in points:
    // these are the scale numbers.
    QCOMPARE(paintrecord::textsOfPixelSize(drawn.recorder, -1), numbers);
}

void TestGaugeArc::pointerAngle_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("endAngle");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("angle");  // degrees clockwise from straight down
    // Range -450 .. 450.
    const int indicator = GaugeArc::PointerStyle_Indicator;
    QTest::newRow("scale start points bottom left") << indicator << 45 << 45 << -450.0 << 45.0;
    QTest::newRow("middle points up") << indicator << 45 << 45 << 0.0 << 180.0;
    QTest::newRow("scale end points bottom right") << indicator << 45 << 45 << 450.0 << 315.0;
    QTest::newRow("a quarter in") << indicator << 45 << 45 << -225.0 << 112.5;
    // Start 30 and end 60 also leave 270 degrees, so the scale end lies at 30 + 270 = 300.
    QTest::newRow("other start and end angles") << indicator << 30 << 60 << 450.0 << 300.0;
    // 225 is three quarters of the way along the range, so 45 + 270 × 0.75 = 247.5 for each
    // pointer style.
    QTest::newRow("circle pointer")
        << int(GaugeArc::PointerStyle_Circle) << 45 << 45 << 225.0 << 247.5;
    QTest::newRow("indicator with a line")
        << int(GaugeArc::PointerStyle_IndicatorR) << 45 << 45 << 225.0 << 247.5;
    QTest::newRow("triangle pointer")
        << int(GaugeArc::PointerStyle_Triangle) << 45 << 45 << 225.0 << 247.5;
}

// The pointer is what is drawn in the accent colour away from the centre discs.
void TestGaugeArc::pointerAngle() {
    QFETCH(int, style);
    QFETCH(int, startAngle);
    QFETCH(int, endAngle);
    QFETCH(double, value);
    QFETCH(double, angle);
    GaugeArc gauge;
    setUp(gauge, -450, 450);
    gauge.setPointerStyle(GaugeArc::PointerStyle(style));
    gauge.setStartAngle(startAngle);
    gauge.setEndAngle(endAngle);
    gauge.setValue(value);

    const Drawn drawn(gauge);
    // Every accent shape found away from the centre must lie within half a degree of the expected
    // angle; an empty list means no pointer was found at all.
    const QList<double> angles = paintrecord::pointerAngles(drawn.recorder, drawn.centre, kAccent);
    QVERIFY(!angles.isEmpty());
    for (double drawnAngle : angles)
        QVERIFY2(qAbs(drawnAngle - angle) < 0.5, qPrintable(QString::number(drawnAngle)));
}

void TestGaugeArc::scaleArcsSplitAtTheValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("split");  // dial angle of the value
    QTest::newRow("at the scale start") << -450.0 << 45.0;
    QTest::newRow("in the middle") << 0.0 << 180.0;
    QTest::newRow("at the scale end") << 450.0 << 315.0;
    QTest::newRow("a quarter in") << -225.0 << 112.5;
}

// Each of the two scale arcs is drawn in two pieces that meet at the value: together they run
// from the scale start at the bottom left over the top to the scale end at the bottom right,
// and nothing of them crosses the gap at the bottom.
void TestGaugeArc::scaleArcsSplitAtTheValue() {
    QFETCH(double, value);
    QFETCH(double, split);
    // An unusual colour, so that only the scale arcs pass the filter below.
    const QColor arcColor(1, 2, 3);
    GaugeArc gauge;
    setUp(gauge, -450, 450);
    gauge.setArcColor(arcColor);
    gauge.setValue(value);

    const Drawn drawn(gauge);
    // Turns pixel distances back into logical units, so a shape's first point can be matched to a
    // ring by its rounded radius.
    const double scale = 261 / 200.0;
    for (int radius : {80, 72}) {
        // The inner ring wears the same colour, one unit wide.
        const auto spans = paintrecord::dialSpans(
            drawn.recorder, drawn.centre, [&](const paintrecord::Shape& shape) {
                const double at = QLineF(drawn.centre, shape.devicePoints().first()).length();
                return shape.pen.color() == arcColor && shape.pen.widthF() == 2 &&
                       qRound(at / scale) == radius;
            });
        // Each ring must match the scale split at the value, running from 45 to the split and from
        // there to 315; on failure, the message lists the spans that were found.
        QVERIFY2(paintrecord::sameSpans(spans, paintrecord::splitScale(45, split, 315)),
                 qPrintable(QString("radius %1:").arg(radius) + paintrecord::spansText(spans)));
    }
}

QTEST_MAIN(TestGaugeArc)
#include "tst_gaugearc.moc"
