// picturegen: draws every picture of the configurator and writes them into one folder.
//
// Usage: QT_QPA_PLATFORM=offscreen picturegen <output folder>
// Exit code 0 when every picture was written, 1 otherwise. Only shapes are drawn (no text), so
// the output does not depend on the fonts installed.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QTransform>
#include <QtMath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The run-time look: dark pages, accent blue; red for the start-up look of the push buttons.
const QColor kAccent(0x2E, 0xBD, 0xE7);
// In the shown code this colour is used only for the darkened outline of the floppy icon.
const QColor kAccentPressed(0x24, 0x94, 0xb3);
const QColor kAccentRed(0xe3, 0x1e, 0x18);
const QColor kDarkRed(148, 17, 15);
const QColor kCaptionGrey(0x9f, 0x9e, 0x9e);
const QColor kIdleIcon(0x80, 0x86, 0x8c);
const QColor kGlyph(0xd8, 0xdc, 0xe0);

// Every picture starts from this transparent, premultiplied canvas, so unpainted areas stay clear.
// main converts the result to straight-alpha ARGB32 before it writes the file.
QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Each drawing function calls this right after it creates its painter.
void smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// ---- Lamps ---------------------------------------------------------------------------------

enum class Lamp { Gray, Blue, Green, Red };

// Gray leaves the switch by break and gets the grey colour after it.
QColor lampColour(Lamp lamp) {
    switch (lamp) {
        case Lamp::Blue:
            return kAccent;
        case Lamp::Green:
            return QColor(0x3c, 0xd2, 0x4a);
        case Lamp::Red:
            return QColor(0xf0, 0x2a, 0x22);
        case Lamp::Gray:
            break;
    }
    return QColor(0x6a, 0x70, 0x78);
}

// A round glossy LED. `bezel` adds the metal ring of the strip and status lamps; the button
// lamps are bare bulbs, kept darker in the middle so their white caption stays readable.
QImage lamp(int size, Lamp kind, bool bezel) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    smooth(p);
    // With size 60, c = (30, 30) and outer = 29.5. The half pixel keeps the antialiased edge of
    // the outer ellipse inside the canvas.
    const QPointF c(size / 2.0, size / 2.0);
    const qreal outer = size / 2.0 - 0.5;
    const bool lit = kind != Lamp::Gray;
    const QColor base = lampColour(kind);

    // The bulb's radius depends on the kind of lamp. Size 60 with a bezel: 0.70 x 29.5 = 20.65.
    // Size 49, bare and unlit: outer = 24, so 0.86 x 24 = 20.64; lit: 0.80 x 24 = 19.2, which
    // leaves room for the halo.
    qreal bulb = outer * 0.86;
    if (bezel) {
        QLinearGradient ring(0, 0, 0, size);
        ring.setColorAt(0.0, QColor(0x8c, 0x93, 0x9b));
        ring.setColorAt(0.5, QColor(0x3a, 0x3f, 0x46));
        ring.setColorAt(1.0, QColor(0x14, 0x16, 0x19));
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(c, outer, outer);
        p.setBrush(QColor(0x0b, 0x0d, 0x10));
        // A dark well at 0.84 of the outer radius; the metal ring shows between 0.84 and 1.0, and
        // the 0.70 bulb leaves a dark gap inside it.
        p.drawEllipse(c, outer * 0.84, outer * 0.84);
        bulb = outer * 0.70;
    } else if (lit) {
        // Soft halo around a lit bare bulb.
        QRadialGradient halo(c, outer);
        QColor h = base;
        h.setAlpha(110);
        // Inside 0.70 the gradient keeps the first stop's colour, and the bulb at 0.80 covers that
        // part. Only the band from 0.80 to the edge shows the fade from alpha 110 to 0.
        halo.setColorAt(0.70, h);
        h.setAlpha(0);
        halo.setColorAt(1.0, h);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, outer, outer);
        bulb = outer * 0.80;
    }

    // Body: light falls from the upper left, the rim darkens.
    QRadialGradient body(c + QPointF(-bulb * 0.25, -bulb * 0.25), bulb * 1.25);
    if (lit) {
        // lighter() and darker() take percentages: 170 brightens the highlight, 260 darkens the
        // rim.
        body.setColorAt(0.0, base.lighter(170));
        body.setColorAt(0.45, base);
        body.setColorAt(1.0, base.darker(260));
    } else if (bezel) {
        body.setColorAt(0.0, QColor(0x9a, 0x9f, 0xa6));
        body.setColorAt(0.5, QColor(0x5c, 0x61, 0x68));
        body.setColorAt(1.0, QColor(0x25, 0x28, 0x2d));
    } else {
        body.setColorAt(0.0, QColor(0x78, 0x7d, 0x85));
        body.setColorAt(0.5, QColor(0x4a, 0x4f, 0x56));
        body.setColorAt(1.0, QColor(0x1e, 0x21, 0x25));
    }
    // The outline is size / 40 wide, but at least 1 pixel: 1.5 for size 60 and 1.225 for size 49.
    p.setPen(QPen(QColor(0, 0, 0, 140), qMax(1.0, size / 40.0)));
    p.setBrush(body);
    p.drawEllipse(c, bulb, bulb);

    // Gloss: a bright ellipse over the upper part of the bulb.
    const QRectF gloss(c.x() - bulb * 0.62, c.y() - bulb * 0.86, bulb * 1.24, bulb * 0.80);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0.0, QColor(255, 255, 255, lit ? 200 : 150));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(gloss);
    return img;
}

