#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

class QTimer;

// Round gauge with an integer scale: a thick two-colour arc filled up to the value, ticks and
// numbers, a pointer, a title under the centre, the value as small text in the centre, an
// optional glass overlay and an outer ring. Painted in a logical 200 x 200 frame centred on the
// widget and scaled by min(width, height) / 200.
//
// minValue, maxValue, value and animationStep are declared double for the property system but
// stored as int: a property write truncates toward zero (4095.9 stores 4095), a read widens.
// Every paint resets pointerColor, usedColor and the ring colour to the accent (46, 189, 231), so
// colours written to those two properties never show. The title is no property: only setTitle
// changes it, and it shows from the next repaint on. GUI thread only.
class GaugeSimple final : public QWidget {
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
    Q_PROPERTY(int scaleMajor READ getScaleMajor WRITE setScaleMajor)
    Q_PROPERTY(int scaleMinor READ getScaleMinor WRITE setScaleMinor)
    Q_PROPERTY(int startAngle READ getStartAngle WRITE setStartAngle)
    Q_PROPERTY(int endAngle READ getEndAngle WRITE setEndAngle)
    Q_PROPERTY(bool animation READ getAnimation WRITE setAnimation)
    Q_PROPERTY(double animationStep READ getAnimationStep WRITE setAnimationStep)
    Q_PROPERTY(QColor usedColor READ getUsedColor WRITE setUsedColor)
    Q_PROPERTY(QColor freeColor READ getFreeColor WRITE setFreeColor)
    Q_PROPERTY(QColor scaleColor READ getScaleColor WRITE setScaleColor)
    Q_PROPERTY(QColor pointerColor READ getPointerColor WRITE setPointerColor)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor)
    Q_PROPERTY(bool showOverlay READ getShowOverlay WRITE setShowOverlay)
    Q_PROPERTY(QColor overlayColor READ getOverlayColor WRITE setOverlayColor)
    Q_PROPERTY(PointerStyle pointerStyle READ getPointerStyle WRITE setPointerStyle)

public:
    // A plain child widget; the animation timer (10 ms) is created stopped.
    explicit GaugeSimple(QWidget* parent = nullptr);
    ~GaugeSimple() override;

    double getMinValue() const { return minValue; }
    double getMaxValue() const { return maxValue; }
    // The target value (the last accepted setValue), not the animated position.
    double getValue() const { return value; }
    int getScaleMajor() const { return scaleMajor; }
    int getScaleMinor() const { return scaleMinor; }
    int getStartAngle() const { return startAngle; }
    int getEndAngle() const { return endAngle; }
    bool getAnimation() const { return animation; }
    double getAnimationStep() const { return animationStep; }
    QColor getUsedColor() const { return usedColor; }
    QColor getFreeColor() const { return freeColor; }
    QColor getScaleColor() const { return scaleColor; }
    QColor getPointerColor() const { return pointerColor; }
    QColor getTextColor() const { return textColor; }
    bool getShowOverlay() const { return showOverlay; }
    QColor getOverlayColor() const { return overlayColor; }
    PointerStyle getPointerStyle() const { return static_cast<PointerStyle>(pointerStyle); }
    QString getTitle() const { return title; }
    // The value the pointer, arc and value text show; differs from getValue() while animating.
    double getCurrentValue() const { return currentValue; }

    QSize sizeHint() const override;         // 200 x 200
    QSize minimumSizeHint() const override;  // 50 x 50

signals:
    void valueChanged(int value);

public slots:
    // Animation tick: tests for arrival before stepping, so it may end one step past the target.
    void updateValue();

    // Refused (silently) unless minValue < maxValue; value is left as it is.
    void setRange(int minValue, int maxValue);
    void setMinValue(int minValue);
    void setMaxValue(int maxValue);

    // Ignored outside [minValue, maxValue] and when equal to the stored value.
    void setValue(int value);

public:
    // The double properties' writes: truncated toward zero, then as the int setters; a value
    // that is not finite or has no int is refused.
    void setMinValue(double minValue);
    void setMaxValue(double maxValue);
    void setValue(double value);

public slots:

    // 0 or negative divisions draw no ticks (scaleMinor) or no numbers (scaleMajor).
    void setScaleMajor(int scaleMajor);
    void setScaleMinor(int scaleMinor);
    void setStartAngle(int startAngle);
    void setEndAngle(int endAngle);
    void setAnimation(bool animation);
    void setAnimationStep(int animationStep);

    void setUsedColor(QColor usedColor);
    void setFreeColor(QColor freeColor);
    void setScaleColor(QColor scaleColor);
    void setPointerColor(QColor pointerColor);
    void setTextColor(QColor textColor);
    void setShowOverlay(bool showOverlay);
    void setOverlayColor(QColor overlayColor);
    void setPointerStyle(PointerStyle pointerStyle);

    // Stores the text only; no repaint is scheduled.
    void setTitle(QString text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawArc(QPainter* painter);
    void drawScale(QPainter* painter);
    void drawScaleNum(QPainter* painter);
    void drawPointerCircle(QPainter* painter);
    void drawPointerIndicator(QPainter* painter);
    void drawPointerIndicatorR(QPainter* painter);
    void drawPointerTriangle(QPainter* painter);
    void drawTitle(QPainter* painter);
    void drawRoundCircle(QPainter* painter);
    void drawCenterCircle(QPainter* painter);
    void drawValue(QPainter* painter);
    void drawOverlay(QPainter* painter);
    void drawRing(QPainter* painter);

    int maxValue;
    int minValue;
    int value;
    int scaleMajor;
    int scaleMinor;
    int startAngle;
    int endAngle;
    bool animation;
    int animationStep;
    QString title;
    QColor usedColor;
    QColor freeColor;
    QColor scaleColor;
    QColor pointerColor;
    QColor textColor;
    QColor ringColor;
    bool showOverlay;
    QColor overlayColor;
    int pointerStyle;
    bool reverse;
    double currentValue;
    QTimer* timer;
};
