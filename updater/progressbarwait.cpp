/*
 * Animates a busy indicator: a timer started in the constructor calls updateValue every `interval`
 * ms, which steps currentValue through 0..maxValue and schedules a repaint. paintEvent moves the
 * origin to the dialog's centre, scales a 200 x 200 logical frame onto the shorter side, draws one
 * style with currentValue as its phase and optionally the percentage on top. The double-circle
 * style keeps its own radii instead, stepping them on every paint and resetting them on resize.
 */
#include "progressbarwait.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace {

// The point at angle `degrees` (counter-clockwise on screen) and distance `distance`.
QPointF pointAt(double degrees, double distance) {
    const double radians = qDegreesToRadians(degrees);
    // Screen y grows downward, so the sine is negated: 90 degrees at distance 10 gives (0, -10),
    // above the centre.
    return QPointF(distance * qCos(radians), -distance * qSin(radians));
}

QRectF circle(const QPointF& centre, double radius) {
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

}  // namespace

ProgressBarWait::ProgressBarWait(QWidget* parent)
    : QDialog(parent),
      clockWise(true),
      showPercent(false),
      currentValue(0),
      maxValue(10),
      interval(100),
      barStyle(BarStyle_Line),
      background(255, 255, 255),
      foreground(100, 184, 255),
      minRadius(20),
      maxRadius(40),
      radiusStep(6),
      leftRadius(20),
      rightRadius(40),
      leftGrowing(true),
      rightGrowing(false),
      timer(nullptr) {
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMaximumHeight(60);
    setMaximumWidth(80);
    setStyleSheet(QStringLiteral("background-color: rgb(22, 22, 26);"));

    timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, &ProgressBarWait::updateValue);
    timer->start();
}

ProgressBarWait::~ProgressBarWait() {
    timer->stop();
}

QSize ProgressBarWait::sizeHint() const {
    return QSize(100, 100);
}

QSize ProgressBarWait::minimumSizeHint() const {
    return QSize(20, 20);
}

void ProgressBarWait::updateValue() {
    // With maxValue 10 the phase runs 0, 1, ..., 10 and back to 0: eleven states per cycle.
    if (currentValue < maxValue) {
        currentValue++;
    } else {
        currentValue = 0;
    }
    update();
}

void ProgressBarWait::setClockWise(bool clockWise) {
    if (this->clockWise != clockWise) {
        this->clockWise = clockWise;
        update();
    }
}

void ProgressBarWait::setShowPercent(bool showPercent) {
    if (this->showPercent != showPercent) {
        this->showPercent = showPercent;
        update();
    }
}

void ProgressBarWait::setCurrentValue(int currentValue) {
    if (this->currentValue != currentValue) {
        this->currentValue = currentValue;
        update();
    }
}

void ProgressBarWait::setMaxValue(int maxValue) {
    if (this->maxValue != maxValue) {
        this->maxValue = maxValue;
        currentValue = 0;
        update();
    }
}

void ProgressBarWait::setInterval(int interval) {
    if (this->interval != interval) {
        this->interval = interval;
        timer->setInterval(interval);
        update();
    }
}

void ProgressBarWait::setBarStyle(BarStyle barStyle) {
    if (this->barStyle != barStyle) {
        this->barStyle = barStyle;
        update();
    }
}

void ProgressBarWait::setBackground(QColor background) {
    if (this->background != background) {
        this->background = background;
        update();
    }
}

void ProgressBarWait::setForeground(QColor foreground) {
    if (this->foreground != foreground) {
        this->foreground = foreground;
        update();
    }
}