// ---- Window and dialog glyphs --------------------------------------------------------------

QImage minimiseGlyph(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    // The pen width follows the height: 24 / 7 ≈ 3.4 pixels. The dash sits at 62 % of the height.
    p.setPen(QPen(kGlyph, h / 7.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.28, h * 0.62), QPointF(w * 0.72, h * 0.62));
    return img;
}

QImage closeGlyph(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    p.setPen(QPen(kGlyph, h / 7.0, Qt::SolidLine, Qt::RoundCap));
    // The buttons squeeze the 40 x 24 picture into 21 x 16: a wider cross shows square there.
    const qreal hx = w * 0.22;
    // On 40 x 24 the cross spans 17.6 x 14.4 pixels before the buttons squeeze it.
    const qreal hy = h * 0.30;
    const QPointF c(w / 2.0, h / 2.0);
    p.drawLine(c + QPointF(-hx, -hy), c + QPointF(hx, hy));
    p.drawLine(c + QPointF(-hx, hy), c + QPointF(hx, -hy));
    return img;
}

QImage helpCloseGlyph(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    smooth(p);
    // A white cross from 26 % to 74 % of the square, with a pen a ninth of the size wide.
    p.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    const qreal a = size * 0.26;
    const qreal b = size * 0.74;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(a, b), QPointF(b, a));
    return img;
}

// A floppy disk for the save-as button.
QImage saveIcon(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    smooth(p);
    // The icon is drawn on a 32-unit grid; saveIcon(32) gives s = 1.
    const qreal s = size / 32.0;
    QPainterPath body;
    body.moveTo(3 * s, 4 * s);
    body.lineTo(23 * s, 4 * s);
    // The top-right corner is cut diagonally from (23, 4) to (29, 10).
    body.lineTo(29 * s, 10 * s);
    body.lineTo(29 * s, 28 * s);
    body.lineTo(3 * s, 28 * s);
    body.closeSubpath();
    p.setPen(QPen(kAccentPressed.darker(140), s));
    p.setBrush(kAccent);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x26, 0x30));
    // A dark shutter at the top with an accent slot in it, then a light label below with two ruled
    // lines.
    p.drawRect(QRectF(8 * s, 4 * s, 13 * s, 8 * s));
    p.setBrush(kAccent);
    p.drawRect(QRectF(16 * s, 5.5 * s, 3 * s, 5 * s));
    p.setBrush(QColor(0xf2, 0xf5, 0xf7));
    p.drawRoundedRect(QRectF(7 * s, 16 * s, 18 * s, 10 * s), 1.5 * s, 1.5 * s);
    p.setPen(QPen(QColor(0xb8, 0xc2, 0xca), s));
    p.drawLine(QPointF(10 * s, 19.5 * s), QPointF(22 * s, 19.5 * s));
    p.drawLine(QPointF(10 * s, 22.5 * s), QPointF(22 * s, 22.5 * s));
    return img;
}

