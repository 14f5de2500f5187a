/*
 * Animates a two-state switch: a press or change() flips checked, emits checkedChanged at once,
 * picks knobEndX for the style and starts the timer, after which updateValue walks knobX toward
 * knobEndX. resizeEvent recomputes slideStep and puts the knob at its resting place without
 * sliding. paintEvent draws the track, then the knob. setChecked reuses the press path so
 * programmatic changes signal and slide like a click.
 */
#include "switchbutton.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

SwitchButton::SwitchButton(QWidget* parent)
    : QWidget(parent),
      space(2),
      rectRadius(5),
      checked(false),
      buttonStyle(ButtonStyle_Rect),
      bgColorOff(131, 149, 148),
      bgColorOn(131, 149, 148),
      sliderColorOff(199, 202, 199),
      sliderColorOn(18, 225, 53),
      slideStep(0),
      knobX(0),
      knobEndX(0),
      timer(new QTimer(this)),
      m_deferredPending(false),
      m_deferredChecked(false) {
    timer->setInterval(5);
    connect(timer, &QTimer::timeout, this, &SwitchButton::updateValue);
}

SwitchButton::~SwitchButton() {
    timer->stop();
}

QSize SwitchButton::sizeHint() const {
    return QSize(60, 30);
}

QSize SwitchButton::minimumSizeHint() const {
    return QSize(10, 5);
}

void SwitchButton::mousePressEvent(QMouseEvent*) {
    checked = !checked;
    emit checkedChanged(checked);

    const int w = width();
    const int h = height();
    // At 60 pixels wide the step is 1, so the Rect knob's 30-pixel run takes 30 ticks, about 150
    // ms; below 50 pixels it is 0.
    slideStep = w / 50;

    if (checked) {
        if (buttonStyle == ButtonStyle_Rect) {
            // w - w / 2 rounds up for odd widths: 61 gives 31.
            knobEndX = w - w / 2;
        } else if (buttonStyle == ButtonStyle_CircleIn || buttonStyle == ButtonStyle_CircleOut) {
            // For a 60 x 30 widget the round knob ends at offset 30, which puts it at the right
            // end of the track.
            knobEndX = w - h;
        }
    } else {
        knobEndX = 0;
    }

    timer->start();
}

void SwitchButton::change() {
    mousePressEvent(nullptr);
}

void SwitchButton::updateValue() {
    // Below 50 pixels of width the step is 0 and the knob would never arrive: place it at once.
    if (checked) {
        if (knobEndX > knobX && slideStep > 0) {
            // A step that does not divide the distance can carry the knob past the end by less
            // than one step; the next tick sets it exactly, e.g. width 110: step 2, end 55, knob
            // 54 then 56 then 55.
            knobX += slideStep;
        } else {
            knobX = knobEndX;
            timer->stop();
        }
    } else {
        if (knobEndX < knobX && slideStep > 0) {
            knobX -= slideStep;
        } else {
            knobX = knobEndX;
            timer->stop();
        }
    }
    update();
}

void SwitchButton::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int h = height();
    // slideStep set here is also what setChecked checks to know whether a usable width has been
    // seen.
    slideStep = w / 50;

    if (checked) {
        if (buttonStyle == ButtonStyle_Rect) {
            knobX = w - w / 2;
        } else if (buttonStyle == ButtonStyle_CircleIn || buttonStyle == ButtonStyle_CircleOut) {
            knobX = w - h;
        }
    } else {
        knobX = 0;
    }
    update();
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawBg(&painter);
    drawSlider(&painter);
}

