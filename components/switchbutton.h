#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class QTimer;

// Painted on/off switch: a track and a knob that slides right when turned on and back left when
// turned off, in one of three shapes. Drawn directly in pixels. The knob moves width / 50 pixels
// every 5 ms tick. GUI thread only; the slide timer and the deferred toggle fire on it.
class SwitchButton final : public QWidget {
    Q_OBJECT
public:
    enum ButtonStyle {
        ButtonStyle_Rect = 0,       // rounded-rectangle track, knob of half the width
        ButtonStyle_CircleIn = 1,   // pill-shaped track, round knob inside it
        ButtonStyle_CircleOut = 2,  // narrower track, round knob of the full height
    };
    Q_ENUM(ButtonStyle)

private:
    Q_PROPERTY(int space READ getSpace WRITE setSpace)
    Q_PROPERTY(int rectRadius READ getRectRadius WRITE setRectRadius)
    Q_PROPERTY(bool checked READ getChecked WRITE setChecked)
    Q_PROPERTY(ButtonStyle buttonStyle READ getButtonStyle WRITE setButtonStyle)
    Q_PROPERTY(QColor bgColorOff READ getBgColorOff WRITE setBgColorOff)
    Q_PROPERTY(QColor bgColorOn READ getBgColorOn WRITE setBgColorOn)
    Q_PROPERTY(QColor sliderColorOff READ getSliderColorOff WRITE setSliderColorOff)
    Q_PROPERTY(QColor sliderColorOn READ getSliderColorOn WRITE setSliderColorOn)

public:
    // A plain child widget, off; the slide timer (5 ms) is created stopped.
    explicit SwitchButton(QWidget* parent = nullptr);
    ~SwitchButton() override;

    // Inset of the knob (and of the CircleOut track) from the widget edge, pixels.
    int getSpace() const { return space; }
    // Corner radius of the rounded rectangles, pixels.
    int getRectRadius() const { return rectRadius; }
    bool getChecked() const { return checked; }
    ButtonStyle getButtonStyle() const { return buttonStyle; }
    QColor getBgColorOff() const { return bgColorOff; }
    QColor getBgColorOn() const { return bgColorOn; }
    QColor getSliderColorOff() const { return sliderColorOff; }
    QColor getSliderColorOn() const { return sliderColorOn; }
    // Current left offset of the knob and the offset it slides to, pixels.
    int getKnobX() const { return knobX; }
    int getKnobEndX() const { return knobEndX; }

    QSize sizeHint() const override;         // 60 x 30
    QSize minimumSizeHint() const override;  // 10 x 5

signals:
    void checkedChanged(bool checked);

public slots:
    // Toggles as a mouse press does.
    void change();
    // Slide tick: moves the knob one step toward its end; stops the timer there.
    void updateValue();

    void setSpace(int space);
    void setRectRadius(int rectRadius);
    // Toggles when different. Before the first resize or press the toggle is deferred by 10 ms,
    // since the slide step is only known once the widget has a width; further calls before it
    // fires only change the state it will bring about (the last call wins).
    void setChecked(bool checked);
    void setButtonStyle(ButtonStyle buttonStyle);
    void setBgColorOff(QColor bgColorOff);
    void setBgColorOn(QColor bgColorOn);
    void setSliderColorOff(QColor sliderColorOff);
    void setSliderColorOn(QColor sliderColorOn);

protected:
    // Any button toggles; the event may be null.
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void drawBg(QPainter* painter);
    void drawSlider(QPainter* painter);

    int space;
    int rectRadius;
    bool checked;
    ButtonStyle buttonStyle;
    QColor bgColorOff;
    QColor bgColorOn;
    QColor sliderColorOff;
    QColor sliderColorOn;
    int slideStep;
    int knobX;
    int knobEndX;
    QTimer* timer;
    bool m_deferredPending;  // a deferred toggle from setChecked has not fired yet
    bool m_deferredChecked;  // the state that toggle is to bring about
};
