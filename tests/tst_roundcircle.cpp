/*
 * Tests the RoundCircle widget by rendering it off screen with grab() and sampling pixels.
 * flatColours gives the disc and its sectors solid, distinct colours, so the isGreen, isWhite and
 * isRed checks can tell which part a pixel belongs to. The geometry rows check getRadius and where
 * the disc and sectors end; the angle rows drive updateAngle directly and read getAngle. The
 * direction test combines both: it turns the disc to 45 degrees and looks at one pixel.
 */
#include <QImage>
#include <QtTest>

#include "roundcircle.h"

class TestRoundCircle : public QObject {
    Q_OBJECT
private slots:
    void geometryFollowsWidgetSize_data();
    void geometryFollowsWidgetSize();
    void angleWrapsAboveFullTurn_data();
    void angleWrapsAboveFullTurn();
    void directionDecidesRotation_data();
    void directionDecidesRotation();
};

namespace {
// Distinct, flat colours make the disc and its sectors easy to tell apart in a grab.
void flatColours(RoundCircle& disc) {
    // A black window keeps the area outside the disc from counting as green.
    QPalette palette = disc.palette();
    palette.setColor(QPalette::Window, Qt::black);
    disc.setPalette(palette);
    disc.setBgColorStart(QColor(0, 255, 0));
    disc.setBgColorEnd(QColor(0, 255, 0));
    disc.setPieColor1Start(QColor(255, 0, 0));
    disc.setPieColor1End(QColor(255, 0, 0));
    disc.setPieColor2Start(QColor(255, 255, 255));
    disc.setPieColor2End(QColor(255, 255, 255));
}

bool isGreen(QRgb c) {
    // Wide bounds tolerate antialiased edges and gradient rounding.
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}
bool isWhite(QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}
bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
}  // namespace

void TestRoundCircle::geometryFollowsWidgetSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QPoint>("centre");
    // Row: the fixed widget size, the radius the widget must report, and the centre pixel used for
    // sampling.
    QTest::newRow("factory-reset disc 100 x 80") << QSize(100, 80) << 35.0 << QPoint(49, 39);
    QTest::newRow("updater status disc 61 x 51") << QSize(61, 51) << 20.0 << QPoint(30, 25);
}

void TestRoundCircle::geometryFollowsWidgetSize() {
    QFETCH(QSize, size);
    QFETCH(double, radius);
    QFETCH(QPoint, centre);
    RoundCircle disc;
    disc.setFixedSize(size);
    flatColours(disc);

    // Renders the widget into a pixmap without showing it; RGB32 keeps pixel reads
    // format-independent.
    const QImage image = disc.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(disc.getRadius(), radius);

    // Background disc: green from centre - radius to centre + radius on the centre row.
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        // Above half intensity, so antialiased edge pixels count only when mostly green.
        if (qGreen(image.pixel(x, centre.y())) > 128) {
            if (left < 0) {
                left = x;
            }
            right = x;
        }
    }
    // Edges may be off by one pixel; right is the last green pixel, hence right + 1. For 100 x 80,
    // expect left near 14 and right + 1 near 84.
    QVERIFY2(qAbs(left - (centre.x() - radius)) <= 1, qPrintable(QString::number(left)));
    QVERIFY2(qAbs(right + 1 - (centre.x() + radius)) <= 1, qPrintable(QString::number(right)));

    // Sector 0 (white, three to twelve o'clock at angle 0) reaches 0.8 * radius, no further.
    const double sector = radius * 0.8;
    // Three pixels above the centre row, so the samples fall inside a sector and not on its edge.
    const int row = centre.y() - 3;
    // For radius 35 the sector ends at 28: white is expected at x = 74 and green at x = 79.
    QVERIFY(isWhite(image.pixel(centre.x() + qRound(sector) - 3, row)));
    QVERIFY(isGreen(image.pixel(centre.x() + qRound(sector) + 2, row)));
    // Sector 1 (red) lies between twelve and nine o'clock.
    QVERIFY(isRed(image.pixel(centre.x() - qRound(sector / 2), row)));
}

void TestRoundCircle::angleWrapsAboveFullTurn_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("angle");
    // 72 ticks of 5 reach exactly 360, which is kept for that tick.
    QTest::newRow("full turn holds 360 for one tick") << 5 << 72 << 360.0;
    // The 73rd tick goes over 360 and resets to 0.
    QTest::newRow("next tick restarts at 0") << 5 << 73 << 0.0;
    QTest::newRow("second turn starts like the first") << 5 << 74 << 5.0;
    // 51 ticks give 357; the 52nd would give 364, which is over 360, so the angle resets to 0.
    QTest::newRow("step that skips 360 resets above it") << 7 << 52 << 0.0;
    QTest::newRow("zero step freezes") << 0 << 10 << 0.0;
    // Only values over 360 reset: 100 ticks of -5 give -500.
    QTest::newRow("negative step is never reset") << -5 << 100 << -500.0;
}

void TestRoundCircle::angleWrapsAboveFullTurn() {
    QFETCH(int, step);
    QFETCH(int, ticks);
    QFETCH(double, angle);
    RoundCircle disc;
    disc.setStep(step);
    for (int i = 0; i < ticks; ++i) {
        disc.updateAngle();
    }
    QCOMPARE(disc.getAngle(), angle);
}

// At 45 degrees, turning clockwise brings sector 0 (white) to three o'clock; turning the other
// way brings sector 3 (colour 1) there.
void TestRoundCircle::directionDecidesRotation_data() {
    QTest::addColumn<bool>("clockWise");
    QTest::addColumn<bool>("whiteAtThree");
    QTest::newRow("clockwise") << true << true;
    QTest::newRow("anticlockwise") << false << false;
}

void TestRoundCircle::directionDecidesRotation() {
    QFETCH(bool, clockWise);
    QFETCH(bool, whiteAtThree);
    RoundCircle disc;
    disc.setFixedSize(100, 100);
    flatColours(disc);
    disc.setClockWise(clockWise);
    // Nine ticks give 45 degrees, so the default step is 5.
    for (int i = 0; i < 9; ++i) {
        disc.updateAngle();
    }
    QCOMPARE(disc.getAngle(), 45.0);

    const QImage image = disc.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 20 pixels right of the centre (49, 49), inside the sectors.
    const QRgb atThree = image.pixel(49 + 20, 49);
    QVERIFY(whiteAtThree ? isWhite(atThree) : isRed(atThree));
}

QTEST_MAIN(TestRoundCircle)
#include "tst_roundcircle.moc"
