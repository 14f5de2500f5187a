// updaterhelpgen: draws the updaters' help pictures and application icons.
//
// Usage: QT_QPA_PLATFORM=offscreen updaterhelpgen <help folder> <icon folder>
// Writes into <help folder> Base_Ch.jpg, Base_En.jpg, Wheel_Ch.jpg and Wheel_En.jpg (640 x 400:
// the updater's help dialog shows a picture of this size whole), and into <icon folder>/base and
// <icon folder>/wheel the nine sizes of each program's icon group, icon_<size>.png (16 to 256
// pixels, RGBA). Exit code 0 when every file was written, 1 otherwise. Text is drawn with
// "WenQuanYi Micro Hei" (fonts-wqy-microhei): without it the Chinese pictures show empty boxes.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kWidth = 640;
const int kHeight = 400;
const char kFontFamily[] = "WenQuanYi Micro Hei";
// Nine sizes. icon() draws each one from the same 256-pixel master.
const int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

const QColor kBackground(22, 22, 26);
const QColor kPanel(37, 38, 42);
// In these pictures the accent is red: it fills the title strip, the markers, the hot button and
// the update arrow.
const QColor kAccent(0xE3, 0x1E, 0x18);
const QColor kText(235, 235, 235);
const QColor kDim(160, 162, 168);
// Green fills the progress bar; blue and red are the status disc's two meanings in the legend.
const QColor kGreen(85, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

enum class Device { Base, Wheel };

struct Texts {
    QString title;     // the window title of the build
    QString versions;  // an example of the version label's two numbers
    QString absent;    // what the red disc means
    QString subtitle;  // what the program does
    QString start;     // Start's caption
    QString check;     // Check's caption
    // One text per numbered marker. helpPicture draws as many steps as the vector holds.
    std::vector<QString> steps;
    QString footer;
};

// The braced lists initialise Texts in member order: title, versions, absent, subtitle, start,
// check, steps, footer.
Texts texts(Device device, bool chinese) {
    const bool base = device == Device::Base;
    if (chinese) {
        return {base ? QStringLiteral("基座在线更新") : QStringLiteral("方向盘在线更新"),
                base ? QStringLiteral("5000 → 5999") : QStringLiteral("1500 → 1600"),
                base ? QStringLiteral("未连接 / 固件过旧") : QStringLiteral("未连接"),
                base ? QStringLiteral("通过网络为基座下载并写入最新固件")
                     : QStringLiteral("通过网络为方向盘下载并写入最新固件"),
                QStringLiteral("开始下载"),
                QStringLiteral("更新"),
                {base ? QStringLiteral("状态灯：蓝色转动表示基座已连接，红色表示未连接或固件过旧。")
                      : QStringLiteral("状态灯：蓝色转动表示方向盘已连接，红色表示未连接。"),
                 QStringLiteral("“更新”：读取设备固件版本并在服务器上查找新固件。"),
                 QStringLiteral("检测到新固件后，点击“开始下载”把固件写入设备。"),
                 QStringLiteral("进度条走完并提示“更新成功!”后程序自动关闭。")},
                QStringLiteral("写入过程中请勿拔出设备或关闭电源。")};
    }
    return {
        base ? QStringLiteral("BaseUpdateOnLine") : QStringLiteral("WheelUpdateOnLine"),
        base ? QStringLiteral("5000 → 5999") : QStringLiteral("1500 → 1600"),
        base ? QStringLiteral("Absent / firmware too old") : QStringLiteral("Absent"),
        base ? QStringLiteral("Downloads the newest firmware and writes it into the base.")
             : QStringLiteral("Downloads the newest firmware and writes it into the wheel."),
        QStringLiteral("Start DownLoad"),
        QStringLiteral("Check Update"),
        {base ? QStringLiteral("Status disc: blue and turning while the base is connected;"
                               " red when it is absent or its firmware is too old.")
              : QStringLiteral("Status disc: blue and turning while the wheel is connected;"
                               " red when it is absent."),
         QStringLiteral("Check Update reads the device's firmware version and looks for a"
                        " newer one on the server."),
         QStringLiteral("When new firmware is found, Start DownLoad writes it into the"
                        " device."),
         QStringLiteral("The bar fills, \"Update Complete!\" appears and the program"
                        " closes.")},
        QStringLiteral("Keep the device plugged in and powered while the firmware is written.")};
}

QFont font(int pixels, bool bold = false) {
    QFont f(kFontFamily);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void drawMarker(QPainter& p, const QPointF& centre, int number) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(centre, 10, 10);
    p.setFont(font(13, true));
    p.setPen(Qt::white);
    // The 20 x 20 text box is the disc's bounding square, so the digit is centred on the radius-10
    // disc.
    p.drawText(QRectF(centre.x() - 10, centre.y() - 10, 20, 20), Qt::AlignCenter,
               QString::number(number));
    p.restore();
}

// The four quarters of the status disc.
void drawDisc(QPainter& p, const QPointF& centre, double radius, const QColor& color) {
    p.save();
    p.setPen(Qt::NoPen);
    for (int quarter = 0; quarter < 4; ++quarter) {
        p.setBrush(quarter % 2 == 0 ? color : QColor(52, 229, 20));
        // Qt pie angles are in sixteenths of a degree. The quarters start at 20°, 110°, 200° and
        // 290°; even quarters get `color` and odd ones a fixed green, so the disc alternates two
        // colours.
        p.drawPie(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                  (quarter * 90 + 20) * 16, 90 * 16);
    }
    p.restore();
}

void drawButton(QPainter& p, const QRectF& rect, const QString& caption, bool hot) {
    p.save();
    p.setPen(QPen(QColor(124, 124, 124), 1));
    // The hot button is filled with the accent colour; the other has only the grey outline.
    p.setBrush(hot ? kAccent : Qt::transparent);
    p.drawRoundedRect(rect, 5, 5);
    p.setPen(Qt::white);
    p.setFont(font(13));
    p.drawText(rect, Qt::AlignCenter, caption);
    p.restore();
}

// A small version of the updater window, with markers 1 to 4.
void drawWindow(QPainter& p, const QRectF& area, const Texts& t) {
    p.save();
    p.setPen(QPen(QColor(70, 72, 78), 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(area, 6, 6);
    // All positions are offsets from the area's top-left corner. helpPicture passes a 300 x 150
    // area at (16, 84).
    const double x = area.left();
    const double y = area.top();
    drawDisc(p, QPointF(x + 34, y + 30), 20, kBlue);
    p.setPen(Qt::white);
    p.setFont(font(20, true));
    p.drawText(QRectF(x + 64, y + 12, 220, 36), Qt::AlignLeft | Qt::AlignVCenter, t.title);
    p.setFont(font(12));
    p.setPen(kDim);
    p.drawText(QRectF(x + 64, y + 50, 220, 18), Qt::AlignLeft | Qt::AlignVCenter, t.versions);
    drawButton(p, QRectF(x + 16, y + 80, 120, 28), t.start, true);
    drawButton(p, QRectF(x + 150, y + 80, 120, 28), t.check, false);
    // Progress bar, two thirds done.
    const QRectF track(x + 16, y + 122, area.width() - 32, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawRoundedRect(track, 4, 4);
    p.setBrush(kGreen);
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * 0.66, track.height()), 4,
                      4);
    drawMarker(p, QPointF(x + 14, y + 12), 1);
    // Marker 2 sits at the right end of the Check button (150 + 120 = 270) and marker 3 at the
    // right end of Start (16 + 120 = 136), matching steps 2 and 3. The markers are drawn last, so
    // they lie over the window.
    drawMarker(p, QPointF(x + 270, y + 80), 2);
    drawMarker(p, QPointF(x + 136, y + 80), 3);
    drawMarker(p, QPointF(track.right(), track.top()), 4);
    p.restore();
}

QImage helpPicture(Device device, bool chinese) {
    const Texts t = texts(device, chinese);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Title strip in the accent colour.
    p.fillRect(QRectF(0, 0, kWidth, 44), kAccent);
    p.setPen(Qt::white);
    p.setFont(font(22, true));
    p.drawText(QRectF(16, 0, kWidth - 32, 44), Qt::AlignLeft | Qt::AlignVCenter, t.title);
    p.setFont(font(13));
    p.setPen(kText);
    p.drawText(QRectF(16, 52, kWidth - 32, 22), Qt::AlignLeft | Qt::AlignVCenter, t.subtitle);

    // The window spans x 16 to 316, leaving the column from 344 for the steps.
    drawWindow(p, QRectF(16, 84, 300, 150), t);

    // The numbered steps beside the window.
    double y = 84;
    for (size_t i = 0; i < t.steps.size(); ++i) {
        drawMarker(p, QPointF(344, y + 10), int(i + 1));
        p.setPen(kText);
        p.setFont(font(13));
        const QRectF box(362, y, kWidth - 362 - 16, 64);
        // The text is measured with the same flags it is drawn with, so y advances by its real
        // wrapped height (262 pixels wide) rather than by the 64-pixel box.
        const QRectF used = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, t.steps[i]);
        p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, t.steps[i]);
        y += used.height() + 14;
    }

    // What the disc's colours mean.
    const double legend = 262;
    drawDisc(p, QPointF(40, legend + 14), 14, kBlue);
    drawDisc(p, QPointF(40, legend + 54), 14, kRed);
    p.setPen(kText);
    p.setFont(font(13));
    p.drawText(QRectF(64, legend, 260, 28), Qt::AlignLeft | Qt::AlignVCenter,
               chinese ? QStringLiteral("已连接") : QStringLiteral("Connected"));
    p.drawText(QRectF(64, legend + 40, 260, 28), Qt::AlignLeft | Qt::AlignVCenter, t.absent);

    p.setPen(kDim);
    p.setFont(font(12));
    // The footer is anchored at y 360 to 388, 40 pixels above the bottom edge.
    p.drawText(QRectF(16, kHeight - 40, kWidth - 32, 28), Qt::AlignLeft | Qt::AlignVCenter,
               t.footer);
    return image;
}

