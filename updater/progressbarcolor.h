#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class QPainter;

// Painted horizontal progress bar with a percentage box at its right end. Drawn directly in
// pixels: margin `space`, corner radius `radius`, font pixel size (width / 10) x 0.35.
// The range is kept non-empty (maxValue > minValue) by refusing empty or reversed ranges, and
// a value outside the range is refused. `step`, `space` and `radius` are integers exposed as
// double properties: a property write truncates towards zero. GUI thread only.
class ProgressBarColor final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue)
    Q_PROPERTY(double value READ getValue WRITE setValue)
    Q_PROPERTY(int precision READ getPrecision WRITE setPrecision)
    Q_PROPERTY(double step READ getStep WRITE setStep)
    Q_PROPERTY(double space READ getSpace WRITE setSpace)
    Q_PROPERTY(double radius READ getRadius WRITE setRadius)
    Q_PROPERTY(QColor bgColorStart READ getBgColorStart WRITE setBgColorStart)
    Q_PROPERTY(QColor bgColorEnd READ getBgColorEnd WRITE setBgColorEnd)
    Q_PROPERTY(QColor lineColor READ getLineColor WRITE setLineColor)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor)
    Q_PROPERTY(QColor barBgColor READ getBarBgColor WRITE setBarBgColor)
    Q_PROPERTY(QColor barColor READ getBarColor WRITE setBarColor)

public:
    // Range 0..100, value 0, no decimals, no divider lines, margin 5, radius 5; font Arial 8 pt.
    explicit ProgressBarColor(QWidget* parent = nullptr);
    ~ProgressBarColor() override;

    double getMinValue() const { return minValue; }
    double getMaxValue() const { return maxValue; }
    double getValue() const { return value; }
    int getPrecision() const { return precision; }
    int getStep() const { return step; }
    int getSpace() const { return space; }
    int getRadius() const { return radius; }
    QColor getBgColorStart() const { return bgColorStart; }
    QColor getBgColorEnd() const { return bgColorEnd; }
    QColor getLineColor() const { return lineColor; }
    QColor getTextColor() const { return textColor; }
    QColor getBarBgColor() const { return barBgColor; }
    QColor getBarColor() const { return barColor; }

    QSize sizeHint() const override;         // 300 x 30
    QSize minimumSizeHint() const override;  // 50 x 20

public slots:
    // Ignored unless minValue < maxValue; the current value is kept even when it falls outside.
    void setRange(double minValue, double maxValue);
    void setRange(int minValue, int maxValue);
    void setMinValue(double minValue);
    void setMaxValue(double maxValue);
    // Ignored when outside [minValue, maxValue] or unchanged; otherwise emits valueChanged.
    void setValue(double value);
    void setValue(int value);
    // Decimals of the percentage text; values above 3 are ignored.
    void setPrecision(int precision);
    // Spacing of the divider lines in pixels; 0 or less draws none.
    void setStep(int step);
    void setSpace(int space);
    void setRadius(int radius);
    void setBgColorStart(QColor bgColorStart);
    void setBgColorEnd(QColor bgColorEnd);
    void setLineColor(QColor lineColor);
    void setTextColor(QColor textColor);
    void setBarBgColor(QColor barBgColor);
    void setBarColor(QColor barColor);

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Gradient background; kept for the class's completeness, paintEvent does not use it.
    void drawBg(QPainter* painter);
    // Draws the text box and returns the track width W - 3 x space - text box width.
    int drawValue(QPainter* painter);
    void drawBar(QPainter* painter, int trackWidth);
    void drawLines(QPainter* painter, int trackWidth);

    double maxValue;
    double minValue;
    double value;
    int precision;
    int step;
    int space;
    int radius;
    QColor bgColorStart;
    QColor bgColorEnd;
    QColor lineColor;
    QColor textColor;
    QColor barBgColor;
    QColor barColor;
};
