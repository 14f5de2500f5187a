/*
 * Paints a round gauge whose scale maps [minValue, maxValue] onto 360 - startAngle - endAngle
 * degrees. paintEvent centres and scales the painter, then calls the draw helpers in a fixed
 * order, each later one painting over the earlier, and each helper that paints saves and restores
 * the painter so its pen, brush and rotation do not leak. Setters store a checked, changed
 * property and ask for a repaint. setValue stores the target and either jumps currentValue to it
 * or starts the 10 ms timer, whose updateValue moves currentValue by animationStep; the helpers
 * read currentValue, so arcs, pointer and text follow the animation.
 */
#include "gaugearc.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QtMath>

#include <cmath>
#include <limits>

namespace {
const QColor kAccent(46, 189, 231);
}

// Defaults: range 0 to 100 with 10 major and 10 minor divisions and 45 degrees cut at each end, so
// 360 - 45 - 45 = 270 degrees of scale.
GaugeArc::GaugeArc(QWidget* parent)
    : QWidget(parent),
      maxValue(100),
      minValue(0),
      value(0),
      precision(0),
      scaleMajor(10),
      scaleMinor(10),
      startAngle(45),
      endAngle(45),
      animation(false),
      animationStep(0.5),
      ringColor(kAccent),
      arcColor(50, 50, 50),
      scaleColor(60, 60, 60),
      scaleNumColor(20, 20, 20),
      pointerColor(255, 107, 107),
      textColor(100, 184, 255),
      pointerStyle(PointerStyle_Indicator),
      reverse(false),
      currentValue(0),
      timer(new QTimer(this)) {
    // With the default step of 0.5, moving from 0 to 100 takes 200 ticks, about 2 s.
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, &GaugeArc::updateValue);
    setFont(QFont("Arial", 7));
}

GaugeArc::~GaugeArc() {
    if (timer->isActive()) {
        timer->stop();
    }
}

QSize GaugeArc::sizeHint() const {
    return QSize(200, 200);
}

QSize GaugeArc::minimumSizeHint() const {
    return QSize(50, 50);
}

