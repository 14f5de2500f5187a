#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class QTimer;

// Round gauge with a real-valued 270-degree scale, a pointer, a value text and two outer rings.
// Painted in a logical 200 x 200 frame centred on the widget and scaled by min(width, height) /
// 200. The pointer and outer-ring colours are reset to the accent colour (46, 189, 231) by every
// paint, so colours written to `pointerColor` never show. GUI thread only.
class GaugeArc final : public QWidget {
    Q_OBJECT
public:
    enum PointerStyle {
        PointerStyle_Circle = 0,
        PointerStyle_Indicator = 1,
        PointerStyle_IndicatorR = 2,
        PointerStyle_Triangle = 3
    };
    Q_ENUM(PointerStyle)

private:
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue)
    Q_PROPERTY(double value READ getValue WRITE setValue)
    Q_PROPERTY(int precision READ getPrecision WRITE setPrecision)
    Q_PROPERTY(int scaleMajor READ getScaleMajor WRITE setScaleMajor)
    Q_PROPERTY(int scaleMinor READ getScaleMinor WRITE setScaleMinor)
    Q_PROPERTY(int startAngle READ getStartAngle WRITE setStartAngle)
    Q_PROPERTY(int endAngle READ getEndAngle WRITE setEndAngle)
    Q_PROPERTY(bool animation READ getAnimation WRITE setAnimation)
    Q_PROPERTY(double animationStep READ getAnimationStep WRITE setAnimationStep)
    Q_PROPERTY(QColor arcColor READ getArcColor WRITE setArcColor)
    Q_PROPERTY(QColor scaleColor READ getScaleColor WRITE setScaleColor)
    Q_PROPERTY(QColor scaleNumColor READ getScaleNumColor WRITE setScaleNumColor)
    Q_PROPERTY(QColor pointerColor READ getPointerColor WRITE setPointerColor)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor)
    Q_PROPERTY(PointerStyle pointerStyle READ getPointerStyle WRITE setPointerStyle)

public:
    // A plain child widget; the animation timer (10 ms) is created stopped.
    explicit GaugeArc(QWidget* parent = nullptr);
    ~GaugeArc() override;

    double getMinValue() const { return minValue; }
    double getMaxValue() const { return maxValue; }
    // The target value (the last accepted setValue), not the animated position.
    double getValue() const { return value; }
    int getPrecision() const { return precision; }
    int getScaleMajor() const { return scaleMajor; }
    int getScaleMinor() const { return scaleMinor; }
    int getStartAngle() const { return startAngle; }
    int getEndAngle() const { return endAngle; }
    bool getAnimation() const { return animation; }
    double getAnimationStep() const { return animationStep; }
    QColor getArcColor() const { return arcColor; }
    QColor getScaleColor() const { return scaleColor; }
    QColor getScaleNumColor() const { return scaleNumColor; }
    QColor getPointerColor() const { return pointerColor; }
    QColor getTextColor() const { return textColor; }
    PointerStyle getPointerStyle() const { return pointerStyle; }
    // The value the pointer, arcs and value text show; differs from getValue() while animating.
    double getCurrentValue() const { return currentValue; }

    QSize sizeHint() const override;         // 200 x 200
    QSize minimumSizeHint() const override;  // 50 x 50

signals:
    // The accepted target value truncated toward zero (-12.9 gives -12), held within int.
    void valueChanged(int value);

public slots:
    // Animation tick: tests for arrival before stepping, so it may end one step past the target.
    void updateValue();

    // Refused (silently) unless minValue < maxValue and the span between them is finite (so
    // also when a bound is infinite or not a number); value is left as it is.
    void setRange(double minValue, double maxValue);
    void setRange(int minValue, int maxValue);
    void setMinValue(double minValue);
    void setMaxValue(double maxValue);

    // Ignored outside [minValue, maxValue], when not a finite number and when equal to the
    // stored value.
    void setValue(double value);
    void setValue(int value);

    // Decimals of the scale numbers and value text; values above 3 are ignored.
    void setPrecision(int precision);
    void setScaleMajor(int scaleMajor);
    void setScaleMinor(int scaleMinor);
    void setStartAngle(int startAngle);
    void setEndAngle(int endAngle);
    void setAnimation(bool animation);
    void setAnimationStep(double animationStep);

    void setArcColor(QColor arcColor);
    void setScaleColor(QColor scaleColor);
    void setScaleNumColor(QColor scaleNumColor);
    void setPointerColor(QColor pointerColor);
    void setTextColor(QColor textColor);
    void setPointerStyle(PointerStyle pointerStyle);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawArc(QPainter* painter);
    void drawScale(QPainter* painter);
    void drawScaleNum(QPainter* painter);
    double pointerAngle() const;
    void drawPointerCircle(QPainter* painter);
    void drawPointerIndicator(QPainter* painter);
    void drawPointerIndicatorR(QPainter* painter);
    void drawPointerTriangle(QPainter* painter);
    void drawRoundCircle(QPainter* painter);
    void drawCenterCircle(QPainter* painter);
    void drawValue(QPainter* painter);
    void drawRing(QPainter* painter);

    double maxValue;
    double minValue;
    double value;
    int precision;
    int scaleMajor;
    int scaleMinor;
    int startAngle;
    int endAngle;
    bool animation;
    double animationStep;
    QColor ringColor;
    QColor arcColor;
    QColor scaleColor;
    QColor scaleNumColor;
    QColor pointerColor;
    QColor textColor;
    PointerStyle pointerStyle;
    bool reverse;
    double currentValue;
    QTimer* timer;
};
