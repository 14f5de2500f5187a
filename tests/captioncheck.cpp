/*
 * Each visible label, button and combo box item is painted into a recording device whose engine
 * keeps every non-blank text item with its advance, ink and clip in widget coordinates. measure
 * then sets each piece against the room left by that clip, the widget and its ancestors, and
 * against the controls stacked above it. It also lays each piece out again to find which faces
 * draw its characters. visibleCaptions drives measure once per widget or combo item, and describe
 * and describeFaces turn each Caption into one output line.
 */
#include "captioncheck.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QSignalBlocker>
#include <QTextItem>
#include <QTextLayout>
#include <QWidget>

#include "recordingdevice.h"

namespace captions {
namespace {

// One piece of text as drawn, in the painted widget's coordinates.
struct Piece {
    QString text;
    QRectF advance;  // horizontally the advance, vertically the ink
    QRectF ink;
    QRectF clip;  // the painter's clip within the widget
    QFont font;   // as asked for; the painter gives each face its own piece
};

class PieceEngine final : public RecordingEngine {
public:
    // Whitespace-only items are skipped. The ink is the tight bounding box placed at the item's
    // origin, and both rectangles go through the painter's combined transform so that they end up
    // in the widget's own coordinates.
    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        if (item.text().trimmed().isEmpty())
            return;
        QPainter* painter = this->painter();
        QPaintDevice* device = painter->device();
        const QTransform toDevice = painter->combinedTransform();
        const QFontMetricsF metrics(item.font(), device);
        const QRectF ink = metrics.tightBoundingRect(item.text()).translated(origin);
        // For example, origin x 10, item width 42 and ink top 3 with height 9 give an advance of
        // (10, 3, 42 × 9). Trailing side bearings count horizontally, but the line spacing does
        // not count vertically.
        const QRectF advance(origin.x(), ink.top(), item.width(), ink.height());
        // The clip starts as the whole device and only narrows, so an unclipped painter leaves the
        // widget's full size as the room.
        QRectF clip(0, 0, device->width(), device->height());
        if (painter->hasClipping())
            clip &= toDevice.mapRect(painter->clipBoundingRect());
        pieces.append(
            {item.text(), toDevice.mapRect(advance), toDevice.mapRect(ink), clip, item.font()});
    }

    QVector<Piece> pieces;
};

class Recorder final : public RecordingDevice {
public:
    // The device takes the widget's size and vertical DPI so that QFontMetricsF in the engine
    // measures as the widget's own painting does.
    explicit Recorder(const QWidget* widget)
        : RecordingDevice(widget->size(), widget->logicalDpiY()) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QVector<Piece>& pieces() const { return m_engine.pieces; }

private:
    // mutable because paintEngine() is const yet hands out a writable engine.
    mutable PieceEngine m_engine;
};

// Containers draw nothing over their children's neighbours; every other control may.
bool drawsContent(const QWidget* widget) {
    const QMetaObject* kind = widget->metaObject();
    // The comparison is on the exact class, so only plain QWidget and QFrame are left out.
    // Subclasses such as QLabel still count.
    return kind != &QWidget::staticMetaObject && kind != &QFrame::staticMetaObject;
}

// The part of `widget` its ancestors leave visible, in the window's coordinates.
QRectF visibleRect(const QWidget* widget, const QWidget* window) {
    QRect rect(widget->mapTo(window, QPoint()), widget->size());
    // Each ancestor below the window trims the rectangle. An ancestor that does not overlap leaves
    // it empty.
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        rect &= QRect(w->mapTo(window, QPoint()), w->size());
    return rect & window->rect();
}

// The visible controls stacked above `widget` or above one of its ancestors.
QVector<const QWidget*> controlsAbove(const QWidget* widget, const QWidget* window) {
    QVector<const QWidget*> above;
    // Walks up from the widget, and at each level collects the siblings that come after it in the
    // parent's children list, which Qt paints later and therefore on top.
    for (const QWidget* w = widget; w != window && w->parentWidget(); w = w->parentWidget()) {
        bool later = false;
        for (const QObject* child : w->parentWidget()->children()) {
            if (child == w) {
                later = true;
                continue;
            }
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (later && sibling && !sibling->isWindow() && sibling->isVisible() &&
                drawsContent(sibling))
                above.append(sibling);
        }
    }
    return above;
}

bool isLatinLetter(uint ucs4) {
    return QChar::isLetter(ucs4) && QChar::script(ucs4) == QChar::Script_Latin;
}

// Whether `face` was designed bold, as opposed to a regular face that fontconfig emboldens.
bool isBoldFace(const QRawFont& face) {
    // Looks the face up by family and style in the font database. Anything from DemiBold upward
    // counts as designed bold.
    return QFontDatabase().weight(face.familyName(), face.styleName()) >= QFont::DemiBold;
}

// Lays the piece out again in its font, which picks the faces the painter picked, and checks
// each character against the face that draws it.
void checkFaces(const Piece& piece, Caption* caption) {
    // A single line with no width limit keeps the whole piece together, so glyphRuns(i, length)
    // can find the face for each character position.
    QTextLayout layout(piece.text, piece.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QString& text = piece.text;
    for (int i = 0; i < text.size();) {
        // A character outside the BMP, such as U+1F600, takes two QChars. It is combined into one
        // code point and skipped over as a unit.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint ucs4 =
            pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const int length = pair ? 2 : 1;
        const QString character = text.mid(i, length);
        const bool boldLatin = isLatinLetter(ucs4) && piece.font.bold();
        caption->boldLatin = caption->boldLatin || boldLatin;
        // Spaces are never looked up. Any other character that yields no glyph run has no face at
        // all.
        const QList<QGlyphRun> runs =
            QChar::isSpace(ucs4) ? QList<QGlyphRun>() : layout.glyphRuns(i, length);
        if (!QChar::isSpace(ucs4) && runs.isEmpty()) {
            caption->missingGlyph = true;
            // Only the first fault of any kind is kept, so later characters never overwrite it.
            if (caption->faceFault.isEmpty())
                caption->faceFault = '"' + character + "\" in no face";
        }
        for (const QGlyphRun& run : runs) {
            const QRawFont face = run.rawFont();
            const QString name = face.familyName() + ' ' + face.styleName();
            if (!caption->faces.contains(name))
                caption->faces.append(name);
            const bool missing = !face.supportsCharacter(ucs4);
            const bool emboldened = boldLatin && !isBoldFace(face);
            caption->missingGlyph = caption->missingGlyph || missing;
            caption->emboldened = caption->emboldened || emboldened;
            if ((missing || emboldened) && caption->faceFault.isEmpty())
                caption->faceFault = '"' + character + "\" in " + name;
        }
        i += length;
    }
}

Caption measure(QWidget* widget, QWidget* window, const QString& object) {
    Recorder recorder(widget);
    // An empty region with no offset renders the whole widget into the recorder.
    widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());

    Caption caption;
    caption.object = object;
    const QPointF offset = widget->mapTo(window, QPoint());
    const QRectF visible = visibleRect(widget, window);
    const QVector<const QWidget*> above = controlsAbove(widget, window);
    // The tolerance absorbs floating-point rounding. A drawn right edge of 100.005 against a room
    // edge of 100 fits, while 100.02 is clipped.
    constexpr qreal kSlack = 0.01;
    for (const Piece& piece : recorder.pieces()) {
        caption.text += piece.text;
        checkFaces(piece, &caption);
        const QRectF drawn = piece.advance.translated(offset);
        const QRectF room = piece.clip.translated(offset) & visible;
        // drawn starts from the first piece and grows by union. room starts from the first piece
        // and shrinks by intersection.
        caption.drawn = caption.drawn.isNull() ? drawn : caption.drawn | drawn;
        caption.room = caption.room.isNull() ? room : caption.room & room;
        if (drawn.left() < room.left() - kSlack || drawn.right() > room.right() + kSlack ||
            drawn.top() < room.top() - kSlack || drawn.bottom() > room.bottom() + kSlack)
            caption.clipped = true;
        const QRectF ink = piece.ink.translated(offset);
        for (const QWidget* control : above) {
            const QRectF area(control->mapTo(window, QPoint()), control->size());
            // Coverage is tested with the ink rather than the advance, and only the first covering
            // control is recorded.
            if (caption.coveredBy.isEmpty() && area.intersects(ink))
                caption.coveredBy = control->objectName();
        }
    }
    return caption;
}

}  // namespace

