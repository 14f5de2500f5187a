/*
 * Spins a gradient disc: the constructor's timer calls updateAngle every 30 ms, which advances
 * angle by step and schedules a repaint. paintEvent recomputes radius from the current size before
 * drawBg and drawPie read it, so both helpers only make sense inside a paint. Each setter stores a
 * changed value and repaints, while angle is moved only by the timer.
 */
#include "roundcircle.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QTransform>

RoundCircle::RoundCircle(QWidget* parent)
    : QWidget(parent),
      step(5),
      clockWise(true),
      bgColorStart(65, 65, 65),
      bgColorEnd(89, 89, 89),
      pieColor1Start(0, 133, 203),
      pieColor1End(0, 118, 177),
      pieColor2Start(255, 255, 255),
      pieColor2End(233, 233, 233),
      angle(0),
      radius(0),
      timer(new QTimer(this)) {
    connect(timer, &QTimer::timeout, this, &RoundCircle::updateAngle);
    // Parented to this widget, the timer is deleted with it; started here, the disc turns without
    // any call from outside.
    timer->start(30);
}

RoundCircle::~RoundCircle() {
    if (timer->isActive()) {
        timer->stop();
    }
}

QSize RoundCircle::sizeHint() const {
    return QSize(100, 100);
}

QSize RoundCircle::minimumSizeHint() const {
    return QSize(10, 10);
}

void RoundCircle::updateAngle() {
    // With a step that does not divide 360 the last part of a turn is cut: at step 7, 357 becomes
    // 364, which resets to 0.
    angle += step;
    // Only a value above 360 restarts the turn, so 360 itself is shown for one tick.
    if (angle > 360) {
        angle = 0;
    }
    update();
}

void RoundCircle::setStep(int step) {
    if (this->step != step) {
        this->step = step;
        update();
    }
}

void RoundCircle::setClockWise(bool clockWise) {
    if (this->clockWise != clockWise) {
        this->clockWise = clockWise;
        update();
    }
}

void RoundCircle::setBgColorStart(const QColor& bgColorStart) {
    if (this->bgColorStart != bgColorStart) {
        this->bgColorStart = bgColorStart;
        update();
    }
}

void RoundCircle::setBgColorEnd(const QColor& bgColorEnd) {
    if (this->bgColorEnd != bgColorEnd) {
        this->bgColorEnd = bgColorEnd;
        update();
    }
}

void RoundCircle::setPieColor1Start(const QColor& pieColor1Start) {
    if (this->pieColor1Start != pieColor1Start) {
        this->pieColor1Start = pieColor1Start;
        update();
    }
}

void RoundCircle::setPieColor1End(const QColor& pieColor1End) {
    if (this->pieColor1End != pieColor1End) {
        this->pieColor1End = pieColor1End;
        update();
    }
}

void RoundCircle::setPieColor2Start(const QColor& pieColor2Start) {
    if (this->pieColor2Start != pieColor2Start) {
        this->pieColor2Start = pieColor2Start;
        update();
    }
}

void RoundCircle::setPieColor2End(const QColor& pieColor2End) {
    if (this->pieColor2End != pieColor2End) {
        this->pieColor2End = pieColor2End;
        update();
    }
}

void RoundCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Integer halving of the smaller side: a 100 x 80 widget gives 40 - 5 = 35, leaving a 5-pixel
    // margin on the short side.
    radius = qMin(width(), height()) / 2 - 5;
    // Below 10 pixels the radius is zero or negative: nothing sensible to draw.
    if (radius <= 0) {
        return;
    }
    drawBg(&painter);
    drawPie(&painter);
}

void RoundCircle::drawBg(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    const QPoint c = rect().center();
    const QRectF rect(c.x() - radius, c.y() - radius, radius * 2, radius * 2);
    // Centre and focal point coincide, so the start colour sits at the middle and fades evenly to
    // the end colour at the rim.
    QRadialGradient gradient(rect.center(), radius, rect.center());
    gradient.setColorAt(0, bgColorStart);
    gradient.setColorAt(1, bgColorEnd);
    painter->setBrush(gradient);
    painter->drawEllipse(rect);
    painter->restore();
}

void RoundCircle::drawPie(QPainter* painter) {
    painter->save();
    const QPoint c = rect().center();
    QTransform transform;
    transform.translate(c.x(), c.y());
    // The y axis points down, so a positive angle turns clockwise on screen; negating it reverses
    // the spin.
    transform.rotate(clockWise ? angle : -angle);
    painter->setWorldTransform(transform);
    painter->setPen(Qt::NoPen);

    // Sectors use 80 % of the radius so a ring of background stays visible: radius 35 gives a 56 x
    // 56 square centred on the origin.
    const double a = radius * 0.8;
    const QRectF pieRect(-a, -a, a * 2, a * 2);
    for (int i = 0; i < 4; ++i) {
        // The gradient spans the full radius, so the sectors never reach their outer colour.
        QRadialGradient gradient(QPointF(0, 0), radius, QPointF(0, 0));
        const bool odd = (i % 2) != 0;
        gradient.setColorAt(0, odd ? pieColor1Start : pieColor2Start);
        gradient.setColorAt(1, odd ? pieColor1End : pieColor2End);
        painter->setBrush(gradient);
        // Angles are in sixteenths of a degree: sector i starts at i times 90 degrees and spans
        // 1440 / 16 = 90, so sectors 0 and 2 take colour 2 and sectors 1 and 3 colour 1.
        painter->drawPie(pieRect, i * 90 * 16, 90 * 16);
    }
    painter->restore();
}
