#pragma once
// A paint device for tests that draws nothing and keeps what a widget asks to be drawn: every
// text with its font and pen colour, and every path, polygon or line with the pen, the brush
// and the transformation in force, so that positions and angles can be checked in device
// pixels. The painter hands over untransformed shapes because the engine claims every feature.

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QList>
#include <QPair>
#include <QPen>
#include <QPolygonF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QVector>
#include <QtMath>

#include <algorithm>

#include "recordingdevice.h"

namespace paintrecord {

struct Text {
    QString text;
    QFont font;
    QColor pen;
};

struct Shape {
    QPolygonF points;  // logical coordinates; a path's curve control points included
    QTransform transform;
    QPen pen;
    QBrush brush;

    QPolygonF devicePoints() const { return transform.map(points); }
};

class Engine final : public RecordingEngine {
public:
    void updateState(const QPaintEngineState& state) override {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            m_pen = state.pen();
        if (dirty & DirtyBrush)
            m_brush = state.brush();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
    }
    void drawPath(const QPainterPath& path) override {
        QPolygonF points;
        for (int i = 0; i < path.elementCount(); ++i)
            points << QPointF(path.elementAt(i));
        shapes.append({points, m_transform, m_pen, m_brush});
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        shapes.append({polygon, m_transform, m_pen, m_brush});
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        texts.append({item.text(), item.font(), m_pen.color()});
    }

    QVector<Text> texts;
    QVector<Shape> shapes;

private:
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
};

class Recorder final : public RecordingDevice {
public:
    explicit Recorder(QSize size) : RecordingDevice(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QVector<Text>& texts() const { return m_engine.texts; }
    const QVector<Shape>& shapes() const { return m_engine.shapes; }

private:
    mutable Engine m_engine;
};

// The texts drawn with a font of the given pixel size (-1: fonts sized in points).
inline QStringList textsOfPixelSize(const Recorder& recorder, int pixelSize) {
    QStringList result;
    for (const Text& text : recorder.texts())
        if (text.font.pixelSize() == pixelSize)
            result << text.text;
    return result;
}

// The direction of a device point seen from the dial's centre, in degrees clockwise from
// straight down, 0 <= angle < 360: a round gauge's scale starts at the bottom left (45 by
// default), passes the top at 180 and ends at the bottom right (315).
inline double dialAngle(QPointF centre, QPointF point) {
    const QPointF d = point - centre;
    const double degrees = qRadiansToDegrees(qAtan2(-d.x(), d.y()));
    return degrees < 0 ? degrees + 360 : degrees;
}

// The dial angles a shape's device points cover, from the smallest to the largest. For an arc
// stroked along the scale these are its two ends: a curve's control points lie between them.
inline QPair<double, double> dialSpan(QPointF centre, const Shape& shape) {
    double from = 360;
    double to = 0;
    for (const QPointF& p : shape.devicePoints()) {
        from = qMin(from, dialAngle(centre, p));
        to = qMax(to, dialAngle(centre, p));
    }
    return {from, to};
}

// The mean of a shape's distinct device points. For the gauges' pointers, all symmetric about
// their axis (a polygon with a vertex on the axis, a circle), it lies on the axis.
inline QPointF centroid(const Shape& shape) {
    QPolygonF distinct;
    for (const QPointF& p : shape.devicePoints()) {
        bool seen = false;
        for (const QPointF& q : distinct)
            seen = seen || QLineF(p, q).length() < 1e-6;
        if (!seen)
            distinct << p;
    }
    QPointF sum;
    for (const QPointF& p : distinct)
        sum += p;
    return distinct.isEmpty() ? QPointF() : sum / distinct.size();
}

// The dial spans of the shapes `pick` accepts, sorted; spans of no length are left out, as an
// arc of none may be drawn as a point or not at all.
template <typename Pick>
QList<QPair<double, double>> dialSpans(const Recorder& recorder, QPointF centre, Pick pick) {
    QList<QPair<double, double>> spans;
    for (const Shape& shape : recorder.shapes()) {
        if (shape.points.isEmpty() || !pick(shape))
            continue;
        const QPair<double, double> span = dialSpan(centre, shape);
        if (span.second - span.first >= 0.01)
            spans << span;
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// The spans of a scale from `start` to `end` drawn in two pieces that meet at `split`; a piece
// of no length is left out.
inline QList<QPair<double, double>> splitScale(double start, double split, double end) {
    QList<QPair<double, double>> spans;
    if (split > start)
        spans << qMakePair(start, split);
    if (split < end)
        spans << qMakePair(split, end);
    return spans;
}

// True when both lists hold the same spans, to half a degree.
inline bool sameSpans(const QList<QPair<double, double>>& a,
                      const QList<QPair<double, double>>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (qAbs(a[i].first - b[i].first) >= 0.5 || qAbs(a[i].second - b[i].second) >= 0.5)
            return false;
    return true;
}

// Spans as text, for failure messages.
inline QString spansText(const QList<QPair<double, double>>& spans) {
    QString text;
    for (const auto& span : spans)
        text += QString(" %1..%2").arg(span.first).arg(span.second);
    return text;
}

// The dial angles of a gauge's pointer: the middles of what is filled with `colour` away from
// the centre discs, whose middles lie at the centre.
inline QList<double> pointerAngles(const Recorder& recorder, QPointF centre, const QColor& colour) {
    QList<double> angles;
    for (const Shape& shape : recorder.shapes()) {
        if (shape.brush.style() == Qt::NoBrush || shape.brush.color() != colour)
            continue;
        const QPointF middle = centroid(shape);
        if (QLineF(centre, middle).length() >= 10)
            angles << dialAngle(centre, middle);
    }
    return angles;
}

}  // namespace paintrecord
