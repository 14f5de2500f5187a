// helppicturegen: draws the configurator's help pictures, one per language, explaining the
// parameter settings page, and writes them as JPEG files into one folder.
//
// Usage: QT_QPA_PLATFORM=offscreen helppicturegen <output folder>
// Writes Help_Zarvo.jpg (Chinese) and Help_Zarvo_En.jpg (English). Exit code 0 when both were
// written, 1 otherwise. Text is drawn with "WenQuanYi Micro Hei" (fonts-wqy-microhei): without
// it the Chinese picture shows empty boxes.
//
// The pictures are 640 x 400: the help dialog's text area is 671 x 426 inside its border, less
// the document margin, so a picture of this size shows whole without scroll bars.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextStream>

#include <vector>

namespace {

// Every layout coordinate in this file is in pixels of this picture. The legend column starts at x
// 352 and ends 16 pixels before kWidth, so a change of width only changes the width of that
// column's text.
const int kWidth = 640;
const int kHeight = 400;
// main stops with exit code 1 unless the font database lists this family, so each QFont built from
// it below gets the requested face and not a substitute.
const char kFontFamily[] = "WenQuanYi Micro Hei";

const QColor kBackground(22, 22, 26);
const QColor kPage(37, 38, 42);
const QColor kStrip(30, 31, 34);
const QColor kAccent(0x2E, 0xBD, 0xE7);
const QColor kText(235, 235, 235);
const QColor kDim(160, 162, 168);
const QColor kSlider(90, 92, 98);

// One legend entry: drawItem draws the heading bold in the accent colour and wraps the body below
// it in the text colour.
struct Item {
    QString heading;
    QString body;
};

struct Texts {
    QString title;
    QString subtitle;
    std::vector<Item> items;  // numbered 1 .. 5 in the order of the mock-up's markers
    QString footer;
};

// drawPicture reads items[0] to items[4] by index without checking the size, so each text set
// needs these five entries, in marker order.
Texts chineseTexts() {
    return {QStringLiteral("参数设置页面说明"),
            QStringLiteral("拖动滑块或在右侧输入框输入数值后按回车，设置即发送到基座。"),
            {{QStringLiteral("机械设置"),
              QStringLiteral("力反馈大小、滤波频率、回盘速度、机械回中、机械阻尼、机械摩擦。")},
             {QStringLiteral("游戏效果"),
              QStringLiteral("游戏回中、游戏阻尼、游戏惯量、游戏摩擦；悬挂硬度与响应模式。")},
             {QStringLiteral("方向盘角度"),
              QStringLiteral(
                  "表盘显示方向盘当前位置；滑块设置角度 (1 - 1600)，“对中”设当前位置为中心。")},
             {QStringLiteral("游戏力调整"), QStringLiteral("游戏恒力与游戏周期力。")},
             {QStringLiteral("读取与保存"),
              QStringLiteral(
                  "读取基座：读出基座当前设置；写入存储：保存到基座；另存为：保存为配置文件。")}},
            QStringLiteral("左侧标签切换页面：参数设置、外设校准、电机设置。")};
}

Texts englishTexts() {
    return {QStringLiteral("Setting page"),
            QStringLiteral("Drag a slider, or type a value in the box beside it and press Enter:"
                           " the base receives it at once."),
            {{QStringLiteral("MECHANICAL SETTING"),
              QStringLiteral("TotalForce, FilterFrequency, WheelSpeed, WheelSpring, WheelDamper,"
                             " WheelFriction.")},
             {QStringLiteral("GAME EFFECT"),
              QStringLiteral("GameSpring, GameDamper, GameInertia, GameFriction; Suspension and"
                             " Response.")},
             {QStringLiteral("Angle"),
              QStringLiteral("The dial shows the wheel position. The slider sets the steering angle"
                             " (1 - 1600); Center makes the current position the centre.")},
             {QStringLiteral("GAME FORCE"), QStringLiteral("ConstantForce and PeriodForce.")},
             {QStringLiteral("ReadBase / WriteStorage / SaveAs"),
              QStringLiteral("Read the settings from the base, store them in the base, or save"
                             " them as a profile.")}},
            QStringLiteral("The tabs on the left switch pages: Setting, Calibration, State.")};
}

// A numbered marker in the accent colour.
void drawMarker(QPainter& p, const QPointF& centre, int number, double radius) {
    // save() and restore() leave the caller's pen, brush and font as they were, so drawMockup and
    // drawItem can call this between their own drawing steps.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(centre, radius, radius);
    QFont font(kFontFamily);
    // The digit's pixel size follows the disc: radius 8 gives int(10.4) = 10 pixels, which fits
    // inside the 16-pixel disc.
    font.setPixelSize(static_cast<int>(radius * 1.3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kBackground);
    // The text box is the disc's bounding square, so AlignCenter puts the digit in the middle of
    // the disc.
    p.drawText(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2),
               Qt::AlignCenter, QString::number(number));
    p.restore();
}

// A row of slider pictograms inside a region of the mock-up.
void drawSliders(QPainter& p, const QRectF& area, int rows, int columns) {
    p.save();
    // The area is split into rows x columns equal cells, one slider per cell; for example, the
    // machine region uses 3 x 2.
    const double cellW = area.width() / columns;
    const double cellH = area.height() / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Inside a cell, the track starts at 10 % of the width and 60 % of the height and is
            // 55 % wide. The input box follows after a 6 % gap and is 20 % wide, so the pair fills
            // 0.1 + 0.55 + 0.06 + 0.2 = 0.91 of the cell.
            const double x = area.left() + c * cellW + cellW * 0.1;
            const double y = area.top() + r * cellH + cellH * 0.6;
            const double w = cellW * 0.55;
            p.setPen(QPen(kSlider, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, y), QPointF(x + w, y));
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            // The knob sits at 0.3, 0.45 or 0.6 of the track, chosen by (r + c) % 3, so
            // neighbouring sliders show different positions.
            p.drawEllipse(QPointF(x + w * (0.3 + 0.15 * ((r + c) % 3)), y), 3, 3);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kDim, 1));
            p.drawRect(QRectF(x + w + cellW * 0.06, y - 5, cellW * 0.2, 10));
        }
    }
    p.restore();
}