void SwitchButton::drawBg(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(checked ? bgColorOn : bgColorOff);

    const int w = width();
    const int h = height();
    if (buttonStyle == ButtonStyle_Rect) {
        painter->drawRoundedRect(QRect(0, 0, w, h), rectRadius, rectRadius);
    } else if (buttonStyle == ButtonStyle_CircleIn) {
        // Pill track of two half circles of diameter d joined by straight lines; 60 x 30 gives r =
        // 15, the left arc's box at x 0 and the right one at x 30.
        const int r = qMin(w, h) / 2;
        const int d = 2 * r;
        QPainterPath path;
        path.moveTo(r, 0);
        path.arcTo(QRectF(0, 0, d, d), 90, 180);
        path.lineTo(w - r, h);
        path.arcTo(QRectF(w - h, 0, d, d), 270, 180);
        path.lineTo(r, 0);
        painter->drawPath(path);
    } else if (buttonStyle == ButtonStyle_CircleOut) {
        // The track spans x from h / 2 to w - h / 2, inset by space top and bottom, so the
        // full-height knob overhangs it: 60 x 30 gives 15 to 45 by 2 to 28.
        painter->drawRoundedRect(QRect(h / 2, space, w - h, h - 2 * space), rectRadius, rectRadius);
    }
    painter->restore();
}

void SwitchButton::drawSlider(QPainter* painter) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(checked ? sliderColorOn : sliderColorOff);

    const int w = width();
    const int h = height();
    if (buttonStyle == ButtonStyle_Rect) {
        painter->drawRoundedRect(QRect(space + knobX, space, w / 2 - 2 * space, h - 2 * space),
                                 rectRadius, rectRadius);
    } else if (buttonStyle == ButtonStyle_CircleIn) {
        const int d = qMin(w, h) - 2 * space;
        painter->drawEllipse(QRect(space + knobX, space, d, d));
    } else if (buttonStyle == ButtonStyle_CircleOut) {
        painter->drawEllipse(QRect(knobX, 0, h, h));
    }
    painter->restore();
}

void SwitchButton::setSpace(int space) {
    if (this->space != space) {
        this->space = space;
        update();
    }
}

void SwitchButton::setRectRadius(int rectRadius) {
    if (this->rectRadius != rectRadius) {
        this->rectRadius = rectRadius;
        update();
    }
}

void SwitchButton::setChecked(bool checked) {
    // While a deferred toggle is on its way the latest request wins; blind toggling would turn
    // two equal requests (or a request and its undo) into the opposite state.
    if (m_deferredPending) {
        m_deferredChecked = checked;
        return;
    }
    if (this->checked == checked) {
        return;
    }
    // slideStep is 0 until a resize or press has seen a width of at least 50 pixels; below that
    // width every call takes the deferred path, and the toggle still happens after 10 ms.
    if (slideStep != 0) {
        change();
    } else {
        m_deferredPending = true;
        m_deferredChecked = checked;
        QTimer::singleShot(10, this, [this] {
            // Cleared before change() so a setChecked made from a checkedChanged handler is
            // handled directly instead of only updating the pending state.
            m_deferredPending = false;
            if (this->checked != m_deferredChecked) {
                change();
            }
        });
    }
}

void SwitchButton::setButtonStyle(ButtonStyle buttonStyle) {
    // knobX keeps the offset of the previous style until the next resize or toggle.
    if (this->buttonStyle != buttonStyle) {
        this->buttonStyle = buttonStyle;
        update();
    }
}

void SwitchButton::setBgColorOff(QColor bgColorOff) {
    if (this->bgColorOff != bgColorOff) {
        this->bgColorOff = bgColorOff;
        update();
    }
}

void SwitchButton::setBgColorOn(QColor bgColorOn) {
    if (this->bgColorOn != bgColorOn) {
        this->bgColorOn = bgColorOn;
        update();
    }
}

void SwitchButton::setSliderColorOff(QColor sliderColorOff) {
    if (this->sliderColorOff != sliderColorOff) {
        this->sliderColorOff = sliderColorOff;
        update();
    }
}

void SwitchButton::setSliderColorOn(QColor sliderColorOn) {
    if (this->sliderColorOn != sliderColorOn) {
        this->sliderColorOn = sliderColorOn;
        update();
    }
}
