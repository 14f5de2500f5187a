#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>

class QPainter;
class QTimer;

// Frameless, translucent busy-indicator dialog (at most 80 x 60) drawing one of seven animated
// styles in a logical 200 x 200 frame centred on the dialog and scaled by min(w, h) / 200.
// Its timer advances `currentValue` from construction to destruction, shown or hidden.
// A maxValue below 1 draws nothing for the styles that divide by it (the setters accept it).
// Every close event emits CloseWindows(true) and hides the dialog. GUI thread only.
class ProgressBarWait final : public QDialog {
    Q_OBJECT

public:
    enum BarStyle {
        BarStyle_Arc = 0,
        BarStyle_RoundCircle = 1,
        BarStyle_Pie = 2,
        BarStyle_Line = 3,
        BarStyle_Ring = 4,
        BarStyle_SingleCircle = 5,
        BarStyle_DoubleCircle = 6
    };
    Q_ENUM(BarStyle)

private:
    Q_PROPERTY(bool clockWise READ getClockWise WRITE setClockWise)
    Q_PROPERTY(bool showPercent READ getShowPercent WRITE setShowPercent)
    Q_PROPERTY(int currentValue READ getCurrentValue WRITE setCurrentValue)
    Q_PROPERTY(int maxValue READ getMaxValue WRITE setMaxValue)
    Q_PROPERTY(int interval READ getInterval WRITE setInterval)
    Q_PROPERTY(BarStyle barStyle READ getBarStyle WRITE setBarStyle)
    Q_PROPERTY(QColor background READ getBackground WRITE setBackground)
    Q_PROPERTY(QColor foreground READ getForeground WRITE setForeground)

public:
    explicit ProgressBarWait(QWidget* parent = nullptr);
    ~ProgressBarWait() override;

    bool getClockWise() const { return clockWise; }
    bool getShowPercent() const { return showPercent; }
    // Animation phase, 0..maxValue.
    int getCurrentValue() const { return currentValue; }
    int getMaxValue() const { return maxValue; }
    // Timer period in milliseconds.
    int getInterval() const { return interval; }
    BarStyle getBarStyle() const { return barStyle; }
    QColor getBackground() const { return background; }
    QColor getForeground() const { return foreground; }

    QSize sizeHint() const override;         // 100 x 100
    QSize minimumSizeHint() const override;  // 20 x 20

public slots:
    // One animation step: currentValue + 1, wrapping to 0 after maxValue.
    void updateValue();
    void setClockWise(bool clockWise);
    void setShowPercent(bool showPercent);
    void setCurrentValue(int currentValue);
    // Also restarts the phase at 0 when the value changes.
    void setMaxValue(int maxValue);
    // Also gives the timer the new period.
    void setInterval(int interval);
    void setBarStyle(BarStyle barStyle);
    void setBackground(QColor background);
    void setForeground(QColor foreground);

signals:
    void CloseWindows(bool value);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void drawArc(QPainter* painter);
    void drawRoundCircle(QPainter* painter);
    void drawPie(QPainter* painter);
    void drawLine(QPainter* painter);
    void drawRing(QPainter* painter);
    void drawSingleCircle(QPainter* painter);
    void drawDoubleCircle(QPainter* painter);
    void drawValue(QPainter* painter);
    void resetDoubleCircle();

    bool clockWise;
    bool showPercent;
    int currentValue;
    int maxValue;
    int interval;
    BarStyle barStyle;
    QColor background;
    QColor foreground;

    int minRadius;
    int maxRadius;
    int radiusStep;
    int leftRadius;
    int rightRadius;
    bool leftGrowing;
    bool rightGrowing;

    QTimer* timer;
};