// The parameter page at a quarter of its size (1200 x 675 -> 320 x 180), with numbered regions.
void drawMockup(QPainter& p, const QRectF& frame) {
    // Only the width sets the scale, so the frame needs the page's 16:9 shape. With a frame 320
    // wide, s = 0.2667, 675 maps to 180, and map(130, 90, 476, 291) gives an offset of (34.7, 24)
    // and a size of 126.9 x 77.6.
    const double s = frame.width() / 1200.0;
    auto map = [&](double x, double y, double w, double h) {
        return QRectF(frame.left() + x * s, frame.top() + y * s, w * s, h * s);
    };

    // This save() covers the page, the regions and the gauge. The restore() comes before the
    // markers, which save their own state.
    p.save();
    p.setPen(QPen(kDim, 1));
    p.setBrush(kPage);
    p.drawRect(frame);

    // Tab strip with its three tabs.
    p.setPen(Qt::NoPen);
    p.setBrush(kStrip);
    p.drawRect(map(0, 0, 82, 675));
    // Three tabs, 110 page units apart, at y 60, 170 and 280. Only the first is filled with the
    // accent colour.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? kAccent : kSlider);
        p.drawRoundedRect(map(16, 60 + i * 110, 50, 50), 2, 2);
    }

    // Regions: machine settings, game effects, gauge, angle row, game force, file row.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kAccent, 1, Qt::DashLine));
    const QRectF machine = map(130, 90, 476, 291);
    const QRectF game = map(130, 390, 474, 263);
    const QRectF angleRow = map(672, 332, 478, 60);
    const QRectF force = map(672, 400, 478, 150);
    const QRectF files = map(672, 570, 478, 60);
    for (const QRectF& r : {machine, game, angleRow, force, files}) {
        p.drawRect(r);
    }
    // adjusted() works on rectangles that are already mapped, so these offsets are picture pixels,
    // not page units. They move the slider rows down, away from the marker disc at each region's
    // top-left corner; the game region also loses 20 pixels at the bottom.
    drawSliders(p, machine.adjusted(0, 12, 0, 0), 3, 2);
    drawSliders(p, game.adjusted(0, 12, 0, -20), 2, 2);
    drawSliders(p, angleRow, 1, 1);
    drawSliders(p, force.adjusted(0, 10, 0, 0), 1, 2);

    // The three file buttons.
    p.setPen(Qt::NoPen);
    p.setBrush(kSlider);
    // The buttons sit at page x 690, 820 and 950 and are 110 wide each, so they end at 1060,
    // inside the files region (672 to 1150).
    for (int i = 0; i < 3; ++i) {
        p.drawRoundedRect(map(690 + i * 130, 585, 110, 30), 2, 2);
    }

    // The steering-angle gauge.
    const QRectF gauge = map(710 + (381 - 261) / 2.0, 50, 261, 261);
    p.setPen(QPen(kText, 1.5));
    // Qt arc angles are in sixteenths of a degree. The arc starts at -45° (lower right) and runs
    // 270° counter-clockwise to 225°, which leaves the lower quarter open.
    p.drawArc(gauge.adjusted(8, 8, -8, -8), -45 * 16, 270 * 16);
    p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
    // The needle runs from the centre towards the upper left, a quarter of the width across and a
    // fifth of the height up.
    p.drawLine(gauge.center(),
               gauge.center() + QPointF(-gauge.width() * 0.25, -gauge.height() * 0.2));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(gauge.center(), 3, 3);
    p.restore();

    const double r = 8;
    drawMarker(p, machine.topLeft() + QPointF(-2, -2), 1, r);
    drawMarker(p, game.topLeft() + QPointF(-2, -2), 2, r);
    drawMarker(p, gauge.topLeft() + QPointF(6, 6), 3, r);
    // The dial and the angle row both get marker 3, because legend item 3 describes both.
    drawMarker(p, angleRow.topLeft() + QPointF(-2, 4), 3, r);
    drawMarker(p, force.topLeft() + QPointF(-2, -2), 4, r);
    drawMarker(p, files.topLeft() + QPointF(-2, -2), 5, r);
}