void GaugeArc::updateValue() {
    // Arrival is tested before the step, so the pointer may stop one step past the target.
    if (!reverse) {
        // Example: target 10, pointer at 9.8, step 0.5: one tick moves it to 10.3, and the next
        // stops the timer.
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

void GaugeArc::setRange(double minValue, double maxValue) {
    // An infinite bound or span would leave no scale to draw (its numbers read "nan" or "inf").
    if (!(minValue < maxValue) || !std::isfinite(maxValue - minValue)) {
        return;
    }
    // The value is deliberately left alone, even outside the new range.
    this->minValue = minValue;
    this->maxValue = maxValue;
    update();
}

void GaugeArc::setRange(int minValue, int maxValue) {
    // Every int is exact as a double, so the double overload's checks decide.
    setRange(static_cast<double>(minValue), static_cast<double>(maxValue));
}

void GaugeArc::setMinValue(double minValue) {
    // Tested against the current maximum here; setRange tests again and also refuses an infinite
    // span.
    if (minValue < maxValue) {
        setRange(minValue, maxValue);
    }
}

void GaugeArc::setMaxValue(double maxValue) {
    if (maxValue > minValue) {
        setRange(minValue, maxValue);
    }
}

void GaugeArc::setValue(double value) {
    // Refuses a value that is not a finite number as well: it has no int for valueChanged.
    if (!std::isfinite(value) || !(value >= minValue && value <= maxValue)) {
        return;
    }
    // An equal value emits nothing and leaves any running animation as it is.
    if (value == this->value) {
        return;
    }
    // Direction is judged against the previous target, not the shown position.
    reverse = value < this->value;
    this->value = value;
    // Truncated toward zero, held within int for a range wider than it.
    emit valueChanged(static_cast<int>(qBound(double(std::numeric_limits<int>::min()), value,
                                              double(std::numeric_limits<int>::max()))));

    if (animation) {
        // Restarting the timer keeps currentValue, so the pointer sets off from where it is shown.
        timer->start();
    } else {
        currentValue = value;
        update();
    }
}

void GaugeArc::setValue(int value) {
    setValue(static_cast<double>(value));
}

void GaugeArc::setPrecision(int precision) {
    // Zero to three decimals go to QString::number's 'f' precision, so 3 shows 42.500.
    if (precision <= 3 && this->precision != precision) {
        this->precision = precision;
        update();
    }
}

void GaugeArc::setScaleMajor(int scaleMajor) {
    // Not checked here; zero or less makes drawScale and drawScaleNum draw nothing.
    if (this->scaleMajor != scaleMajor) {
        this->scaleMajor = scaleMajor;
        update();
    }
}

void GaugeArc::setScaleMinor(int scaleMinor) {
    // Not checked here; zero or less hides the ticks only, while the numbers still draw.
    if (this->scaleMinor != scaleMinor) {
        this->scaleMinor = scaleMinor;
        update();
    }
}

void GaugeArc::setStartAngle(int startAngle) {
    // Degrees cut off the scale's start; not checked, and the scale spans 360 - startAngle -
    // endAngle.
    if (this->startAngle != startAngle) {
        this->startAngle = startAngle;
        update();
    }
}

void GaugeArc::setEndAngle(int endAngle) {
    if (this->endAngle != endAngle) {
        this->endAngle = endAngle;
        update();
    }
}

void GaugeArc::setAnimation(bool animation) {
    // A running animation is not stopped: it finishes at its target.
    if (this->animation != animation) {
        this->animation = animation;
        update();
    }
}

void GaugeArc::setAnimationStep(double animationStep) {
    if (this->animationStep != animationStep) {
        this->animationStep = animationStep;
        update();
    }
}

void GaugeArc::setArcColor(QColor arcColor) {
    if (this->arcColor != arcColor) {
        this->arcColor = arcColor;
        update();
    }
}

void GaugeArc::setScaleColor(QColor scaleColor) {
    if (this->scaleColor != scaleColor) {
        this->scaleColor = scaleColor;
        update();
    }
}

void GaugeArc::setScaleNumColor(QColor scaleNumColor) {
    if (this->scaleNumColor != scaleNumColor) {
        this->scaleNumColor = scaleNumColor;
        update();
    }
}

void GaugeArc::setPointerColor(QColor pointerColor) {
    if (this->pointerColor != pointerColor) {
        this->pointerColor = pointerColor;
        update();
    }
}

void GaugeArc::setTextColor(QColor textColor) {
    if (this->textColor != textColor) {
        this->textColor = textColor;
        update();
    }
}

void GaugeArc::setPointerStyle(PointerStyle pointerStyle) {
    if (this->pointerStyle != pointerStyle) {
        this->pointerStyle = pointerStyle;
        update();
    }
}

void GaugeArc::paintEvent(QPaintEvent*) {
    // The pointer always wears the accent colour, whatever the form wrote.
    pointerColor = kAccent;

    const int w = width();
    const int h = height();
    const int side = qMin(w, h);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Origin at the widget's centre and 200 logical units across the shorter side: a 300 x 150
    // widget scales by 0.75 and gets a 150-pixel gauge in its middle.
    painter.translate(w / 2, h / 2);
    painter.scale(side / 200.0, side / 200.0);

    drawArc(&painter);
    drawScale(&painter);
    drawScaleNum(&painter);

    // A style outside the four enumerators draws no pointer.
    switch (pointerStyle) {
        case PointerStyle_Circle:
            drawPointerCircle(&painter);
            break;
        case PointerStyle_Indicator:
            drawPointerIndicator(&painter);
            break;
        case PointerStyle_IndicatorR:
            drawPointerIndicatorR(&painter);
            break;
        case PointerStyle_Triangle:
            drawPointerTriangle(&painter);
            break;
    }

    drawRoundCircle(&painter);
    drawCenterCircle(&painter);
    drawValue(&painter);
    drawRing(&painter);
}

// Qt measures arc angles counter-clockwise from three o'clock in sixteenths of a degree. The scale
// starts at 270 - startAngle (225 by default, lower left) and runs clockwise, so the shown part is
// drawn back from there: at 50 of 0 to 100, angleCurrent is 135 and that arc runs from 90 (top) to
// 225, the rest from -45 to 90. Both parts use arcColor, at radii 80 and 72.
void GaugeArc::drawArc(QPainter* painter) {
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(arcColor);
    pen.setWidth(2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    const double span = 360 - startAngle - endAngle;
    // maxValue - minValue is never zero, since setRange needs minValue < maxValue.
    const double angleCurrent = span * ((currentValue - minValue) / (maxValue - minValue));
    const double angleOther = span - angleCurrent;

    for (const int r : {80, 72}) {
        const QRectF rect(-r, -r, r * 2, r * 2);
        painter->drawArc(rect, static_cast<int>((270 - startAngle - angleCurrent) * 16),
                         static_cast<int>(angleCurrent * 16));
        painter->drawArc(rect,
                         static_cast<int>((270 - startAngle - angleCurrent - angleOther) * 16),
                         static_cast<int>(angleOther * 16));
    }
    painter->restore();
}

void GaugeArc::drawScale(QPainter* painter) {
    // Divisions of zero or less have no meaningful tick spacing: no ticks then.
    if (scaleMajor <= 0 || scaleMinor <= 0) {
        return;
    }
    painter->save();
    painter->setPen(scaleColor);
    // Painter +y points down; turning clockwise by startAngle points the tick direction at the
    // scale's start, lower left for 45.
    painter->rotate(startAngle);

    // One tick per minor division plus the closing one: 10 x 10 gives 101 ticks 2.7 degrees apart,
    // every scaleMinor-th being a long major tick.
    const int steps = scaleMajor * scaleMinor;
    const double angleStep = (360.0 - startAngle - endAngle) / steps;

    QPen pen = painter->pen();
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i <= steps; ++i) {
        if (i % scaleMinor == 0) {
            pen.setWidthF(1.5);
            painter->setPen(pen);
            painter->drawLine(QPointF(0, 67), QPointF(0, 79));
        } else {
            pen.setWidthF(1);
            painter->setPen(pen);
            painter->drawLine(QPointF(0, 74), QPointF(0, 79));
        }
        painter->rotate(angleStep);
    }
    painter->restore();
}

void GaugeArc::drawScaleNum(QPainter* painter) {
    if (scaleMajor <= 0) {
        return;
    }
    painter->save();
    painter->setPen(scaleNumColor);
    painter->setFont(QFont("Arial", 10));

    const double span = 360 - startAngle - endAngle;
    const double startRad = (270 - startAngle) * (M_PI / 180);
    const double deltaRad = span * (M_PI / 180) / scaleMajor;
    // Measured with the widget's own 7-point font, not the 10-point font drawn with.
    const QFontMetrics metrics = fontMetrics();

    for (int i = 0; i <= scaleMajor; ++i) {
        const double sina = qSin(startRad - i * deltaRad);
        const double cosa = qCos(startRad - i * deltaRad);
        // Evenly spaced labels: 0 to 100 over 10 gives 0, 10, ..., 100, printed with precision
        // decimals.
        const double number = minValue + (maxValue - minValue) / scaleMajor * i;
        const QString text = QString::number(number, 'f', precision);
        const double textWidth = metrics.horizontalAdvance(text);
        const double textHeight = metrics.height();
        // Centred on a point 57 units out; the sine is subtracted because painter y grows
        // downward, and a quarter of the text height lowers the baseline.
        const int x = static_cast<int>(57 * cosa - textWidth * 0.5);
        const int y = static_cast<int>(textHeight * 0.25 - 57 * sina);
        painter->drawText(x, y, text);
    }
    painter->restore();
}

// Degrees from the scale's start to the shown value.
double GaugeArc::pointerAngle() const {
    // Example: 0 to 100 over 270 degrees with a shown value of 25 gives 67.5.
    return (360.0 - startAngle - endAngle) / (maxValue - minValue) * (currentValue - minValue);
}

void GaugeArc::drawPointerCircle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    painter->rotate(startAngle);
    painter->rotate(pointerAngle());
    // A 16-unit dot centred 46 units out along the pointer.
    painter->drawEllipse(QRect(-8, 38, 16, 16));
    painter->restore();
}

void GaugeArc::drawPointerIndicator(QPainter* painter) {
    painter->save();
    painter->setOpacity(0.8);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    painter->rotate(startAngle);
    painter->rotate(pointerAngle());
    // Triangle 10 units wide at the centre with its tip 75 units out, at 80 % opacity.
    const QPolygon pts({QPoint(-5, 0), QPoint(5, 0), QPoint(0, 75)});
    painter->drawConvexPolygon(pts);
    painter->restore();
}

void GaugeArc::drawPointerIndicatorR(QPainter* painter) {
    painter->save();
    painter->setOpacity(1.0);
    painter->setPen(QPen(pointerColor, 1));
    painter->setBrush(pointerColor);
    painter->rotate(startAngle);
    painter->rotate(pointerAngle());
    const QPolygon pts({QPoint(-5, 0), QPoint(5, 0), QPoint(0, 75)});
    painter->drawConvexPolygon(pts);

    // The opaque triangle then gets a 4-unit round-capped line over its axis.
    QPen pen = painter->pen();
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(4);
    painter->setPen(pen);
    painter->drawLine(0, 0, 0, 75);
    painter->restore();
}

void GaugeArc::drawPointerTriangle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    painter->rotate(startAngle);
    painter->rotate(pointerAngle());
    // A small triangle 55 to 65 units out, just inside the ticks that begin at 67.
    const QPolygon pts({QPoint(-5, 55), QPoint(5, 55), QPoint(0, 65)});
    painter->drawConvexPolygon(pts);
    painter->restore();
}

