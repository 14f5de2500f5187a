/*
 * Paints a round gauge with a whole-number range and value, in a 200-unit logical square centred
 * on the widget and scaled to its shorter side. paintEvent calls the draw helpers in a fixed
 * order. Most setters store a checked, changed property and ask for a repaint; the double setters
 * truncate toward zero and hand on to the int ones. setValue either jumps currentValue to the
 * target or starts the 10 ms timer, whose updateValue steps currentValue toward it by
 * animationStep. Every paint writes the accent colour into pointerColor, usedColor and ringColor
 * before they are used, so colours set for them never show.
 */
#include "gaugesimple.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

#include <limits>

namespace {
const QColor kAccent(46, 189, 231);
}

GaugeSimple::GaugeSimple(QWidget* parent)
    : QWidget(parent),
      maxValue(100),
      minValue(0),
      value(0),
      scaleMajor(10),
      scaleMinor(10),
      startAngle(45),
      endAngle(45),
      animation(false),
      animationStep(1),
      usedColor(100, 184, 255),
      freeColor(100, 100, 100),
      scaleColor(50, 50, 50),
      pointerColor(255, 107, 107),
      textColor(250, 250, 250),
      showOverlay(false),
      overlayColor(255, 255, 255, 60),
      pointerStyle(PointerStyle_Indicator),
      reverse(false),
      currentValue(0),
      timer(new QTimer(this)) {
    // With the default step of 1, moving from 0 to 100 takes 100 ticks, about 1 s.
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, &GaugeSimple::updateValue);
    setFont(QFont("Arial", 7));
}

GaugeSimple::~GaugeSimple() {
    if (timer->isActive()) {
        timer->stop();
    }
}

QSize GaugeSimple::sizeHint() const {
    return QSize(200, 200);
}

QSize GaugeSimple::minimumSizeHint() const {
    return QSize(50, 50);
}

void GaugeSimple::paintEvent(QPaintEvent*) {
    const int width = this->width();
    const int height = this->height();
    const int side = qMin(width, height);

    pointerColor = kAccent;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(width / 2, height / 2);
    painter.scale(side / 200.0, side / 200.0);

    drawArc(&painter);
    drawScale(&painter);
    drawScaleNum(&painter);

    // A style outside the four enumerators draws no pointer.
    if (pointerStyle == PointerStyle_Circle) {
        drawPointerCircle(&painter);
    } else if (pointerStyle == PointerStyle_Indicator) {
        drawPointerIndicator(&painter);
    } else if (pointerStyle == PointerStyle_IndicatorR) {
        drawPointerIndicatorR(&painter);
    } else if (pointerStyle == PointerStyle_Triangle) {
        drawPointerTriangle(&painter);
    }

    drawTitle(&painter);
    drawRoundCircle(&painter);
    drawCenterCircle(&painter);
    drawValue(&painter);
    drawOverlay(&painter);
    drawRing(&painter);
}

// Range as a real number; subtracting as doubles keeps extreme int ranges from overflowing.
static double rangeOf(int minValue, int maxValue) {
    // Example: INT_MIN to INT_MAX gives exactly 4294967295, where int subtraction would overflow.
    return static_cast<double>(maxValue) - static_cast<double>(minValue);
}

void GaugeSimple::drawArc(QPainter* painter) {
    const int radius = 90;
    painter->save();
    painter->setBrush(Qt::NoBrush);

    // The used part always takes the accent; freeColor colours the rest.
    usedColor = kAccent;
    // A 10-unit flat-capped pen at radius 90, so the band covers 85 to 95 units out.
    QPen pen(QBrush(usedColor), 10, Qt::SolidLine, Qt::FlatCap, Qt::MPenJoinStyle);
    painter->setPen(pen);

    const double span = 360 - startAngle - endAngle;
    const double angleCurrent = span * ((currentValue - minValue) / rangeOf(minValue, maxValue));
    const double angleOther = span - angleCurrent;
    const QRectF rect(-radius, -radius, radius * 2, radius * 2);
    // Angles are in sixteenths of a degree counter-clockwise from three o'clock; the used part
    // ends at 270 - startAngle, the scale's start, and the free part carries on clockwise to its
    // end.
    painter->drawArc(rect, static_cast<int>((270 - startAngle - angleCurrent) * 16),
                     static_cast<int>(angleCurrent * 16));

    pen.setColor(freeColor);
    painter->setPen(pen);
    painter->drawArc(rect, static_cast<int>((270 - startAngle - angleCurrent - angleOther) * 16),
                     static_cast<int>(angleOther * 16));
    painter->restore();
}

