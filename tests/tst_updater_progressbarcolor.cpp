/*
 * Checks ProgressBarColor's defaults, its range, value and precision rules, and what it paints.
 * Each paint test renders the bar over a magenta backdrop and saves the grab as a PNG under the
 * build directory. It then reads the middle row as runs of painted pixels, which are the track and
 * the text box, and compares sampled pixels to the set colours within a tolerance. The range and
 * value tests put a QSignalSpy on valueChanged to prove that refused or unchanged writes emit
 * nothing. Paint tests call updaterColours first, so every expected width is worked out from a 461
 * x 41 bar.
 */
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "progressbarcolor.h"

namespace {

// Magenta sits far from the track, bar and text colours below, so paintedRuns can treat anything
// within 40 of it as undrawn.
const QColor kBackdrop(255, 0, 255);
// The track, bar and text colours that updaterColours sets; the paint tests look for each of them
// within a tolerance.
const QColor kTrack(22, 22, 26);
const QColor kBar(85, 255, 0);
const QColor kText(159, 158, 158);

// The bar as it paints itself, over a magenta backdrop that shows wherever it draws nothing.
QImage paint(ProgressBarColor& bar, const QString& grabName) {
    // ARGB32 makes pixel() return plain colour values for near() to compare.
    QImage image(bar.size(), QImage::Format_ARGB32);
    // render() draws over the image's existing content, so every pixel the bar skips keeps the
    // backdrop.
    image.fill(kBackdrop);
    // An empty QRegion makes render() take the whole widget rectangle.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The build system supplies the directory macro as a string literal, which joins the suffix at
    // compile time.
    const QString folder = QStringLiteral(TORVAKE_BINARY_DIR "/grabs/updater");
    // mkpath also makes missing parent folders and succeeds if the folder exists; the result of
    // save() is not checked, so a failed write only loses the grab.
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + grabName + QStringLiteral(".png"));
    return image;
}

// Compares each RGB channel on its own and ignores alpha; for example (90, 250, 5) is near kBar
// (85, 255, 0) because each difference is 5, which is no more than 12.
bool near(QRgb pixel, const QColor& color, int tolerance = 12) {
    return qAbs(qRed(pixel) - color.red()) <= tolerance &&
           qAbs(qGreen(pixel) - color.green()) <= tolerance &&
           qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Runs of painted pixels along the middle row, separated by backdrop gaps: [start, end).
QVector<QPair<int, int>> paintedRuns(const QImage& image) {
    // Runs are half-open, so a run painted over columns 5 to 455 comes back as (5, 456).
    QVector<QPair<int, int>> runs;
    // For a 41-pixel-high bar this is row 20, which stays clear of the 5-pixel margins.
    const int y = image.height() / 2;
    int start = -1;
    // The loop goes one column past the image, and that column counts as unpainted, so a run that
    // reaches the right edge is still closed.
    for (int x = 0; x <= image.width(); ++x) {
        // The loose tolerance of 40 lets antialiased edge pixels that are mostly backdrop count as
        // gaps.
        const bool painted = x < image.width() && !near(image.pixel(x, y), kBackdrop, 40);
        if (painted && start < 0) {
            start = x;
        } else if (!painted && start >= 0) {
            runs.append(qMakePair(start, x));
            start = -1;
        }
    }
    return runs;
}

// Repeats the sizing the checks expect: 461 / 10 = 46 in integer division, 46 x 0.35 = 16.1,
// truncated to a 16-pixel font, plus 10 pixels of padding on the text advance.
int boxWidthFor(const ProgressBarColor& bar, const QString& text) {
    QFont font = bar.font();
    font.setPixelSize(static_cast<int>((bar.width() / 10) * 0.35));
    return QFontMetrics(font).horizontalAdvance(text) + 10;
}

void updaterColours(ProgressBarColor& bar) {
    // Only the 461 x 41 size matters to render(), which paints in the widget's own coordinates.
    bar.setGeometry(31, 149, 461, 41);
    // Written by property name, so a misspelt name would only make a dynamic property; the return
    // value is not checked here.
    bar.setProperty("textColor", kText);
    bar.setProperty("barBgColor", kTrack);
    bar.setProperty("barColor", kBar);
}

}  // namespace

