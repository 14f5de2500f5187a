/*
 * Checks GaugeSimple through its setters, the property system, the valueChanged signal and its
 * painting. Its range, value and animation step are exposed as double properties but read back as
 * whole numbers. The drawing tests render the widget into a paintrecord::Recorder and tell texts
 * apart by font pixel size: scale numbers, title and value. They pick shapes out by pen width and
 * colour, while the colour tests grab real pixels. Several tests show that painting changes state
 * itself. It resets the pointer and used colours to the accent and sets the overlay alpha to 30
 * when the overlay is on.
 */
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gaugesimple.h"
#include "paintrecorder.h"

namespace {

// The colour the pointer, the used arc and the centre disc are expected in after any paint.
const QColor kAccent(46, 189, 231);

// These pixel sizes let the scale numbers, the title and the value text be told apart in a
// recording.
constexpr int kNumberPixels = 18;
constexpr int kTitlePixels = 20;
constexpr int kValuePixels = 9;

// Renders the gauge once, as it currently is, and keeps only the texts drawn at the given pixel
// size.
QStringList drawnTexts(GaugeSimple& gauge, int pixelSize) {
    paintrecord::Recorder recorder(gauge.size());
    gauge.render(&recorder);
    return paintrecord::textsOfPixelSize(recorder, pixelSize);
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // Public, so a test can reset it after the first paint and count only the later ones.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // Returning false passes the paint event on to the widget, so counting does not suppress
        // drawing.
        return false;
    }
};

}  // namespace

class TestGaugeSimple final : public QObject {
    Q_OBJECT

private slots:
    void scaleNumbers_data();
    void scaleNumbers();
    void valueText_data();
    void valueText();
    void doublePropertiesStoreIntegers_data();
    void doublePropertiesStoreIntegers();
    void setValueFilter_data();
    void setValueFilter();
    void rangeChanges_data();
    void rangeChanges();
    void titleRepaint_data();
    void titleRepaint();
    void titleShowsFromNextPaint();
    void paintResetsAccentColours();
    void overlayOpacity_data();
    void overlayOpacity();
    void animationEndsAtOrPastTarget_data();
    void animationEndsAtOrPastTarget();
    void nonPositiveDivisionsDrawWithoutCrash_data();
    void nonPositiveDivisionsDrawWithoutCrash();
    void pointerAngle_data();
    void pointerAngle();
    void arcFillsUpToTheValue_data();
    void arcFillsUpToTheValue();
};

void TestGaugeSimple::scaleNumbers_data() {
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("scaleMajor");
    QTest::addColumn<QStringList>("numbers");

    // 4095 / 5 = 819 exactly, so the last number lands on the maximum.
    QTest::newRow("axis range with five divisions ends exactly at 4095")
        << 0 << 4095 << 5 << QStringList{"0", "819", "1638", "2457", "3276", "4095"};
    // 4095 / 10 truncates to 409, and 10 × 409 = 4090: the step is a whole number, so the scale
    // stops five short of 4095.
    QTest::newRow("axis range with ten divisions stops five short at 4090")
        << 0 << 4095 << 10 << QStringList{"0",    "409",  "818",  "1227", "1636", "2045",
                                          "2454", "2863", "3272", "3681", "4090"};
    QTest::newRow("default range")
        << 0 << 100 << 10
        << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
    // A span of 100 in four steps of 25, counted up from -50.
    QTest::newRow("negative start counts up from the minimum")
        << -50 << 50 << 4 << QStringList{"-50", "-25", "0", "25", "50"};
    // Seven-digit numbers are written in exponent form with trailing zeros dropped, so 1000000
    // becomes 1e+06.
    QTest::newRow("seven-digit numbers use the exponent form")
        << 0 << 2000000 << 2 << QStringList{"0", "1e+06", "2e+06"};
}

void TestGaugeSimple::scaleNumbers() {
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, scaleMajor);
    QFETCH(QStringList, numbers);

    GaugeSimple gauge;
    // The size only has to leave room to draw; the tests compare the texts, not their positions.
    gauge.resize(231, 201);
    gauge.setRange(minValue, maxValue);
    gauge.setScaleMajor(scaleMajor);

    QCOMPARE(drawnTexts(gauge, kNumberPixels), numbers);
}