void GaugeSimple::drawScale(QPainter* painter) {
    // A division count of 0 or less has no meaningful tick spacing: draw no ticks at all.
    if (scaleMajor <= 0 || scaleMinor <= 0) {
        return;
    }
    // Long ticks span 58 to 68 units out and short ones 63 to 68, inside the arc band.
    const int radius = 68;
    painter->save();
    painter->setPen(scaleColor);
    painter->rotate(startAngle);

    // 10 x 10 divisions give 101 ticks 2.7 degrees apart, every tenth one long.
    const int steps = scaleMajor * scaleMinor;
    const double angleStep = (360.0 - startAngle - endAngle) / steps;
    QPen pen = painter->pen();
    pen.setCapStyle(Qt::RoundCap);

    for (int i = 0; i <= steps; ++i) {
        if (i % scaleMinor == 0) {
            pen.setWidthF(1.5);
            painter->setPen(pen);
            painter->drawLine(0, radius - 10, 0, radius);
        } else {
            pen.setWidthF(0.5);
            painter->setPen(pen);
            painter->drawLine(0, radius - 5, 0, radius);
        }
        painter->rotate(angleStep);
    }
    painter->restore();
}

void GaugeSimple::drawScaleNum(QPainter* painter) {
    if (scaleMajor <= 0) {
        return;
    }
    const int radius = 78;
    painter->save();
    painter->setPen(scaleColor);
    QFont font;
    font.setPixelSize(18);
    font.setFamily("Arial");
    painter->setFont(font);

    const double startRad = (270 - startAngle) * (M_PI / 180);
    const double deltaRad = (360 - startAngle - endAngle) * (M_PI / 180) / scaleMajor;
    // Whole-number step between labels, subtracted in 64 bits so it cannot overflow: 0 to 100 over
    // 10 gives 0, 10, ..., 100.
    const qint64 increment =
        (static_cast<qint64>(maxValue) - static_cast<qint64>(minValue)) / scaleMajor;
    // Positions are measured with the widget's own small font, not the painter's.
    const QFontMetrics metrics = fontMetrics();

    for (int i = 0; i <= scaleMajor; ++i) {
        const double angle = startRad - i * deltaRad;
        const double number = static_cast<double>(minValue + increment * i);
        // Up to six significant digits, so 1000000 prints as 1e+06.
        const QString text = QString::number(number, 'g', 6);
        const double textWidth = metrics.horizontalAdvance(text);
        const double textHeight = metrics.height();
        // Placed 78 units out and centred on that point; the sine is subtracted because painter y
        // grows downward.
        const int x = static_cast<int>(radius * qCos(angle) - textWidth * 0.5);
        const int y = static_cast<int>(textHeight * 0.25 - radius * qSin(angle));
        painter->drawText(x, y, text);
    }
    painter->restore();
}

// Rotates the painter onto the pointer's current angle.
static void rotateToValue(QPainter* painter, int startAngle, int endAngle, int minValue,
                          int maxValue, double currentValue) {
    // Example: startAngle 45 and endAngle 45 give 270 degrees; at 25 of 0 to 100 the painter turns
    // 45 and then 67.5.
    painter->rotate(startAngle);
    const double span = 360 - startAngle - endAngle;
    painter->rotate(span / rangeOf(minValue, maxValue) * (currentValue - minValue));
}

void GaugeSimple::drawPointerCircle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    rotateToValue(painter, startAngle, endAngle, minValue, maxValue, currentValue);
    // A 24-unit disc centred 44 units out along the pointer.
    painter->drawEllipse(QRect(-12, 32, 24, 24));
    painter->restore();
}

void GaugeSimple::drawPointerIndicator(QPainter* painter) {
    painter->save();
    painter->setOpacity(0.8);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    rotateToValue(painter, startAngle, endAngle, minValue, maxValue, currentValue);
    // Triangle 10 units wide at the centre with its tip 75 out, at 80 % opacity.
    const QPolygon pts({QPoint(-5, 0), QPoint(5, 0), QPoint(0, 75)});
    painter->drawConvexPolygon(pts);
    painter->restore();
}