QVector<Caption> visibleCaptions(QWidget* window) {
    QVector<Caption> captions;
    const auto keep = [&captions](const Caption& caption) {
        if (!caption.text.isEmpty())
            captions.append(caption);
    };
    // findChildren searches the whole tree. Widgets that belong to another window, such as a
    // dialog, or that are hidden are skipped.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible())
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Each item shows in the field once chosen.
            const int current = combo->currentIndex();
            // Signals are blocked while each index is chosen so that the application's handlers do
            // not react. The original index is restored afterwards.
            const QSignalBlocker quiet(combo);
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                // The object becomes the combo's name followed by the item index, as in
                // "<name>[2]".
                keep(measure(combo, window, QString("%1[%2]").arg(combo->objectName()).arg(i)));
            }
            combo->setCurrentIndex(current);
        } else if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) {
            keep(measure(widget, window, widget->objectName()));
        }
    }
    return captions;
}

QString describe(const Caption& caption) {
    // Clipping takes precedence over coverage when both hold.
    const QString state = caption.clipped                ? "clipped"
                          : !caption.coveredBy.isEmpty() ? "covered"
                                                         : "fits";
    const QString head = QString("caption: %1 %2|%3").arg(state, caption.object, caption.text);
    if (caption.fits())
        return head;
    if (!caption.clipped)
        return head + "|by " + caption.coveredBy;
    // Each edge is printed with one decimal, as left..right,top..bottom.
    const auto span = [](const QRectF& r) {
        return QString("%1..%2,%3..%4")
            .arg(r.left(), 0, 'f', 1)
            .arg(r.right(), 0, 'f', 1)
            .arg(r.top(), 0, 'f', 1)
            .arg(r.bottom(), 0, 'f', 1);
    };
    return head + "|drawn " + span(caption.drawn) + " room " + span(caption.room);
}

QString describeFaces(const Caption& caption) {
    // A missing glyph outranks emboldening in the verdict, though faceFault still names whichever
    // fault came first.
    const QString verdict = caption.missingGlyph ? "missing"
                            : caption.emboldened ? "emboldened"
                                                 : "ok";
    QString line = QString("face: %1 %2 %3|%4|%5")
                       .arg(verdict, caption.boldLatin ? "bold" : "plain", caption.object,
                            caption.text, caption.faces.join(", "));
    if (!caption.faceFault.isEmpty())
        line += '|' + caption.faceFault;
    return line;
}

}  // namespace captions