// The steering wheel: rim, hub and three spokes.
void drawWheel(QPainter& p, const QPointF& c, double r) {
    p.save();
    p.setBrush(Qt::NoBrush);
    // Stroke widths follow the radius: with r = 78, the rim is 17.2 pixels wide and the spokes
    // 12.5.
    p.setPen(QPen(Qt::white, r * 0.22, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, r * 0.16, Qt::SolidLine, Qt::RoundCap));
    // Spokes go left (180°), right (0°) and, with y negated, straight down (270°).
    for (const double angle : {180.0, 0.0, 270.0}) {
        const double a = angle * M_PI / 180.0;
        p.drawLine(c, QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.3, r * 0.3);
    p.restore();
}

// The wheel base: a motor block with its shaft.
void drawBase(QPainter& p, const QRectF& area) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // For the area (40, 70, 176, 140), the body is 126.7 x 112 at (40, 98), and the shaft runs
    // from x 166.7 to 216 and from y 147 to 175.
    const QRectF body(area.left(), area.top() + area.height() * 0.2, area.width() * 0.72,
                      area.height() * 0.8);
    p.drawRoundedRect(body, area.width() * 0.08, area.width() * 0.08);
    p.drawRect(QRectF(body.right(), area.center().y() + area.height() * 0.05, area.width() * 0.28,
                      area.height() * 0.2));
    p.setBrush(kBackground);
    // A dark circle at the body's centre, with a radius of 22 % of the body's height (24.6 pixels
    // here).
    p.drawEllipse(QPointF(body.center().x(), body.center().y()), body.height() * 0.22,
                  body.height() * 0.22);
    p.restore();
}

