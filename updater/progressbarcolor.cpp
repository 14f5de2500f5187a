/*
 * Paints a flat progress bar in three passes per paint event: the percentage box at the right end,
 * then the track and filled bar in the width left over, then optional divider lines. Setters store
 * a changed value and schedule a repaint; the range and value setters refuse input that would
 * empty the range or leave the value outside it, so drawValue and drawBar never divide by zero.
 */
#include "progressbarcolor.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

ProgressBarColor::ProgressBarColor(QWidget* parent)
    : QWidget(parent),
      maxValue(100),
      minValue(0),
      value(0),
      precision(0),
      step(0),
      space(5),
      radius(5),
      bgColorStart(100, 100, 100),
      bgColorEnd(60, 60, 60),
      lineColor(230, 230, 230),
      textColor(250, 250, 250),
      barBgColor(250, 250, 250),
      barColor(100, 184, 255) {
    // Only the family survives to painting: paintEvent overrides the pixel size on every paint, so
    // the 8-point size never shows.
    setFont(QFont(QStringLiteral("Arial"), 8));
}

ProgressBarColor::~ProgressBarColor() = default;

QSize ProgressBarColor::sizeHint() const {
    return QSize(300, 30);
}

QSize ProgressBarColor::minimumSizeHint() const {
    return QSize(50, 20);
}

void ProgressBarColor::setRange(double minValue, double maxValue) {
    // Equal or reversed bounds are dropped silently, which keeps maxValue - minValue positive for
    // the painting code.
    if (minValue >= maxValue) {
        return;
    }
    this->minValue = minValue;
    this->maxValue = maxValue;
    update();
}

void ProgressBarColor::setRange(int minValue, int maxValue) {
    setRange(static_cast<double>(minValue), static_cast<double>(maxValue));
}

void ProgressBarColor::setMinValue(double minValue) {
    // Routed through setRange so the same check and repaint apply; a bound that meets or crosses
    // the other is ignored.
    if (minValue < maxValue) {
        setRange(minValue, maxValue);
    }
}

void ProgressBarColor::setMaxValue(double maxValue) {
    if (maxValue > minValue) {
        setRange(minValue, maxValue);
    }
}

void ProgressBarColor::setValue(double value) {
    // Equal values are skipped so valueChanged fires only on a real change; a value outside the
    // range is dropped, not clamped.
    if (value < minValue || value > maxValue || value == this->value) {
        return;
    }
    this->value = value;
    emit valueChanged(value);
    update();
}

void ProgressBarColor::setValue(int value) {
    setValue(static_cast<double>(value));
}

void ProgressBarColor::setPrecision(int precision) {
    if (precision <= 3 && this->precision != precision) {
        this->precision = precision;
        update();
    }
}

void ProgressBarColor::setStep(int step) {
    if (this->step != step) {
        this->step = step;
        update();
    }
}

void ProgressBarColor::setSpace(int space) {
    if (this->space != space) {
        this->space = space;
        update();
    }
}

void ProgressBarColor::setRadius(int radius) {
    if (this->radius != radius) {
        this->radius = radius;
        update();
    }
}

void ProgressBarColor::setBgColorStart(QColor bgColorStart) {
    if (this->bgColorStart != bgColorStart) {
        this->bgColorStart = bgColorStart;
        update();
    }
}

void ProgressBarColor::setBgColorEnd(QColor bgColorEnd) {
    if (this->bgColorEnd != bgColorEnd) {
        this->bgColorEnd = bgColorEnd;
        update();
    }
}

void ProgressBarColor::setLineColor(QColor lineColor) {
    if (this->lineColor != lineColor) {
        this->lineColor = lineColor;
        update();
    }
}

void ProgressBarColor::setTextColor(QColor textColor) {
    if (this->textColor != textColor) {
        this->textColor = textColor;
        update();
    }
}

void ProgressBarColor::setBarBgColor(QColor barBgColor) {
    if (this->barBgColor != barBgColor) {
        this->barBgColor = barBgColor;
        update();
    }
}

void ProgressBarColor::setBarColor(QColor barColor) {
    if (this->barColor != barColor) {
        this->barColor = barColor;
        update();
    }
}

void ProgressBarColor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QFont textFont = font();
    // The pixel size follows the width: at the 300-pixel hint, 300 / 10 = 30, times 0.35 = 10.5,
    // truncated to 10.
    textFont.setPixelSize(static_cast<int>((width() / 10) * 0.35));
    painter.setFont(textFont);

    // drawValue runs first because the track width depends on how wide the percentage box turns
    // out; bar and lines are then fitted into what remains.
    const int trackWidth = drawValue(&painter);
    drawBar(&painter, trackWidth);
    drawLines(&painter, trackWidth);
}

void ProgressBarColor::drawBg(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
    gradient.setColorAt(0.0, bgColorStart);
    gradient.setColorAt(1.0, bgColorEnd);
    painter->setBrush(gradient);
    painter->drawRect(rect());
    painter->restore();
}

int ProgressBarColor::drawValue(QPainter* painter) {
    painter->save();
    // Range 0..100 with value 25 gives 25; range 50..150 with value 100 gives 50.
    const double percent = (value - minValue) * 100 / (maxValue - minValue);
    const QString text = QStringLiteral("%1%").arg(QString::number(percent, 'f', precision));
    // The box is sized for maxValue itself, not for 100%, so it grows with the range.
    const QString measure = QStringLiteral("%1%").arg(QString::number(maxValue, 'f', precision));
    const int textWidth = QFontMetrics(painter->font()).horizontalAdvance(measure) + 10;

    const QRectF box(width() - space - textWidth, space, textWidth, height() - 2 * space);
    painter->setPen(barBgColor);
    painter->setBrush(barBgColor);
    painter->drawRoundedRect(box, radius, radius);
    painter->setPen(textColor);
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
    // e.g. width 300, space 5 and a 40-pixel box leave 300 - 15 - 40 = 245 for the track: one
    // margin at the left, one between track and box, one at the right.
    return width() - 3 * space - textWidth;
}

void ProgressBarColor::drawBar(QPainter* painter, int trackWidth) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(barBgColor);
    painter->drawRoundedRect(QRectF(space, space, trackWidth, height() - 2 * space), radius,
                             radius);

    // Proportional fill: a 245-pixel track at value 25 of 0..100 fills 61.25 pixels.
    const double barWidth = trackWidth / (maxValue - minValue) * (value - minValue);
    painter->setBrush(barColor);
    painter->drawRoundedRect(QRectF(space, space, barWidth, height() - 2 * space), radius, radius);
    painter->restore();
}

void ProgressBarColor::drawLines(QPainter* painter, int trackWidth) {
    // A non-positive step means no divider lines (and no division by zero).
    if (step <= 0) {
        return;
    }
    // As many lines as whole steps fit: a 245-pixel track with step 50 gives 4 lines, 61.25 apart.
    const int count = trackWidth / step;
    if (count < 1) {
        return;
    }
    painter->save();
    painter->setPen(lineColor);
    const double gap = static_cast<double>(trackWidth) / count;
    double x = 5;
    for (int i = 0; i < count; ++i) {
        x += gap;
        painter->drawLine(QPointF(x, space + 1), QPointF(x, height() - 1 - space));
        // Only the running position is truncated between lines: from 5 with gap 61.25, lines fall
        // at 66.25, 127.25, 188.25, each gap counted from the whole-pixel part of the last.
        x = static_cast<int>(x);
    }
    painter->restore();
}