void TestGaugeSimple::valueText_data() {
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero at start") << 0 << 4095 << 0 << "0";
    QTest::newRow("axis value") << 0 << 4095 << 2048 << "2048";
    QTest::newRow("negative value") << -100 << 100 << -13 << "-13";
    QTest::newRow("six digits stay plain") << 0 << 999999 << 123456 << "123456";
    // 1234567 has seven digits, so it is rounded to six significant digits: 1.23457e+06.
    QTest::newRow("seven digits round to six significant in exponent form")
        << 0 << 9999999 << 1234567 << "1.23457e+06";
}

void TestGaugeSimple::valueText() {
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, value);
    QFETCH(QString, text);

    GaugeSimple gauge;
    gauge.resize(200, 200);
    gauge.setRange(minValue, maxValue);
    gauge.setValue(value);

    QCOMPARE(drawnTexts(gauge, kValuePixels), QStringList{text});
}

void TestGaugeSimple::doublePropertiesStoreIntegers_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");

    // Each value is written as a double through setProperty and read back as a double holding a
    // whole number, truncated toward zero.
    QTest::newRow("maxValue 4095.9 truncates to 4095")
        << QByteArray("maxValue") << 4095.9 << 4095.0;
    QTest::newRow("maxValue as the form writes it") << QByteArray("maxValue") << 4095.0 << 4095.0;
    QTest::newRow("minValue truncates toward zero") << QByteArray("minValue") << -3.7 << -3.0;
    QTest::newRow("value truncates") << QByteArray("value") << 42.9 << 42.0;
    QTest::newRow("animationStep truncates") << QByteArray("animationStep") << 2.5 << 2.0;
    // Refused writes keep the defaults: range 0..100, value 0.
    QTest::newRow("maxValue infinity refused") << QByteArray("maxValue") << qInf() << 100.0;
    QTest::newRow("minValue minus infinity refused") << QByteArray("minValue") << -qInf() << 0.0;
    // -3e9 lies below the smallest int, so it is refused rather than stored.
    QTest::newRow("minValue beyond int refused") << QByteArray("minValue") << -3e9 << 0.0;
    QTest::newRow("value not a number refused") << QByteArray("value") << qQNaN() << 0.0;
    QTest::newRow("value infinity refused") << QByteArray("value") << qInf() << 0.0;
}

void TestGaugeSimple::doublePropertiesStoreIntegers() {
    QFETCH(QByteArray, property);
    QFETCH(double, written);
    QFETCH(double, stored);

    GaugeSimple gauge;
    QVERIFY(gauge.setProperty(property, written));
    const QVariant read = gauge.property(property);
    // The property type stays double even though the stored value is a whole number.
    QCOMPARE(read.userType(), int(QMetaType::Double));
    QCOMPARE(read.toDouble(), stored);
    // A static property: writing it must not have created a dynamic one.
    QVERIFY(!gauge.dynamicPropertyNames().contains(property));
}

void TestGaugeSimple::setValueFilter_data() {
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("expectedValue");
    QTest::addColumn<QList<int>>("expectedSignals");

    // Range 0 .. 4095, as on the calibration page.
    QTest::newRow("above the maximum is ignored") << 100 << 4096 << 100 << QList<int>{};
    QTest::newRow("below the minimum is ignored") << 100 << -1 << 100 << QList<int>{};
    // Repeating the current value emits nothing.
    QTest::newRow("equal value is ignored") << 0 << 0 << 0 << QList<int>{};
    // The maximum itself is accepted, so the range bounds are inclusive.
    QTest::newRow("the maximum itself is accepted") << 0 << 4095 << 4095 << QList<int>{4095};
    QTest::newRow("a smaller value is accepted") << 300 << 200 << 200 << QList<int>{200};
}

void TestGaugeSimple::setValueFilter() {
    QFETCH(int, initial);
    QFETCH(int, next);
    QFETCH(int, expectedValue);
    QFETCH(QList<int>, expectedSignals);

    GaugeSimple gauge;
    // The maximum is raised before the first setValue, because 4095 lies outside the default range
    // 0 to 100.
    gauge.setProperty("maxValue", 4095.0);
    gauge.setValue(initial);
    QSignalSpy spy(&gauge, &GaugeSimple::valueChanged);

    gauge.setValue(next);

    // Without animation, the displayed value follows the accepted value at once.
    QCOMPARE(gauge.getValue(), double(expectedValue));
    QCOMPARE(gauge.getCurrentValue(), double(expectedValue));
    QList<int> emitted;
    for (const auto& args : spy) {
        emitted << args.at(0).toInt();
    }
    QCOMPARE(emitted, expectedSignals);
}

