// The stand-ins for the forms' Windows fonts: each family draws Latin and Chinese text with the
// installed face named for it, even where the desktop's fontconfig prefers other faces (ctest
// runs this under tests/desktop-fonts.conf), bold Latin text with a face designed bold, and the
// application's default font is one of them at 9 points, for every widget class.

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include "fontmapping.h"

namespace {

// Bold, as the forms' captions are: Latin letters from a bold face, Chinese ones from the only
// face the Hei has, made bold.
const QString kHei = QStringLiteral("WenQuanYi Micro Hei Regular");
const QString kArialMetrics = QStringLiteral("Liberation Sans Bold");

// The faces that draw `text` in `font`, "<family> <style>" in lower case and sorted (a layout
// gives its runs in no fixed order).
QStringList facesDrawing(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << (run.rawFont().familyName() + ' ' + run.rawFont().styleName()).toLower();
    faces.removeDuplicates();
    faces.sort();
    return faces;
}

}  // namespace

class TestFontMapping final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void familiesDrawWithTheirStandIns_data();
    void familiesDrawWithTheirStandIns();
    void defaultFontIsLiberationAtNinePoints();
};

void TestFontMapping::initTestCase() {
    installFontMapping();
}

void TestFontMapping::familiesDrawWithTheirStandIns_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("face");  // or faces, comma-separated, sorted

    const QString yahei = QStringLiteral("微软雅黑");
    QTest::newRow("微软雅黑, English caption") << yahei << "WheelFriction" << kArialMetrics;
    QTest::newRow("微软雅黑, Chinese caption") << yahei << QStringLiteral("悬挂硬度") << kHei;
    QTest::newRow("微软雅黑, company name, glyph by glyph")
        << yahei << QStringLiteral("Torvake 科技") << kArialMetrics + ',' + kHei;
    QTest::newRow("SimSun, English heading") << "SimSun"
                                             << "SYSTEM STATE" << kArialMetrics;
    QTest::newRow("SimSun, Chinese heading") << "SimSun" << QStringLiteral("系统状态") << kHei;
    QTest::newRow("Arial, gauge numbers") << "Arial"
                                          << "4095" << kArialMetrics;
    QTest::newRow("Arial, Chinese glyphs") << "Arial" << QStringLiteral("帮助") << kHei;
    QTest::newRow("Adobe Arabic, English help heading") << "Adobe Arabic"
                                                        << "Help" << kArialMetrics;
    QTest::newRow("Adobe Arabic, Chinese help heading")
        << "Adobe Arabic" << QStringLiteral("帮助") << kHei;
    QTest::newRow("default font, English button")
        << QApplication::font().family() << "Start DownLoad" << kArialMetrics;
    QTest::newRow("default font, Chinese button")
        << QApplication::font().family() << QStringLiteral("开始下载") << kHei;
}

void TestFontMapping::familiesDrawWithTheirStandIns() {
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(QString, face);
    QFont font(family);
    font.setPixelSize(15);
    font.setBold(true);
    QCOMPARE(facesDrawing(font, text), face.toLower().split(','));
}

void TestFontMapping::defaultFontIsLiberationAtNinePoints() {
    QCOMPARE(QApplication::font().pointSize(), 9);
    // The desktop's fonts for widget classes are gone with it.
    const QLabel label;
    const QToolButton button;
    QCOMPARE(label.font(), QApplication::font());
    QCOMPARE(button.font(), QApplication::font());
    QCOMPARE(facesDrawing(label.font(), "Version"), QStringList{"liberation sans regular"});
    QCOMPARE(facesDrawing(label.font(), QStringLiteral("版本")), QStringList{kHei.toLower()});
}

QTEST_MAIN(TestFontMapping)
#include "tst_fontmapping.moc"
