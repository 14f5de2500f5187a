#include "fontmapping.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace {

// Qt 5's default family on Windows, whose metrics the forms' captions were fitted to.
const char kDefaultFamily[] = "MS Shell Dlg 2";

// Chinese and Latin (from Droid Sans, a fifth narrower than DejaVu Sans): English captions
// fit as the Chinese ones, which Chinese systems already drew with this face.
const char kHei[] = "WenQuanYi Micro Hei";
const char kArialMetrics[] = "Liberation Sans";  // Arial's widths, glyph for glyph

}  // namespace

void installFontMapping() {
    // Qt tries the stand-ins in order, for the face and then glyph by glyph, before asking
    // fontconfig; so the user's fontconfig rules do not decide which face a caption gets.
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), {kHei});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {kHei});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {kArialMetrics, kHei});
    // The help heading's face, seldom installed on Windows either.
    QFont::insertSubstitutions(QStringLiteral("Adobe Arabic"), {kArialMetrics, kHei});
    QFont::insertSubstitutions(QString::fromLatin1(kDefaultFamily), {kHei});
    // Replaces the desktop's default and its per-class fonts (buttons, labels, ...).
    QApplication::setFont(QFont(QString::fromLatin1(kDefaultFamily), 9));
}