void GaugeArc::drawRoundCircle(QPainter* painter) {
    painter->save();
    painter->setOpacity(0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    // Hub drawn after the pointer to cover its base: a half-transparent 24-unit disc, then a solid
    // 16-unit one.
    painter->drawEllipse(-12, -12, 24, 24);
    painter->restore();
}

void GaugeArc::drawCenterCircle(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pointerColor);
    painter->drawEllipse(-8, -8, 16, 16);
    painter->restore();
}

void GaugeArc::drawValue(QPainter* painter) {
    painter->save();
    painter->setPen(textColor);
    QFont font;
    font.setPixelSize(35);
    font.setFamily("Arial");
    painter->setFont(font);
    // A box 33 units tall just below the centre; the text is currentValue, so it counts along with
    // the animation.
    const QRectF textRect(-100, 50, 200, 33);
    painter->drawText(textRect, Qt::AlignCenter, QString::number(currentValue, 'f', precision));
    painter->restore();
}

void GaugeArc::drawRing(QPainter* painter) {
    ringColor = kAccent;
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(ringColor);
    pen.setWidth(1);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Outer ring at radius 99 in the accent, inner one at 95 in arcColor.
    painter->drawEllipse(QRectF(-99, -99, 198, 198));

    pen.setColor(arcColor);
    painter->setPen(pen);
    painter->drawEllipse(QRectF(-95, -95, 190, 190));
    painter->restore();
}