void TestGaugeSimple::rangeChanges_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");

    // Start: range 0 .. 100, value 8.
    QTest::newRow("empty range refused") << "setRange(10,10)" << 0 << 100;
    QTest::newRow("inverted range refused") << "setRange(20,10)" << 0 << 100;
    QTest::newRow("minimum at the maximum refused") << "setMinValue(100)" << 0 << 100;
    QTest::newRow("maximum at the minimum refused") << "setMaxValue(0)" << 0 << 100;
    // Narrowing leaves 8 outside -5 to 5 and does not clamp it.
    QTest::newRow("narrower range accepted, value outside kept") << "setRange(-5,5)" << -5 << 5;
    QTest::newRow("new minimum accepted") << "setMinValue(-10)" << -10 << 100;
}

void TestGaugeSimple::rangeChanges() {
    QFETCH(QString, call);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);

    GaugeSimple gauge;
    gauge.setValue(8);

    // The call is chosen by the row's string, since a data row cannot carry the call itself; an
    // unknown name fails the test.
    if (call == "setRange(10,10)") {
        gauge.setRange(10, 10);
    } else if (call == "setRange(20,10)") {
        gauge.setRange(20, 10);
    } else if (call == "setMinValue(100)") {
        gauge.setMinValue(100);
    } else if (call == "setMaxValue(0)") {
        gauge.setMaxValue(0);
    } else if (call == "setRange(-5,5)") {
        gauge.setRange(-5, 5);
    } else if (call == "setMinValue(-10)") {
        gauge.setMinValue(-10);
    } else {
        QFAIL("unknown call");
    }

    QCOMPARE(gauge.getMinValue(), double(minValue));
    QCOMPARE(gauge.getMaxValue(), double(maxValue));
    // In every row the value and the displayed value stay 8, whether the range change was accepted
    // or not.
    QCOMPARE(gauge.getValue(), 8.0);
    QCOMPARE(gauge.getCurrentValue(), 8.0);
}

void TestGaugeSimple::titleRepaint_data() {
    QTest::addColumn<bool>("changeTitle");
    QTest::addColumn<bool>("repainted");

    // setTitle changes the title without scheduling a repaint, whereas the colour setter does
    // schedule one.
    QTest::newRow("setTitle schedules no repaint") << true << false;
    QTest::newRow("a colour setter does repaint") << false << true;
}

void TestGaugeSimple::titleRepaint() {
    QFETCH(bool, changeTitle);
    QFETCH(bool, repainted);

    GaugeSimple gauge;
    gauge.resize(231, 201);
    PaintCounter counter;
    gauge.installEventFilter(&counter);
    // Waits for the window to be exposed and painted once, then drains pending events, so the
    // count starts from a settled widget.
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    QTRY_VERIFY(counter.count > 0);
    QCoreApplication::processEvents();
    counter.count = 0;

    if (changeTitle) {
        gauge.setTitle("RZ");
    } else {
        gauge.setTextColor(Qt::red);
    }
    // Two passes give an update posted by the setter time to arrive as a paint event.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QCOMPARE(counter.count > 0, repainted);
}

void TestGaugeSimple::titleShowsFromNextPaint() {
    GaugeSimple gauge;
    gauge.resize(231, 201);
    // No title text is drawn before setTitle is called.
    QCOMPARE(drawnTexts(gauge, kTitlePixels), QStringList{});

    gauge.setTitle("RX");
    QCOMPARE(gauge.getTitle(), QString("RX"));
    // render paints afresh, so the new title shows in the next paint even though setTitle
    // scheduled none.
    QCOMPARE(drawnTexts(gauge, kTitlePixels), QStringList{"RX"});

    // A property called "title" is only a dynamic one; the drawn title stays.
    gauge.setProperty("title", "ignored");
    QCOMPARE(drawnTexts(gauge, kTitlePixels), QStringList{"RX"});
}

void TestGaugeSimple::paintResetsAccentColours() {
    // These colours are written through the property system before any paint.
    const QColor formPointer(227, 30, 24);
    const QColor formUsed(255, 0, 255);
    const QColor freeColor(57, 65, 68);

    GaugeSimple gauge;
    gauge.resize(200, 200);
    gauge.setProperty("maxValue", 4095.0);
    gauge.setProperty("usedColor", formUsed);
    gauge.setProperty("freeColor", freeColor);
    gauge.setProperty("pointerColor", formPointer);
    gauge.setValue(2048);
    QCOMPARE(gauge.getPointerColor(), formPointer);
    QCOMPARE(gauge.getUsedColor(), formUsed);

    const QImage image = gauge.grab().toImage();

    // After one paint, the pointer and used colours have been replaced by the accent, while the
    // free colour keeps its written value.
    QCOMPARE(gauge.getPointerColor(), kAccent);
    QCOMPARE(gauge.getUsedColor(), kAccent);
    QCOMPARE(gauge.getFreeColor(), freeColor);
    // The dial is 200 across, centred at (100, 100), the arc band at radius 85 .. 95. The scale
    // runs clockwise from bottom left; at half value the left side is used, the right side free.
    QCOMPARE(image.pixelColor(10, 100), kAccent);
    QCOMPARE(image.pixelColor(190, 100), freeColor);
    // The centre disc is drawn with the accent too, never with the form's pointer colour.
    QCOMPARE(image.pixelColor(100, 90), kAccent);
}