// ---- Tab tiles -----------------------------------------------------------------------------

// Icons are drawn into a 64 x 64 box centred on the origin.
QPainterPath gearIcon() {
    QPainterPath teeth;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-5.5, -29, 11, 14), 2, 2);
        // Each tooth is a rounded rectangle from y -29 to -15, rotated in 45° steps. The wheel's
        // radius is 22, so each tooth overlaps the wheel by 7 units and the union joins them into
        // one outline.
        teeth |= QTransform().rotate(360.0 * i / count).map(tooth);
    }
    QPainterPath wheel;
    wheel.addEllipse(QPointF(0, 0), 22, 22);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 9, 9);
    return (wheel | teeth) - hole;
}

QPainterPath steeringIcon() {
    QPainterPath rim;
    rim.addEllipse(QPointF(0, 0), 28, 28);
    QPainterPath inner;
    inner.addEllipse(QPointF(0, 0), 22, 22);
    QPainterPath spokes;
    // The bar runs from -24 to 24 and so reaches past the inner radius of 22 into the rim; the
    // lower spoke and the hub are set lower to match it.
    spokes.addRoundedRect(QRectF(-24, -1.5, 48, 7), 3, 3);
    QPainterPath lower;
    lower.addRoundedRect(QRectF(-3.5, 2, 7, 22), 3, 3);
    QPainterPath hub;
    hub.addEllipse(QPointF(0, 2.5), 9, 9);
    return (rim - inner) | spokes | lower | hub;
}

QPainterPath infoIcon() {
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), 28, 28);
    QPainterPath inner;
    inner.addEllipse(QPointF(0, 0), 23, 23);
    QPainterPath mark;
    mark.addEllipse(QPointF(0, -12), 4.5, 4.5);
    // The dot and the bar are added to one path and then united with the ring.
    mark.addRoundedRect(QRectF(-4, -3, 8, 20), 2.5, 2.5);
    return (ring - inner) | mark;
}

// A tab tile: icon in the upper part, free space below for the button's own caption.
QImage tabTile(const QPainterPath& icon, bool selected) {
    const int w = 124;
    // The icons reach at most 29 units from their centre, which is placed at y 60, so they end by
    // y 89 and leave the lower 56 rows for the caption.
    const int h = 145;
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    if (selected) {
        QLinearGradient bg(0, 0, w, 0);
        bg.setColorAt(0.0, QColor(46, 189, 231, 70));
        bg.setColorAt(1.0, QColor(46, 189, 231, 12));
        p.fillRect(QRectF(0, 0, w, h), bg);
        // Selected tiles get a wash from alpha 70 to alpha 12, left to right, and a 6-pixel accent
        // bar at the left edge.
        p.fillRect(QRectF(0, 0, 6, h), kAccent);
    }
    // Hairline between tiles.
    p.fillRect(QRectF(12, h - 1.5, w - 24, 1.5), QColor(255, 255, 255, 22));

    p.save();
    // The icon paths are centred on the origin, so the translation places the icon's centre. The
    // 3-pixel shift for selected tiles is half the bar's width.
    p.translate(w / 2.0 + (selected ? 3 : 0), 60);
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? kAccent : kIdleIcon);
    p.drawPath(icon);
    p.restore();
    return img;
}

// ---- Frames and button faces ---------------------------------------------------------------