QImage icon(Device device, int size) {
    // Drawn at 256 and scaled, so that every size shows the same picture.
    QImage big(256, 256, QImage::Format_ARGB32);
    // The transparent fill keeps the corners outside the rounded square (8 to 248, radius 48)
    // clear in the PNG files.
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    if (device == Device::Wheel)
        drawWheel(p, QPointF(128, 134), 78);
    else
        drawBase(p, QRectF(40, 70, 176, 140));
    // The update arrow in the accent colour.
    QPainterPath arrow;
    // An upward arrow, symmetric about x 196: the tip at y 20, the head's base at y 72 from x 152
    // to 240, and the stem from x 180 to 212 down to y 112.
    arrow.moveTo(196, 20);
    arrow.lineTo(240, 72);
    arrow.lineTo(212, 72);
    arrow.lineTo(212, 112);
    arrow.lineTo(180, 112);
    arrow.lineTo(180, 72);
    arrow.lineTo(152, 72);
    arrow.closeSubpath();
    p.setBrush(kAccent);
    p.drawPath(arrow);
    // end() finishes painting before the image is returned or scaled.
    p.end();
    // The 256 size is returned as drawn; the others are scaled down smoothly, for example by 1/16
    // for the 16-pixel icon.
    return size == 256 ? big
                       : big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool writeJpeg(const QImage& image, const QString& path) {
    QImageWriter writer(path, "jpg");
    writer.setQuality(92);
    // No message is printed on failure; main only gathers the result in `ok`.
    return writer.write(image);
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is set before QGuiApplication is built, overriding any value the caller set, so
    // the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: updaterhelpgen <help folder> <icon folder>\n");
        return 2;
    }
    const QString helpFolder = QString::fromLocal8Bit(argv[1]);
    const QString iconFolder = QString::fromLocal8Bit(argv[2]);
    bool ok = QDir().mkpath(helpFolder);
    // Each write is evaluated before `&& ok`, so a failed file does not stop the later ones, and
    // any failure still gives exit code 1.
    ok = writeJpeg(helpPicture(Device::Base, true), helpFolder + "/Base_Ch.jpg") && ok;
    ok = writeJpeg(helpPicture(Device::Base, false), helpFolder + "/Base_En.jpg") && ok;
    ok = writeJpeg(helpPicture(Device::Wheel, true), helpFolder + "/Wheel_Ch.jpg") && ok;
    ok = writeJpeg(helpPicture(Device::Wheel, false), helpFolder + "/Wheel_En.jpg") && ok;
    for (const auto& [device, name] :
         {std::make_pair(Device::Base, "base"), std::make_pair(Device::Wheel, "wheel")}) {
        const QString folder = iconFolder + "/" + name;
        // A failed subfolder is recorded in `ok`, and its icons are still attempted.
        ok = QDir().mkpath(folder) && ok;
        for (const int size : kIconSizes)
            ok = icon(device, size)
                     .save(QString("%1/icon_%2.png").arg(folder).arg(size, 3, 10, QChar('0'))) &&
                 ok;
    }
    return ok ? 0 : 1;
}