void TestGaugeSimple::overlayOpacity_data() {
    QTest::addColumn<bool>("showOverlay");
    QTest::addColumn<int>("alphaBefore");
    QTest::addColumn<int>("alphaAfter");

    // Painting with the overlay on sets the overlay colour's alpha to 30 whatever it was before;
    // with the overlay off, the alpha is left alone.
    QTest::newRow("overlay on: a paint leaves opacity 30") << true << 60 << 30;
    QTest::newRow("overlay on: any opacity ends at 30") << true << 255 << 30;
    QTest::newRow("overlay off: opacity untouched") << false << 60 << 60;
}

void TestGaugeSimple::overlayOpacity() {
    QFETCH(bool, showOverlay);
    QFETCH(int, alphaBefore);
    QFETCH(int, alphaAfter);

    GaugeSimple gauge;
    gauge.resize(231, 201);
    gauge.setShowOverlay(showOverlay);
    gauge.setProperty("overlayColor", QColor(253, 253, 253, alphaBefore));

    gauge.grab();

    QCOMPARE(gauge.getOverlayColor(), QColor(253, 253, 253, alphaAfter));
}

void TestGaugeSimple::animationEndsAtOrPastTarget_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<double>>("positions");

    // Each tick moves by the step, and the run ends only once the value reaches or passes the
    // target. The repeated last entry is the tick that stops the timer without moving. Going from
    // 0 to 5 in steps of 2 ends at 6.
    QTest::newRow("upward, step divides the distance") << 0 << 6 << 2 << QList<double>{2, 4, 6, 6};
    QTest::newRow("upward, ends one step past the target")
        << 0 << 5 << 2 << QList<double>{2, 4, 6, 6};
    // 10 to 7 in steps of 2: 8, then 6, then a stopping tick at 6, one step below the target.
    QTest::newRow("downward") << 10 << 7 << 2 << QList<double>{8, 6, 6};
}

void TestGaugeSimple::animationEndsAtOrPastTarget() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, step);
    QFETCH(QList<double>, positions);

    GaugeSimple gauge;
    gauge.setValue(from);
    // Animation is switched on only after the start value is set, so that setValue(from) takes
    // effect at once; the check below relies on that.
    gauge.setAnimation(true);
    gauge.setAnimationStep(step);
    gauge.setValue(to);
    QCOMPARE(gauge.getCurrentValue(), double(from));

    auto* timer = gauge.findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QList<double> seen;
    // Ticks by hand until the timer stops; the cap of 100 ends the loop if it never does, and the
    // comparison then fails.
    while (timer->isActive() && seen.size() < 100) {
        gauge.updateValue();
        seen << gauge.getCurrentValue();
    }
    QCOMPARE(seen, positions);
    QCOMPARE(gauge.getValue(), double(to));
}

void TestGaugeSimple::nonPositiveDivisionsDrawWithoutCrash_data() {
    QTest::addColumn<int>("scaleMajor");
    QTest::addColumn<int>("scaleMinor");
    QTest::addColumn<int>("numbers");

    // With five major divisions, the six numbers still appear when there are no minor divisions; a
    // zero or negative major count draws no numbers.
    QTest::newRow("no minor divisions: numbers still drawn") << 5 << 0 << 6;
    QTest::newRow("no major divisions: no numbers") << 0 << 10 << 0;
    QTest::newRow("negative divisions: no numbers") << -2 << -3 << 0;
}

void TestGaugeSimple::nonPositiveDivisionsDrawWithoutCrash() {
    QFETCH(int, scaleMajor);
    QFETCH(int, scaleMinor);
    QFETCH(int, numbers);

    GaugeSimple gauge;
    gauge.resize(200, 200);
    gauge.setScaleMajor(scaleMajor);
    gauge.setScaleMinor(scaleMinor);

    QCOMPARE(drawnTexts(gauge, kNumberPixels).size(), numbers);
}

