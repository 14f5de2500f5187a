#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class QTimer;

// A disc that spins for its whole life: a radial-gradient background and four quarter sectors
// in two alternating gradient colours turning around the centre. Drawn directly in pixels:
// radius = min(width, height) / 2 - 5 (integer halving), centre ((width - 1) / 2,
// (height - 1) / 2). Its 30 ms timer runs from construction to destruction. GUI thread only.
class RoundCircle final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int step READ getStep WRITE setStep)
    Q_PROPERTY(bool clockWise READ getClockWise WRITE setClockWise)
    Q_PROPERTY(QColor bgColorStart READ getBgColorStart WRITE setBgColorStart)
    Q_PROPERTY(QColor bgColorEnd READ getBgColorEnd WRITE setBgColorEnd)
    Q_PROPERTY(QColor pieColor1Start READ getPieColor1Start WRITE setPieColor1Start)
    Q_PROPERTY(QColor pieColor1End READ getPieColor1End WRITE setPieColor1End)
    Q_PROPERTY(QColor pieColor2Start READ getPieColor2Start WRITE setPieColor2Start)
    Q_PROPERTY(QColor pieColor2End READ getPieColor2End WRITE setPieColor2End)

public:
    explicit RoundCircle(QWidget* parent = nullptr);
    ~RoundCircle() override;

    // Degrees added to the rotation per tick (may be 0 or negative).
    int getStep() const { return step; }
    bool getClockWise() const { return clockWise; }
    QColor getBgColorStart() const { return bgColorStart; }
    QColor getBgColorEnd() const { return bgColorEnd; }
    QColor getPieColor1Start() const { return pieColor1Start; }
    QColor getPieColor1End() const { return pieColor1End; }
    QColor getPieColor2Start() const { return pieColor2Start; }
    QColor getPieColor2End() const { return pieColor2End; }
    // Current rotation in degrees.
    double getAngle() const { return angle; }
    // Disc radius in pixels as computed by the last paint (0 before the first paint).
    double getRadius() const { return radius; }

    QSize sizeHint() const override;         // 100 x 100
    QSize minimumSizeHint() const override;  // 10 x 10

public slots:
    // Rotation tick: angle += step; above 360 it restarts at 0.
    void updateAngle();
    void setStep(int step);
    void setClockWise(bool clockWise);
    void setBgColorStart(const QColor& bgColorStart);
    void setBgColorEnd(const QColor& bgColorEnd);
    void setPieColor1Start(const QColor& pieColor1Start);
    void setPieColor1End(const QColor& pieColor1End);
    void setPieColor2Start(const QColor& pieColor2Start);
    void setPieColor2End(const QColor& pieColor2End);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawBg(QPainter* painter);
    void drawPie(QPainter* painter);

    int step;
    bool clockWise;
    QColor bgColorStart;
    QColor bgColorEnd;
    QColor pieColor1Start;
    QColor pieColor1End;
    QColor pieColor2Start;
    QColor pieColor2End;
    double angle;
    double radius;
    QTimer* timer;
};
