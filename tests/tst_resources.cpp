/*
 * Checks the configurator's pictures as compiled into the Qt resource system. Each
 * pictureHasItsSize row gives a resource path and the pixel size it must decode to, and the slot
 * also rejects pictures that are almost entirely transparent. missingPictureIsAbsent checks that
 * each name listed in its rows does not decode to an image.
 */
#include <QImageReader>
#include <QSize>
#include <QtTest>

// Checks the configurator's picture resources as compiled into the program: each name the form
// and the window logic use resolves, decodes, and has the size the form was laid out for.
class TestResources final : public QObject {
    Q_OBJECT

private slots:
    void pictureHasItsSize_data();
    void pictureHasItsSize();
    void missingPictureIsAbsent_data();
    void missingPictureIsAbsent();
};

void TestResources::pictureHasItsSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    // Row: the resource path, then the width and height the picture must have.
    QTest::newRow("minimise button glyph") << ":/1111.png" << QSize(40, 24);
    QTest::newRow("close button glyph") << ":/delete.png" << QSize(40, 24);
    QTest::newRow("settings tab selected") << ":/setting.png" << QSize(124, 145);
    QTest::newRow("settings tab unselected") << ":/setting1.png" << QSize(124, 145);
    QTest::newRow("calibration tab selected") << ":/show1.png" << QSize(124, 145);
    QTest::newRow("calibration tab unselected") << ":/show.png" << QSize(124, 145);
    QTest::newRow("information tab selected") << ":/message1.png" << QSize(124, 145);
    QTest::newRow("information tab unselected") << ":/message.png" << QSize(124, 145);
    QTest::newRow("gray strip lamp") << ":/LedGrayThree.png" << QSize(60, 60);
    QTest::newRow("gray button lamp") << ":/LEDGrayG.png" << QSize(49, 49);
    QTest::newRow("limit group frame") << ":/tab3line.png" << QSize(233, 67);
    QTest::newRow("corner dial") << ":/YibIAO.png" << QSize(403, 404);
    QTest::newRow("steering-angle frame") << ":/ForIn.png" << QSize(747, 115);
    QTest::newRow("read button background") << ":/upload.png" << QSize(112, 30);
    QTest::newRow("save button border") << ":/download.png" << QSize(112, 29);
    QTest::newRow("pressed grey push button") << ":/redone.png" << QSize(107, 39);
    QTest::newRow("pressed red push button") << ":/redtwo.png" << QSize(108, 38);
    QTest::newRow("help dialog close button") << ":/CLOSE.png" << QSize(21, 21);
    QTest::newRow("save-as icon") << ":/save.ico" << QSize(32, 32);
    // The lamp code writes these with a doubled slash; the resource system folds it.
    QTest::newRow("gray link lamp by lamp-code path") << "://LedGrayThree.png" << QSize(60, 60);
    QTest::newRow("blue strip lamp") << "://LedBlueThree.png" << QSize(60, 60);
    QTest::newRow("green strip lamp") << "://LedGreenThree.png" << QSize(60, 60);
    QTest::newRow("red button lamp of the fifth button") << "://LedRedThree.png" << QSize(60, 60);
    QTest::newRow("gray button lamp by lamp-code path") << "://LEDGrayG.png" << QSize(49, 49);
    QTest::newRow("green status lamp") << "://LedGreen.png" << QSize(49, 49);
    QTest::newRow("red status lamp") << "://LedRed.png" << QSize(49, 49);
}

void TestResources::pictureHasItsSize() {
    QFETCH(QString, path);
    QFETCH(QSize, size);

    // Reads the image from its resource path; on failure the reader's error text goes into the
    // message.
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
    QCOMPARE(image.size(), size);

    // A picture that decodes but is fully transparent would leave its widget blank.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            painted += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    // More than one pixel in fifty must not be fully transparent. Integer division: a 40 x 24
    // glyph has 960 pixels, giving 19, so at least 20 must be painted.
    QVERIFY2(painted > argb.width() * argb.height() / 50, qPrintable(path));
}

void TestResources::missingPictureIsAbsent_data() {
    QTest::addColumn<QString>("path");

    QTest::newRow("system picture leaves its label blank") << ":/System.png";
    QTest::newRow("commented-out corner picture") << ":/tab1Radius.png";
    QTest::newRow("commented-out steering-angle picture") << ":/DuiZhong.png";
    // ":/" is the root of the resource tree, not a picture, so nothing decodes from it.
    QTest::newRow("empty picture name of the action buttons") << ":/";
}

void TestResources::missingPictureIsAbsent() {
    QFETCH(QString, path);

    QVERIFY(QImageReader(path).read().isNull());
}

// Decoding into QImage needs no GUI application object.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