void GaugeSimple::drawPointerIndicatorR(QPainter* painter) {
    painter->save();
    // Like the indicator but at 60 % opacity, with a 4-unit round-capped line over its axis.
    painter->setOpacity(0.6);
    painter->setPen(QPen(pointerColor, 1));
    painter->setBrush(pointerColor);
    rotateToValue(painter, startAngle, endAngle, minValue, maxValue, currentValue);
    const QPolygon pts({QPoint(-5, 0), QPoint(5, 0), QPoint(0, 75)});
    painter->drawConvexPolygon(pts);

    QPen pen = painter->pen();
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(4);
    painter->setPen(pen);
    painter->drawLine(0, 0, 0, 75);
    painter->restore();
}

void GaugeSimple::drawPointerTriangle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    rotateToValue(painter, startAngle, endAngle, minValue, maxValue, currentValue);
    // A small triangle 45 to 55 units out, inside the ticks that start at 58.
    const QPolygon pts({QPoint(-5, 45), QPoint(5, 45), QPoint(0, 55)});
    painter->drawConvexPolygon(pts);
    painter->restore();
}

void GaugeSimple::drawTitle(QPainter* painter) {
    painter->save();
    painter->setPen(textColor);
    QFont font;
    font.setPixelSize(20);
    font.setFamily("Arial");
    painter->setFont(font);
    // The title fills a 33-unit box below the centre and shows whatever setTitle last stored.
    painter->drawText(QRectF(-100, 50, 200, 33), Qt::AlignCenter, title);
    painter->restore();
}

void GaugeSimple::drawRoundCircle(QPainter* painter) {
    painter->save();
    painter->setOpacity(0.6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    // Hub over the pointer's base: a 36-unit disc at 60 % opacity, then a solid 30-unit one.
    painter->drawEllipse(QRectF(-18, -18, 36, 36));
    painter->restore();
}

void GaugeSimple::drawCenterCircle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    painter->drawEllipse(QRectF(-15, -15, 30, 30));
    painter->restore();
}

void GaugeSimple::drawValue(QPainter* painter) {
    painter->save();
    painter->setPen(textColor);
    QFont font;
    font.setPixelSize(9);
    font.setFamily("Arial");
    painter->setFont(font);
    // Value text at 9 px centred on the whole square, so it sits on the hub; currentValue follows
    // the animation.
    painter->drawText(QRectF(-100, -100, 200, 200), Qt::AlignCenter,
                      QString::number(currentValue, 'g', 6));
    painter->restore();
}

void GaugeSimple::drawOverlay(QPainter* painter) {
    if (!showOverlay) {
        return;
    }
    const int radius = 89;
    painter->save();
    painter->setPen(Qt::NoPen);

    QPainterPath smallCircle;
    QPainterPath bigCircle;
    // The glare is the small circle minus a circle of radius 178 centred 140 units below, whose
    // top lies at -89 + 51 = -38, leaving the cap from y -89 to -38.
    smallCircle.addEllipse(-radius, -radius, radius * 2, radius * 2);
    bigCircle.addEllipse(-radius * 2, -radius + 51, radius * 4, radius * 4);
    const QPainterPath highlight = smallCircle - bigCircle;

    // The opacity is set on the stored colour itself, which therefore keeps the last one (30).
    QLinearGradient gradient(0, -radius, 0, 0);
    overlayColor.setAlpha(100);
    gradient.setColorAt(0.0, overlayColor);
    overlayColor.setAlpha(30);
    gradient.setColorAt(1.0, overlayColor);
    painter->setBrush(gradient);
    // Tilts the cap and its gradient 20 degrees counter-clockwise.
    painter->rotate(-20);
    painter->drawPath(highlight);
    painter->restore();
}

void GaugeSimple::drawRing(QPainter* painter) {
    painter->save();
    ringColor = kAccent;
    QPen pen = painter->pen();
    pen.setColor(ringColor);
    pen.setWidth(1);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A single outer ring at radius 99.
    painter->drawEllipse(QRectF(-99, -99, 198, 198));
    painter->restore();
}

// The whole-number step is added to a real currentValue and arrival is tested first, so it can
// overshoot: from 0 to 10 by 3 it goes 3, 6, 9, 12 and then stops.
void GaugeSimple::updateValue() {
    if (!reverse) {
        if (currentValue >= value) {
            timer->stop();
        } else {
            currentValue += animationStep;
        }
    } else {
        if (value >= currentValue) {
            timer->stop();
        } else {
            currentValue -= animationStep;
        }
    }
    update();
}

void GaugeSimple::setRange(int minValue, int maxValue) {
    // Equal or reversed bounds are refused; value is not brought into the new range.
    if (minValue >= maxValue) {
        return;
    }
    this->minValue = minValue;
    this->maxValue = maxValue;
    update();
}

