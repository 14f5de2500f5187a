#include <QImage>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "gaugearc.h"

class TestGaugeArc : public QObject {
    Q_OBJECT
private slots:
    void refusedValueChangesNothing_data();
    void refusedValueChangesNothing();
    void acceptedValueEmitsTruncatedInt();
    void refusedRangeChangesNothing_data();
    void refusedRangeChangesNothing();
    void narrowedRangeKeepsValueOutside();
    void precisionAboveThreeRefused();
    void paintOverwritesPointerColor();
    void dialIsSquareAndCentred();
    void animationTestsBeforeStepping_data();
    void animationTestsBeforeStepping();
};

void TestGaugeArc::refusedValueChangesNothing_data() {
    QTest::addColumn<double>("candidate");
    QTest::newRow("above the scale end") << 200.0;
    QTest::newRow("below the scale start") << -0.5;
    QTest::newRow("equal to the current value") << 40.0;
}

void TestGaugeArc::refusedValueChangesNothing() {
    QFETCH(double, candidate);
    GaugeArc gauge;
    gauge.setValue(40.0);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setValue(candidate);

    QCOMPARE(gauge.getValue(), 40.0);
    QCOMPARE(gauge.getCurrentValue(), 40.0);
    QCOMPARE(spy.count(), 0);
}

void TestGaugeArc::acceptedValueEmitsTruncatedInt() {
    GaugeArc gauge;
    gauge.setRange(-450.0, 450.0);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setValue(-12.7);

    QCOMPARE(gauge.getValue(), -12.7);
    QCOMPARE(gauge.getCurrentValue(), -12.7);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), -12);
}

void TestGaugeArc::refusedRangeChangesNothing_data() {
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::newRow("equal bounds") << 10.0 << 10.0;
    QTest::newRow("reversed bounds") << 20.0 << 10.0;
}

void TestGaugeArc::refusedRangeChangesNothing() {
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    GaugeArc gauge;

    gauge.setRange(minValue, maxValue);
    QCOMPARE(gauge.getMinValue(), 0.0);
    QCOMPARE(gauge.getMaxValue(), 100.0);

    // The single-bound setters keep the same invariant.
    gauge.setMinValue(100.0);
    gauge.setMaxValue(0.0);
    QCOMPARE(gauge.getMinValue(), 0.0);
    QCOMPARE(gauge.getMaxValue(), 100.0);
}

void TestGaugeArc::narrowedRangeKeepsValueOutside() {
    GaugeArc gauge;
    gauge.setValue(8);
    QSignalSpy spy(&gauge, &GaugeArc::valueChanged);

    gauge.setRange(-5, 5);

    QCOMPARE(gauge.getMinValue(), -5.0);
    QCOMPARE(gauge.getMaxValue(), 5.0);
    QCOMPARE(gauge.getValue(), 8.0);
    QCOMPARE(spy.count(), 0);
}

void TestGaugeArc::precisionAboveThreeRefused() {
    GaugeArc gauge;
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

    gauge.grab();

    QCOMPARE(gauge.property("pointerColor").value<QColor>(), QColor(46, 189, 231));
}

namespace {
bool differs(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 24;
}
}  // namespace

// The dial is a circle of side min(w, h) around (w / 2, h / 2); its outermost drawing is the
// accent ring of logical radius 99, i.e. 99 * 261 / 200 = 129.2 pixels here.
void TestGaugeArc::dialIsSquareAndCentred() {
    GaugeArc gauge;
    gauge.setFixedSize(381, 261);
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::Window, Qt::black);
    gauge.setPalette(palette);
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(381, 261));

    const QRgb background = image.pixel(2, 2);
    int left = -1;
    int right = -1;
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
    for (int y = 0; y < image.height(); ++y) {
        if (differs(image.pixel(190, y), background)) {
            if (top < 0) {
                top = y;
            }
            bottom = y;
        }
    }

    const double radius = 99 * 261.0 / 200.0;
    QVERIFY2(qAbs(left - (190 - radius)) <= 1.5, qPrintable(QString::number(left)));
    QVERIFY2(qAbs(right - (190 + radius)) <= 1.5, qPrintable(QString::number(right)));
    QVERIFY2(qAbs(top - (130 - radius)) <= 1.5, qPrintable(QString::number(top)));
    QVERIFY2(qAbs(bottom - (130 + radius)) <= 1.5, qPrintable(QString::number(bottom)));

    // The outermost pixel belongs to the accent ring, not to a scaled-up inner ring.
    const QRgb ring = image.pixel(left, 130);
    QVERIFY(qBlue(ring) > qRed(ring) + 40);
    QVERIFY(qGreen(ring) > qRed(ring) + 30);
}

void TestGaugeArc::animationTestsBeforeStepping_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("movingTicks");
    QTest::addColumn<double>("finalValue");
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
    QTimer* timer = gauge.findChild<QTimer*>();
    QVERIFY(timer != nullptr);
    QVERIFY(!timer->isActive());

    gauge.setValue(target);
    QVERIFY(timer->isActive());
    QCOMPARE(gauge.getCurrentValue(), 0.0);

    for (int tick = 0; tick < movingTicks; ++tick) {
        const double before = gauge.getCurrentValue();
        gauge.updateValue();
        QVERIFY(gauge.getCurrentValue() != before);
        QVERIFY(timer->isActive());
    }
    gauge.updateValue();
    QVERIFY(!timer->isActive());
    QCOMPARE(gauge.getCurrentValue(), finalValue);
    QCOMPARE(gauge.getValue(), target);
}

QTEST_MAIN(TestGaugeArc)
#include "tst_gaugearc.moc"