// QtTest runs each private slot as a test, and feeds each rows from the slot of the same name
// ending in _data.
class TestProgressBarColor : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void propertyWriteTruncatesIntegers_data();
    void propertyWriteTruncatesIntegers();
    void refusedRangeChangesNothing_data();
    void refusedRangeChangesNothing();
    void newRangeKeepsValueOutsideIt();
    void setValue_data();
    void setValue();
    void precisionAboveThreeIsIgnored();
    void updaterBarFillsQuarterAtFiftyOfTwoHundred();
    void textBoxIsSizedForMaxValue();
    void dividerLines_data();
    void dividerLines();
};

// Reads go through the meta-object properties, so this also checks the property names and their
// getters.
void TestProgressBarColor::defaults() {
    ProgressBarColor bar;
    QCOMPARE(bar.property("minValue").toDouble(), 0.0);
    QCOMPARE(bar.property("maxValue").toDouble(), 100.0);
    QCOMPARE(bar.property("value").toDouble(), 0.0);
    QCOMPARE(bar.property("precision").toInt(), 0);
    // step reads back as a double, even though the next test shows that writes drop the fraction.
    QCOMPARE(bar.property("step").type(), QVariant::Double);
    QCOMPARE(bar.property("step").toDouble(), 0.0);
    QCOMPARE(bar.property("space").toDouble(), 5.0);
    QCOMPARE(bar.property("radius").toDouble(), 5.0);
    QCOMPARE(bar.property("bgColorStart").value<QColor>(), QColor(100, 100, 100));
    QCOMPARE(bar.property("bgColorEnd").value<QColor>(), QColor(60, 60, 60));
    QCOMPARE(bar.property("lineColor").value<QColor>(), QColor(230, 230, 230));
    QCOMPARE(bar.property("textColor").value<QColor>(), QColor(250, 250, 250));
    QCOMPARE(bar.property("barBgColor").value<QColor>(), QColor(250, 250, 250));
    QCOMPARE(bar.property("barColor").value<QColor>(), QColor(100, 184, 255));
    QCOMPARE(bar.sizeHint(), QSize(300, 30));
    QCOMPARE(bar.minimumSizeHint(), QSize(50, 20));
    QCOMPARE(bar.font().family(), QStringLiteral("Arial"));
    QCOMPARE(bar.font().pointSize(), 8);
}

void TestProgressBarColor::propertyWriteTruncatesIntegers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("read");
    // Truncation goes toward zero: -2.7 is stored as -2, not -3.
    QTest::newRow("step 7.9 is stored as 7") << "step" << 7.9 << 7.0;
    QTest::newRow("space -2.7 is stored as -2") << "space" << -2.7 << -2.0;
    QTest::newRow("radius 3.2 is stored as 3") << "radius" << 3.2 << 3.0;
}

void TestProgressBarColor::propertyWriteTruncatesIntegers() {
    QFETCH(QString, name);
    QFETCH(double, written);
    QFETCH(double, read);
    ProgressBarColor bar;
    // setProperty returns true only for a declared property, so this also rules out a misspelt
    // name that would silently become a dynamic property.
    QVERIFY(bar.setProperty(name.toLatin1().constData(), written));
    QCOMPARE(bar.property(name.toLatin1().constData()).toDouble(), read);
}

void TestProgressBarColor::refusedRangeChangesNothing_data() {
    QTest::addColumn<int>("operation");  // 0 setRange(double), 1 setRange(int), 2 min, 3 max
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    // The integer setRange refuses a range whose minimum is not below its maximum, so 0..0 leaves
    // 0..100.
    QTest::newRow("empty range 0..0") << 1 << 0.0 << 0.0;
    QTest::newRow("reversed range 10..5") << 1 << 10.0 << 5.0;
    QTest::newRow("reversed real range 7.5..7.25") << 0 << 7.5 << 7.25;
    QTest::newRow("minimum raised to the maximum") << 2 << 100.0 << 0.0;
    QTest::newRow("maximum lowered below the minimum") << 3 << -1.0 << 0.0;
}

void TestProgressBarColor::refusedRangeChangesNothing() {
    QFETCH(int, operation);
    QFETCH(double, first);
    QFETCH(double, second);
    ProgressBarColor bar;
    // The value is set before the spy exists, so the spy counts only what the refused call emits.
    bar.setValue(40);
    QSignalSpy changed(&bar, &ProgressBarColor::valueChanged);
    switch (operation) {
        case 0:
            bar.setRange(first, second);
            break;
        case 1:
            // Casting the double row values gives 0, 0 and 10, 5 for the integer overload.
            bar.setRange(static_cast<int>(first), static_cast<int>(second));
            break;
        case 2:
            // Raising the minimum to 100 would make it equal to the maximum of 100.
            bar.setMinValue(first);
            break;
        default:
            // A maximum of -1 would fall below the minimum of 0.
            bar.setMaxValue(first);
            break;
    }
    QCOMPARE(bar.getMinValue(), 0.0);
    QCOMPARE(bar.getMaxValue(), 100.0);
    QCOMPARE(bar.getValue(), 40.0);
    QCOMPARE(changed.count(), 0);
}

