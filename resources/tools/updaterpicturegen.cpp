// Draws the updater's pictures: updaterpicturegen <output folder>
//   close.png   16 x 16 RGBA: a white disc with a transparent diagonal cross cut out
//   redtwo.png  108 x 38 RGB: plain rgb(148, 17, 15), the pressed tool buttons
//   redone.png  107 x 39 RGB: plain rgb(227, 30, 24), named only in sheet comments
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage closePicture() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // Clear mode cuts the cross out of the disc down to full transparency.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen cross(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(cross);
    painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    return image;
}

QImage plain(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures only: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: updaterpicturegen <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        return 1;
    }
    const bool ok = closePicture().save(out.filePath("close.png"), "PNG") &&
                    plain(108, 38, QColor(148, 17, 15)).save(out.filePath("redtwo.png"), "PNG") &&
                    plain(107, 39, QColor(227, 30, 24)).save(out.filePath("redone.png"), "PNG");
    return ok ? 0 : 1;
}