void GaugeSimple::setMinValue(int minValue) {
    if (minValue < maxValue) {
        setRange(minValue, maxValue);
    }
}

void GaugeSimple::setMaxValue(int maxValue) {
    if (maxValue > minValue) {
        setRange(minValue, maxValue);
    }
}

void GaugeSimple::setValue(int value) {
    // Out-of-range or unchanged values are dropped with no signal.
    if (value < minValue || value > maxValue || value == this->value) {
        return;
    }
    // Direction is judged against the previous target, not the shown position.
    reverse = value < this->value;
    this->value = value;
    emit valueChanged(value);

    if (animation) {
        // The timer resumes from the shown position.
        timer->start();
    } else {
        currentValue = value;
        update();
    }
}

namespace {

// Truncates toward zero; false when the value is not finite or lies outside int.
bool truncatedToInt(double value, int* truncated) {
    // Open bounds one past int's ends: 2147483647.9 is kept and becomes INT_MAX, while NaN fails
    // both comparisons.
    if (!(value > double(std::numeric_limits<int>::min()) - 1.0 &&
          value < double(std::numeric_limits<int>::max()) + 1.0)) {
        return false;
    }
    *truncated = static_cast<int>(value);
    return true;
}

}  // namespace

void GaugeSimple::setMinValue(double minValue) {
    int truncated = 0;
    if (truncatedToInt(minValue, &truncated)) {
        setMinValue(truncated);
    }
}

void GaugeSimple::setMaxValue(double maxValue) {
    int truncated = 0;
    if (truncatedToInt(maxValue, &truncated)) {
        setMaxValue(truncated);
    }
}

void GaugeSimple::setValue(double value) {
    int truncated = 0;
    // 12.9 arrives as 12 and -12.9 as -12; the int setter's checks then apply.
    if (truncatedToInt(value, &truncated)) {
        setValue(truncated);
    }
}

void GaugeSimple::setScaleMajor(int scaleMajor) {
    // Not checked here; zero or less leaves ticks and numbers undrawn.
    if (this->scaleMajor != scaleMajor) {
        this->scaleMajor = scaleMajor;
        update();
    }
}

void GaugeSimple::setScaleMinor(int scaleMinor) {
    if (this->scaleMinor != scaleMinor) {
        this->scaleMinor = scaleMinor;
        update();
    }
}

void GaugeSimple::setStartAngle(int startAngle) {
    if (this->startAngle != startAngle) {
        this->startAngle = startAngle;
        update();
    }
}

void GaugeSimple::setEndAngle(int endAngle) {
    if (this->endAngle != endAngle) {
        this->endAngle = endAngle;
        update();
    }
}

void GaugeSimple::setAnimation(bool animation) {
    if (this->animation != animation) {
        this->animation = animation;
        update();
    }
}

void GaugeSimple::setAnimationStep(int animationStep) {
    // Whole steps only; updateValue shows how a step can overshoot.
    if (this->animationStep != animationStep) {
        this->animationStep = animationStep;
        update();
    }
}

void GaugeSimple::setUsedColor(QColor usedColor) {
    if (this->usedColor != usedColor) {
        this->usedColor = usedColor;
        update();
    }
}

void GaugeSimple::setFreeColor(QColor freeColor) {
    if (this->freeColor != freeColor) {
        this->freeColor = freeColor;
        update();
    }
}

void GaugeSimple::setScaleColor(QColor scaleColor) {
    if (this->scaleColor != scaleColor) {
        this->scaleColor = scaleColor;
        update();
    }
}

void GaugeSimple::setPointerColor(QColor pointerColor) {
    if (this->pointerColor != pointerColor) {
        this->pointerColor = pointerColor;
        update();
    }
}

void GaugeSimple::setTextColor(QColor textColor) {
    if (this->textColor != textColor) {
        this->textColor = textColor;
        update();
    }
}

void GaugeSimple::setShowOverlay(bool showOverlay) {
    if (this->showOverlay != showOverlay) {
        this->showOverlay = showOverlay;
        update();
    }
}

void GaugeSimple::setOverlayColor(QColor overlayColor) {
    if (this->overlayColor != overlayColor) {
        this->overlayColor = overlayColor;
        update();
    }
}

void GaugeSimple::setPointerStyle(PointerStyle pointerStyle) {
    if (this->pointerStyle != pointerStyle) {
        this->pointerStyle = pointerStyle;
        update();
    }
}

void GaugeSimple::setTitle(QString text) {
    // No repaint is requested, so the new title shows at the next paint.
    title = text;
}