// A panel that border-image stretches over a frame: translucent dark face, thin border.
QImage panel(int w, int h, qreal radius, bool accentBar) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    // The rectangle is inset by one pixel, so the 1.5-pixel border is not cut off at the canvas
    // edge.
    const QRectF r(1, 1, w - 2, h - 2);
    QLinearGradient face(0, 0, 0, h);
    face.setColorAt(0.0, QColor(0x2a, 0x35, 0x46, 150));
    face.setColorAt(1.0, QColor(0x0a, 0x0e, 0x14, 150));
    p.setPen(QPen(QColor(0x45, 0x51, 0x60), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(r, radius, radius);
    if (accentBar) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The accent bar runs from 20 % to 80 % of the height along the left edge.
        p.drawRoundedRect(QRectF(1, h * 0.2, 4, h * 0.6), 2, 2);
    }
    return img;
}

QImage flatButton(int w, int h, const QColor& colour) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    QLinearGradient face(0, 0, 0, h);
    // The top is 12 % lighter and fades to the given colour at the bottom.
    face.setColorAt(0.0, colour.lighter(112));
    face.setColorAt(1.0, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0, 0, w, h), 6, 6);
    return img;
}

// A flat outlined button face with an arrow into (down) or out of (up) a tray at its left.
QImage trayButton(int w, int h, bool up) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    p.setPen(QPen(QColor(124, 124, 124), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the 1-pixel pen on pixel centres, so the border stays sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 5, 5);

    // The arrow column is fixed at x 17 whatever the width. For h 30, the shaft runs from y 6.6 to
    // 18.6 and the tray from 16.5 to 23.4.
    const qreal cx = 17;
    const qreal top = h * 0.22;
    const qreal bottom = h * 0.62;
    p.setPen(QPen(kCaptionGrey, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(cx, top), QPointF(cx, bottom));
    // `up` puts the tip at the top, pointing out of the tray; otherwise the tip is at the bottom,
    // pointing into it.
    const qreal tip = up ? top : bottom;
    const qreal back = up ? top + 5 : bottom - 5;
    p.drawLine(QPointF(cx - 5, back), QPointF(cx, tip));
    p.drawLine(QPointF(cx + 5, back), QPointF(cx, tip));
    QPainterPath tray;
    tray.moveTo(cx - 9, h * 0.55);
    tray.lineTo(cx - 9, h * 0.78);
    tray.lineTo(cx + 9, h * 0.78);
    tray.lineTo(cx + 9, h * 0.55);
    p.drawPath(tray);
    return img;
}

// The instrument dial of the corner picture.
QImage dial(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    const QPointF c(w / 2.0, h / 2.0);
    // Half the smaller side, less 4: dial(403, 404) gives 201.5 - 4 = 197.5.
    const qreal r = qMin(w, h) / 2.0 - 4;

    QLinearGradient bezel(0, 0, 0, h);
    bezel.setColorAt(0.0, QColor(0x6b, 0x73, 0x7c));
    bezel.setColorAt(1.0, QColor(0x12, 0x15, 0x19));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(c, r, r);
    QRadialGradient face(c, r);
    face.setColorAt(0.0, QColor(0x28, 0x33, 0x45));
    face.setColorAt(1.0, QColor(0x05, 0x08, 0x0c));
    p.setBrush(face);
    p.drawEllipse(c, r * 0.93, r * 0.93);

    // 270 degree scale, the lower quarter open.
    const qreal start = 225.0;
    const qreal span = 270.0;
    const QRectF arc(c.x() - r * 0.78, c.y() - r * 0.78, r * 1.56, r * 1.56);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x39, 0x41, 0x44), r * 0.07, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arc, int(start * 16), int(-span * 16));
    p.setPen(QPen(kAccent, r * 0.07, Qt::SolidLine, Qt::FlatCap));
    // The accent arc covers the same 62 % of the scale that the needle marks.
    p.drawArc(arc, int(start * 16), int(-span * 0.62 * 16));

    // 31 ticks, 9° apart. i = 0, 5, ..., 30 gives 7 major ticks, which start further in and are
    // drawn thicker.
    for (int i = 0; i <= 30; ++i) {
        const qreal a = qDegreesToRadians(start - span * i / 30.0);
        const bool major = i % 5 == 0;
        const qreal r1 = r * (major ? 0.58 : 0.63);
        const qreal r2 = r * 0.68;
        p.setPen(QPen(QColor(203, 203, 203), major ? r * 0.025 : r * 0.012));
        // The sine is negated because screen y grows downwards, while the angle follows the
        // mathematical direction.
        p.drawLine(c + QPointF(std::cos(a) * r1, -std::sin(a) * r1),
                   c + QPointF(std::cos(a) * r2, -std::sin(a) * r2));
    }

    // 225 - 0.62 x 270 = 57.6°, so the needle points up and to the right, to the end of the accent
    // arc.
    const qreal needle = qDegreesToRadians(start - span * 0.62);
    const QPointF tip = c + QPointF(std::cos(needle) * r * 0.62, -std::sin(needle) * r * 0.62);
    p.setPen(QPen(kAccent, r * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0x4d, 0x50));
    p.drawEllipse(c, r * 0.09, r * 0.09);
    return img;
}