void TestGaugeSimple::pointerAngle_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("endAngle");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("angle");  // degrees clockwise from straight down
    // Range 0 .. 4000.
    const int indicator = GaugeSimple::PointerStyle_Indicator;
    QTest::newRow("scale start points bottom left") << indicator << 45 << 45 << 0 << 45.0;
    QTest::newRow("middle points up") << indicator << 45 << 45 << 2000 << 180.0;
    QTest::newRow("scale end points bottom right") << indicator << 45 << 45 << 4000 << 315.0;
    QTest::newRow("a quarter in") << indicator << 45 << 45 << 1000 << 112.5;
    // Start 30 and end 60 also leave 270 degrees, so the maximum sits at 30 + 270 = 300.
    QTest::newRow("other start and end angles") << indicator << 30 << 60 << 4000 << 300.0;
    QTest::newRow("circle pointer")
        << int(GaugeSimple::PointerStyle_Circle) << 45 << 45 << 3000 << 247.5;
    QTest::newRow("indicator with a line")
        << int(GaugeSimple::PointerStyle_IndicatorR) << 45 << 45 << 3000 << 247.5;
    QTest::newRow("triangle pointer")
        << int(GaugeSimple::PointerStyle_Triangle) << 45 << 45 << 3000 << 247.5;
}

// The pointer is what is drawn in the accent colour away from the centre discs.
void TestGaugeSimple::pointerAngle() {
    QFETCH(int, style);
    QFETCH(int, startAngle);
    QFETCH(int, endAngle);
    QFETCH(int, value);
    QFETCH(double, angle);
    GaugeSimple gauge;
    gauge.resize(231, 201);
    gauge.setRange(0, 4000);
    gauge.setPointerStyle(GaugeSimple::PointerStyle(style));
    gauge.setStartAngle(startAngle);
    gauge.setEndAngle(endAngle);
    gauge.setValue(value);

    paintrecord::Recorder recorder(gauge.size());
    gauge.render(&recorder);
    const QList<double> angles =
        paintrecord::pointerAngles(recorder, QPointF(231 / 2, 201 / 2), kAccent);
    QVERIFY(!angles.isEmpty());
    for (double drawnAngle : angles)
        QVERIFY2(qAbs(drawnAngle - angle) < 0.5, qPrintable(QString::number(drawnAngle)));
}

void TestGaugeSimple::arcFillsUpToTheValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("split");  // dial angle of the value
    QTest::newRow("at the scale start: all free") << 0 << 45.0;
    QTest::newRow("in the middle") << 2000 << 180.0;
    QTest::newRow("at the scale end: all used") << 4000 << 315.0;
    QTest::newRow("a quarter in") << 1000 << 112.5;
}

// The thick arc is used (accent) from the scale start at the bottom left to the value and free
// from there over the top to the scale end at the bottom right; nothing crosses the gap at the
// bottom.
void TestGaugeSimple::arcFillsUpToTheValue() {
    QFETCH(int, value);
    QFETCH(double, split);
    // An unusual colour, so that only the free part of the arc matches it.
    const QColor freeColor(1, 2, 3);
    GaugeSimple gauge;
    gauge.resize(231, 201);
    gauge.setRange(0, 4000);
    gauge.setFreeColor(freeColor);
    gauge.setValue(value);

    paintrecord::Recorder recorder(gauge.size());
    gauge.render(&recorder);
    const QPointF centre(231 / 2, 201 / 2);
    const auto drawnIn = [&](const QColor& colour) {
        return paintrecord::dialSpans(recorder, centre, [&](const paintrecord::Shape& shape) {
            // Only pens 10 wide, that is the thick arc, are taken.
            return shape.pen.widthF() == 10 && shape.pen.color() == colour;
        });
    };
    const auto used = drawnIn(kAccent);
    const auto free = drawnIn(freeColor);
    // The scale is split at the value. Its first span is expected in the accent only when the
    // split lies past the start at 45, and the remaining spans are expected in the free colour.
    const auto scale = paintrecord::splitScale(45, split, 315);
    QVERIFY2(paintrecord::sameSpans(used, scale.mid(0, split > 45 ? 1 : 0)),
             qPrintable("used:" + paintrecord::spansText(used)));
    QVERIFY2(paintrecord::sameSpans(free, scale.mid(split > 45 ? 1 : 0)),
             qPrintable("free:" + paintrecord::spansText(free)));
}

QTEST_MAIN(TestGaugeSimple)
#include "tst_gaugesimple.moc"
