#pragma once
// Whether the captions a window shows are seen whole. Every visible label, button and combo box
// (each of a combo's items in turn) is painted into a recording device; each piece of text it
// draws must lie inside its room: horizontally its advance, vertically its ink, within the clip
// the painter had, the widget and every ancestor, and under no visible control stacked above.
// Each character must also have a glyph in the face that draws it, and Latin letters in a bold
// font must come from a bold face: a regular face made bold smears an "i" dot into its stem.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

namespace captions {

struct Caption {
    QString object;        // object name; a combo box's item adds "[index]"
    QString text;          // the pieces of text drawn, joined
    QRectF drawn;          // union of the pieces, in the window's coordinates
    QRectF room;           // where they show, in the window's coordinates
    bool clipped = false;  // some of the text lies outside its room
    QString coveredBy;     // object name of a control above the text, if any
    bool fits() const { return !clipped && coveredBy.isEmpty(); }

    QStringList faces;          // "<family> <style>" of the faces that draw the text
    bool boldLatin = false;     // some Latin letter is drawn in a bold font
    bool emboldened = false;    // some bold Latin letter comes from a regular face made bold
    bool missingGlyph = false;  // some character has no glyph in the face that draws it
    QString faceFault;          // the first such character and its face: "i" in <face>
};

// The captions of `window`'s visible descendants as they show now. GUI thread.
QVector<Caption> visibleCaptions(QWidget* window);

// One line for a test host's output:
//   caption: fits <object>|<text>
//   caption: clipped <object>|<text>|drawn <x1>..<x2>,<y1>..<y2> room <x1>..<x2>,<y1>..<y2>
//   caption: covered <object>|<text>|by <object>
QString describe(const Caption& caption);

// One more line for a test host's output, on the faces:
//   face: <ok|emboldened|missing> <bold|plain> <object>|<text>|<faces, comma-separated>
// followed by "|<character> in <face>" unless ok; "bold" when Latin letters are drawn bold.
QString describeFaces(const Caption& caption);

}  // namespace captions