void ProgressBarWait::paintEvent(QPaintEvent*) {
    // e.g. an 80 x 60 dialog gives side 60 and scale 0.3, so the logical radius 99 spans about 30
    // pixels.
    const int side = qMin(width(), height());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(width() / 2, height() / 2);
    painter.scale(side / 200.0, side / 200.0);

    switch (barStyle) {
        case BarStyle_Arc:
            drawArc(&painter);
            break;
        case BarStyle_RoundCircle:
            drawRoundCircle(&painter);
            break;
        case BarStyle_Pie:
            drawPie(&painter);
            break;
        case BarStyle_Line:
            drawLine(&painter);
            break;
        case BarStyle_Ring:
            drawRing(&painter);
            break;
        case BarStyle_SingleCircle:
            drawSingleCircle(&painter);
            break;
        case BarStyle_DoubleCircle:
            drawDoubleCircle(&painter);
            break;
    }

    if (showPercent) {
        drawValue(&painter);
    }
}

void ProgressBarWait::drawArc(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    // Integer degrees per step: maxValue 10 gives 360 / 11 = 32, so phase 10 sits at 320 degrees;
    // clockwise negates the angle because Qt's arc angles run counter-clockwise.
    int a = (360 / (maxValue + 1)) * currentValue;
    if (clockWise) {
        a = -a;
    }
    const int b = a + 180;

    QPainterPath front;
    front.moveTo(pointAt(a, 99));
    front.arcTo(circle(QPointF(0, 0), 99), a, 180);
    // After sweeping the outer circle from a to b, the path follows two radius-49 circles centred
    // on the diameter, at b and then at a, so the two halves share an S-shaped border through the
    // centre.
    front.arcTo(circle(pointAt(b, 49), 49), b, 180);
    front.arcTo(circle(pointAt(a, 49), 49), b, -180);
    painter->setBrush(foreground);
    painter->drawPath(front);

    QPainterPath back;
    back.moveTo(pointAt(a, 99));
    back.arcTo(circle(QPointF(0, 0), 99), a, -180);
    back.arcTo(circle(pointAt(b, 49), 49), b, 180);
    back.arcTo(circle(pointAt(a, 49), 49), b, -180);
    painter->setBrush(background);
    painter->drawPath(back);

    painter->setBrush(foreground);
    painter->drawEllipse(circle(pointAt(a, 49), 16));
    painter->setBrush(background);
    painter->drawEllipse(circle(pointAt(b, 49), 16));
    painter->restore();
}

void ProgressBarWait::drawRoundCircle(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    // Positive angles in this y-down cos/sin placement turn clockwise on screen, so only the
    // counter-clockwise case negates the step; adding currentValue to the index shifts the whole
    // pattern one place per tick.
    double step = 360.0 / maxValue;
    if (!clockWise) {
        step = -step;
    }
    for (int i = 0; i < maxValue; ++i) {
        const double t = qDegreesToRadians((i + currentValue) * step);
        const double x = 82.5 * qCos(t);
        const double y = 82.5 * qSin(t);
        // Alpha rises with the index and is floored at 30: with maxValue 10 the dots get 30, 30,
        // 51, 76, ... 229.
        const int alpha = qMax(30, static_cast<int>(i * (1.0 / maxValue) * 255.0));
        painter->setBrush(withAlpha(foreground, alpha));
        painter->drawEllipse(QRect(static_cast<int>(x - 16), static_cast<int>(y - 16), 32, 32));
    }
    painter->restore();
}

void ProgressBarWait::drawPie(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    const QRect rect(-99, -99, 198, 198);
    painter->setBrush(background);
    painter->drawEllipse(rect);
    // QPainter pie angles are in sixteenths of a degree; with maxValue 10 and phase 3 the start is
    // 32 x 3 = 96 degrees, 1536 units, and the slice is always 60 degrees.
    int start = (360 / (maxValue + 1)) * currentValue * 16;
    if (clockWise) {
        start = -start;
    }
    painter->setBrush(foreground);
    painter->drawPie(rect, start, 60 * 16);
    painter->restore();
}