// ---- Output --------------------------------------------------------------------------------

struct Picture {
    // The name includes the file extension; the format is handed to QImageWriter separately.
    const char* name;
    const char* format;
    std::function<QImage()> draw;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: picturegen <output folder>\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also returns true when the folder already exists, so failing here means it could not
    // be created.
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }

    // The numbers here are the pictures' pixel sizes: for example, lamps with a bezel are 60 and
    // bare lamps 49.
    const std::vector<Picture> pictures = {
        {"1111.png", "png", [] { return minimiseGlyph(40, 24); }},
        {"delete.png", "png", [] { return closeGlyph(40, 24); }},
        {"setting.png", "png", [] { return tabTile(gearIcon(), true); }},
        {"setting1.png", "png", [] { return tabTile(gearIcon(), false); }},
        {"show1.png", "png", [] { return tabTile(steeringIcon(), true); }},
        {"show.png", "png", [] { return tabTile(steeringIcon(), false); }},
        {"message1.png", "png", [] { return tabTile(infoIcon(), true); }},
        {"message.png", "png", [] { return tabTile(infoIcon(), false); }},
        {"LedGrayThree.png", "png", [] { return lamp(60, Lamp::Gray, true); }},
        {"LedBlueThree.png", "png", [] { return lamp(60, Lamp::Blue, true); }},
        {"LedGreenThree.png", "png", [] { return lamp(60, Lamp::Green, true); }},
        {"LedRedThree.png", "png", [] { return lamp(60, Lamp::Red, true); }},
        {"LEDGrayG.png", "png", [] { return lamp(49, Lamp::Gray, false); }},
        {"LedGreen.png", "png", [] { return lamp(49, Lamp::Green, false); }},
        {"LedRed.png", "png", [] { return lamp(49, Lamp::Red, false); }},
        {"tab3line.png", "png", [] { return panel(233, 67, 6, true); }},
        {"YibIAO.png", "png", [] { return dial(403, 404); }},
        {"ForIn.png", "png", [] { return panel(747, 115, 10, false); }},
        {"upload.png", "png", [] { return trayButton(112, 30, true); }},
        {"download.png", "png", [] { return trayButton(112, 29, false); }},
        {"redone.png", "png", [] { return flatButton(107, 39, kAccentRed); }},
        {"redtwo.png", "png", [] { return flatButton(108, 38, kDarkRed); }},
        {"CLOSE.png", "png", [] { return helpCloseGlyph(21); }},
        {"save.ico", "ico", [] { return saveIcon(32); }},
    };

    int failures = 0;
    for (const Picture& picture : pictures) {
        const QString path = out.filePath(QString::fromLatin1(picture.name));
        // The draw function runs inside this loop, so each picture is drawn just before it is
        // written.
        QImageWriter writer(path, picture.format);
        // PNG and ICO both want straight (not premultiplied) alpha.
        if (!writer.write(picture.draw().convertToFormat(QImage::Format_ARGB32))) {
            err << "cannot write " << path << ": " << writer.errorString() << "\n";
            // The loop goes on after a failure; any failure makes the exit code 1.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