// Narrowing the range does not clamp the value: 80 stays above the new maximum of 50, and nothing
// is emitted.
void TestProgressBarColor::newRangeKeepsValueOutsideIt() {
    ProgressBarColor bar;
    bar.setValue(80);
    QSignalSpy changed(&bar, &ProgressBarColor::valueChanged);
    bar.setRange(0, 50);
    QCOMPARE(bar.getMaxValue(), 50.0);
    QCOMPARE(bar.getValue(), 80.0);
    QCOMPARE(changed.count(), 0);
    // The upload sets the range once per image: 0 to the image size.
    bar.setRange(0, 616);
    // 608 lies inside 0..616, so it is accepted even though the earlier value 80 was never pulled
    // back into range.
    bar.setValue(608);
    QCOMPARE(bar.getValue(), 608.0);
}

void TestProgressBarColor::setValue_data() {
    QTest::addColumn<bool>("asInt");
    QTest::addColumn<double>("written");
    QTest::addColumn<bool>("emitted");
    // A value is stored and announced when it lies within min..max, both ends included, and
    // differs from the current value; otherwise it is ignored.
    QTest::newRow("inside the range") << false << 50.5 << true;
    QTest::newRow("integer inside the range") << true << 50.0 << true;
    QTest::newRow("at the maximum") << false << 100.0 << true;
    // The starting value is 0, so writing 0 again changes nothing and emits nothing.
    QTest::newRow("equal to the current value") << false << 0.0 << false;
    QTest::newRow("below the minimum") << true << -1.0 << false;
    QTest::newRow("above the maximum") << false << 100.5 << false;
}

void TestProgressBarColor::setValue() {
    QFETCH(bool, asInt);
    QFETCH(double, written);
    QFETCH(bool, emitted);
    ProgressBarColor bar;
    QSignalSpy changed(&bar, &ProgressBarColor::valueChanged);
    if (asInt) {
        bar.setValue(static_cast<int>(written));
    } else {
        bar.setValue(written);
    }
    QCOMPARE(changed.count(), emitted ? 1 : 0);
    // A refused write leaves the starting value of 0.
    QCOMPARE(bar.getValue(), emitted ? written : 0.0);
    if (emitted) {
        // The signal's first argument carries the newly stored value.
        QCOMPARE(changed.first().first().toDouble(), written);
    }
}

// 4 is ignored and leaves the default 0; 3 is taken; -1 is also taken, so only the upper bound is
// enforced.
void TestProgressBarColor::precisionAboveThreeIsIgnored() {
    ProgressBarColor bar;
    bar.setPrecision(4);
    QCOMPARE(bar.getPrecision(), 0);
    bar.setPrecision(3);
    QCOMPARE(bar.getPrecision(), 3);
    bar.setPrecision(-1);
    QCOMPARE(bar.getPrecision(), -1);
}