void ProgressBarWait::drawLine(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    QPen pen = painter->pen();
    pen.setWidth(10);
    pen.setCapStyle(Qt::RoundCap);
    painter->setBrush(Qt::NoBrush);
    double step = 360.0 / maxValue;
    if (!clockWise) {
        step = -step;
    }
    // n + 1 lines: the last lies on the first, one full turn later.
    for (int i = 0; i <= maxValue; ++i) {
        int alpha = static_cast<int>((currentValue - i) * (1.0 / maxValue) * 255.0);
        if (alpha < 0) {
            alpha += 255;
        }
        if (alpha < 30) {
            alpha = 30;
        }
        pen.setColor(withAlpha(foreground, alpha));
        painter->setPen(pen);
        // Each spoke runs 50 to 95 units straight down; the rotate calls accumulate so the next
        // spoke lands one step further, and restore undoes the total.
        painter->drawLine(QPointF(0, 50), QPointF(0, 95));
        painter->rotate(step);
    }
    painter->restore();
}

void ProgressBarWait::drawRing(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    // Each path starts at the origin, so arcTo first runs a line out to the arc and forms a wedge;
    // cutting out the radius-69 disc leaves a band from 69 to 99, the 90-degree foreground and
    // 270-degree background bands meeting end to end.
    const int a = (360 / (maxValue + 1)) * currentValue;
    const QRectF outer(-99, -99, 198, 198);

    QPainterPath inner;
    inner.addEllipse(-69, -69, 138, 138);
    QPainterPath first;
    first.arcTo(outer, clockWise ? -a : a, 90);
    QPainterPath second;
    second.arcTo(outer, clockWise ? 90 - a : a + 90, 270);

    painter->setBrush(foreground);
    painter->drawPath(first.subtracted(inner));
    painter->setBrush(background);
    painter->drawPath(second.subtracted(inner));
    painter->restore();
}

void ProgressBarWait::drawSingleCircle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(foreground);
    // The disc grows 10 units per phase step: phase 10 reaches radius 100, half the logical frame.
    const int r = 10 * currentValue;
    painter->drawEllipse(QRect(-r, -r, 2 * r, 2 * r));
    painter->restore();
}

void ProgressBarWait::drawDoubleCircle(QPainter* painter) {
    // Bounds are checked before stepping, so radii pass them by up to one step: the left goes 26,
    // 32, 38, 44, then back down to 20; the right starts at 40 and falls to 16 before turning.
    if (leftRadius <= minRadius) {
        leftGrowing = true;
    } else if (leftRadius >= maxRadius) {
        leftGrowing = false;
    }
    if (rightRadius <= minRadius) {
        rightGrowing = true;
    } else if (rightRadius >= maxRadius) {
        rightGrowing = false;
    }
    leftRadius += leftGrowing ? radiusStep : -radiusStep;
    rightRadius += rightGrowing ? radiusStep : -radiusStep;

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(foreground);
    painter->drawEllipse(circle(QPointF(-50, 0), leftRadius));
    painter->setBrush(background);
    painter->drawEllipse(circle(QPointF(50, 0), rightRadius));
    painter->restore();
}

void ProgressBarWait::drawValue(QPainter* painter) {
    if (maxValue < 1) {
        return;
    }
    painter->save();
    QFont font(QStringLiteral("Arial"), 30, 75, false);
    painter->setFont(font);
    painter->setPen(foreground);
    // Integer percent: maxValue 10 shows 10 per step, so phase 7 reads 70%; maxValue 3 gives 33
    // per step, so the last phase reads 99%.
    const QString text = QStringLiteral("%1%").arg((100 / maxValue) * currentValue);
    painter->drawText(QRect(-100, -100, 200, 200), Qt::AlignCenter, text);
    painter->restore();
}

void ProgressBarWait::resetDoubleCircle() {
    minRadius = 20;
    maxRadius = 40;
    radiusStep = 6;
    leftRadius = 20;
    rightRadius = 40;
    leftGrowing = true;
    rightGrowing = false;
}

void ProgressBarWait::resizeEvent(QResizeEvent*) {
    if (barStyle == BarStyle_DoubleCircle) {
        resetDoubleCircle();
    }
}

void ProgressBarWait::closeEvent(QCloseEvent* event) {
    // The signal goes out before the event is accepted, so directly connected receivers run while
    // the dialog is still visible.
    emit CloseWindows(true);
    event->accept();
}