// Draws one numbered legend entry at `top` within the column; returns the next free y.
double drawItem(QPainter& p, double left, double top, double width, int number, const Item& item) {
    const double r = 8;
    // The disc's left edge is at `left` and its top is one pixel below `top`.
    drawMarker(p, QPointF(left + r, top + r + 1), number, r);

    QFont heading(kFontFamily);
    heading.setPixelSize(14);
    heading.setBold(true);
    QFont body(kFontFamily);
    body.setPixelSize(12);

    // The text starts 2r + 8 = 24 pixels after `left`: the 16-pixel disc plus an 8-pixel gap.
    const double textLeft = left + 2 * r + 8;
    const double textWidth = width - (textLeft - left);
    p.setFont(heading);
    p.setPen(kAccent);
    const QRectF headingRect =
        p.boundingRect(QRectF(textLeft, top, textWidth, 1000), Qt::TextWordWrap, item.heading);
    p.drawText(headingRect, Qt::TextWordWrap, item.heading);

    p.setFont(body);
    p.setPen(kText);
    const QRectF bodyRect = p.boundingRect(
        QRectF(textLeft, headingRect.bottom() + 2, textWidth, 1000), Qt::TextWordWrap, item.body);
    p.drawText(bodyRect, Qt::TextWordWrap, item.body);
    // The 10-pixel gap after the body lets the caller stack the next item at the returned y.
    return bodyRect.bottom() + 10;
}

QImage drawPicture(const Texts& texts) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The fill sets every pixel of the RGB32 image before anything is drawn on it.
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QFont title(kFontFamily);
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kText);
    // The title band runs from y 10 to 40 and the subtitle from 40 to 58, so the mock-up starts at
    // 70.
    p.drawText(QRectF(16, 10, kWidth - 32, 30), Qt::AlignLeft | Qt::AlignVCenter, texts.title);

    QFont subtitle(kFontFamily);
    subtitle.setPixelSize(12);
    p.setFont(subtitle);
    p.setPen(kDim);
    p.drawText(QRectF(16, 40, kWidth - 32, 18), Qt::AlignLeft | Qt::AlignVCenter, texts.subtitle);

    const QRectF mockup(16, 70, 320, 180);
    drawMockup(p, mockup);

    // Items 1 to 3 beside the mock-up, 4 and 5 below it in two columns.
    double y = mockup.top();
    for (int i = 0; i < 3; ++i) {
        // Items 1 to 3 stack at x 352, each 640 - 352 - 16 = 272 pixels wide, with y carried from
        // one item to the next.
        y = drawItem(p, 352, y, kWidth - 352 - 16, i + 1, texts.items[i]);
    }
    // Items 4 and 5 start below whichever ends lower: the mock-up plus 16 (250 + 16 = 266) or the
    // third item.
    const double below = qMax(mockup.bottom() + 16, y);
    // (640 - 48) / 2 = 296 pixels per column. The second column starts at 16 + 296 + 16 = 328.
    const double columnWidth = (kWidth - 32 - 16) / 2.0;
    drawItem(p, 16, below, columnWidth, 4, texts.items[3]);
    drawItem(p, 16 + columnWidth + 16, below, columnWidth, 5, texts.items[4]);

    p.setFont(subtitle);
    p.setPen(kDim);
    // The footer sits 28 pixels above the bottom edge, however far the items reach.
    p.drawText(QRectF(16, kHeight - 28, kWidth - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
               texts.footer);
    return image;
}

bool writeJpeg(const QImage& image, const QString& path) {
    QImageWriter writer(path, "jpg");
    // JPEG quality on Qt's 0 to 100 scale.
    writer.setQuality(92);
    if (!writer.write(image)) {
        // The writer's own error text is reported; main then turns the false into exit code 1.
        QTextStream(stderr) << "cannot write " << path << ": " << writer.errorString() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // QGuiApplication has to exist before QFontDatabase or any text drawing is used.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: helppicturegen <output folder>\n";
        return 1;
    }
    if (!QFontDatabase().families().contains(QString::fromLatin1(kFontFamily))) {
        QTextStream(stderr) << "font " << kFontFamily << " is missing (fonts-wqy-microhei)\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath runs only when the folder is absent. If it fails, the program exits before drawing
    // anything.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        QTextStream(stderr) << "cannot create " << out.path() << '\n';
        return 1;
    }
    bool ok = writeJpeg(drawPicture(chineseTexts()), out.filePath("Help_Zarvo.jpg"));
    // writeJpeg is called before `&& ok`, so the English picture is still written, and its error
    // reported, when the Chinese one failed.
    ok = writeJpeg(drawPicture(englishTexts()), out.filePath("Help_Zarvo_En.jpg")) && ok;
    return ok ? 0 : 1;
}