// Value 50 of 0..200 is 25 %. The width 461 splits into a left margin of 5, the track, a gap of 5,
// the box and a right margin of 5, so trackWidth = 461 - 15 - boxWidth.
void TestProgressBarColor::updaterBarFillsQuarterAtFiftyOfTwoHundred() {
    ProgressBarColor bar;
    updaterColours(bar);
    bar.setRange(0, 200);
    bar.setValue(50);
    const QImage image = paint(bar, QStringLiteral("progressbarcolor_updater_25"));

    // Margin 5 all round: the top rows and the outer columns stay unpainted.
    for (int x = 0; x < image.width(); ++x) {
        // Row 2 lies inside the 5-pixel top margin.
        QVERIFY(near(image.pixel(x, 2), kBackdrop));
    }
    const auto runs = paintedRuns(image);
    QCOMPARE(runs.size(), 2);  // the track, then the text box, with a 5-pixel gap between
    const int trackWidth = runs[0].second - runs[0].first;
    // The box is also outlined with a 1-pixel pen of its own colour: half a pixel wider on
    // each side, which antialiasing spreads over one more column each side.
    const int boxWidth = runs[1].second - runs[1].first - 2;
    QCOMPARE(runs[0].first, 5);
    // The + 1 removes the outline column that widens the box's run on the left.
    QCOMPARE(runs[1].first + 1 - runs[0].second, 5);
    // The box's last real column is 456 = 461 - 5, which leaves the right margin.
    QCOMPARE(runs[1].second - 1, 461 - 5);
    // 16-pixel font; the box is sized for "200%", the maxValue text.
    QCOMPARE(boxWidth, boxWidthFor(bar, QStringLiteral("200%")));
    QCOMPARE(trackWidth, 461 - 15 - boxWidth);

    // The green bar covers a quarter of the track, the rest has the window's colour.
    const int y = image.height() / 2;
    // The quarter is rounded down by integer division; sampling 2 pixels either side keeps away
    // from the antialiased boundary.
    const int barEnd = 5 + trackWidth / 4;
    QVERIFY(near(image.pixel(10, y), kBar));
    QVERIFY(near(image.pixel(barEnd - 2, y), kBar));
    QVERIFY(near(image.pixel(barEnd + 2, y), kTrack));
    QVERIFY(near(image.pixel(runs[0].second - 3, y), kTrack));

    // Grey text in the box, no other colour there.
    int textPixels = 0;
    for (int x = runs[1].first; x < runs[1].second; ++x) {
        // Rows 6 up to height - 7 skip the 5-pixel margins and the box outline.
        for (int row = 6; row < image.height() - 6; ++row) {
            const QRgb pixel = image.pixel(x, row);
            if (near(pixel, kText, 30)) {
                ++textPixels;
            }
            // A wide tolerance of 60 still finds no green, so the bar never spills into the box.
            QVERIFY(!near(pixel, kBar, 60));
        }
    }
    // More than 10 grey pixels proves that the text was actually drawn.
    QVERIFY(textPixels > 10);
}

void TestProgressBarColor::textBoxIsSizedForMaxValue() {
    ProgressBarColor bar;
    updaterColours(bar);
    // The box is sized for the maxValue text, so "123456%" must make it wider than the width
    // "100%" would need.
    bar.setRange(0, 123456);
    bar.setValue(123456);
    const QImage image = paint(bar, QStringLiteral("progressbarcolor_wide_box"));
    const auto runs = paintedRuns(image);
    QCOMPARE(runs.size(), 2);
    const int boxWidth = runs[1].second - runs[1].first - 2;  // without the outline
    QCOMPARE(boxWidth, boxWidthFor(bar, QStringLiteral("123456%")));
    QVERIFY(boxWidth > boxWidthFor(bar, QStringLiteral("100%")));
}

void TestProgressBarColor::dividerLines_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("step 0 draws no line") << 0;
    QTest::newRow("step 40 divides the track") << 40;
    QTest::newRow("step wider than the track draws no line") << 10000;
}

void TestProgressBarColor::dividerLines() {
    QFETCH(int, step);
    // Pure blue passes the bluish test below, while the track (22, 22, 26), the grey text and the
    // magenta backdrop, whose blue is not 60 above its red, all fail it.
    const QColor line(0, 0, 255);
    ProgressBarColor bar;
    updaterColours(bar);
    bar.setLineColor(line);
    // The track width is measured without lines: the last line may sit on its right edge.
    const auto runs = paintedRuns(paint(bar, QStringLiteral("progressbarcolor_lines_none")));
    QVERIFY(!runs.isEmpty());
    const int trackWidth = runs[0].second - runs[0].first;
    bar.setStep(step);
    const QImage image = paint(bar, QStringLiteral("progressbarcolor_lines_%1").arg(step));

    // Clusters of bluish columns in the middle row are the lines (antialiasing may widen one).
    int clusters = 0;
    bool inLine = false;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        const bool blue = qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60;
        if (blue && !inLine) {
            ++clusters;
        }
        inLine = blue;
    }
    // The number of lines is trackWidth / step in integer division; for example a 400-pixel track
    // with step 40 gives 10, and step 10000 gives 0.
    QCOMPARE(clusters, step > 0 ? trackWidth / step : 0);
    if (step > 0 && trackWidth / step > 0) {
        // Lines run from space + 1 to height - 1 - space: not into the margin.
        for (int x = 0; x < image.width(); ++x) {
            // Row 4 lies in the 5-pixel margin, so no line may reach it.
            QVERIFY(!near(image.pixel(x, 4), line, 60));
        }
    }
}

// QTEST_MAIN builds a QApplication, which widgets need; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestProgressBarColor)
#include "tst_updater_progressbarcolor.moc"
