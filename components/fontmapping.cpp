#include "fontmapping.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace {

// Qt 5's default family on Windows, whose metrics the forms' captions were fitted to.
const char kDefaultFamily[] = "MS Shell Dlg 2";

// Chinese glyphs. Its Latin letters (Droid Sans) have no bold face: fontconfig emboldens the
// regular one, and at the forms' 15 px an "i" loses its dot.
const char kHei[] = "WenQuanYi Micro Hei";
// Latin, with a true bold and Arial's widths glyph for glyph.
const char kArialMetrics[] = "Liberation Sans";

}  // namespace

void installFontMapping() {
    // Qt tries the stand-ins in order, for the face and then glyph by glyph, before asking
    // fontconfig; so the user's fontconfig rules do not decide which face a caption gets, and
    // the Chinese glyphs that Liberation Sans lacks come from the Hei.
    const QStringList latinThenHei{kArialMetrics, kHei};
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), latinThenHei);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), latinThenHei);
    QFont::insertSubstitutions(QStringLiteral("Arial"), latinThenHei);
    // The help heading's face, seldom installed on Windows either.
    QFont::insertSubstitutions(QStringLiteral("Adobe Arabic"), latinThenHei);
    QFont::insertSubstitutions(QString::fromLatin1(kDefaultFamily), latinThenHei);
    // Replaces the desktop's default and its per-class fonts (buttons, labels, ...).
    QApplication::setFont(QFont(QString::fromLatin1(kDefaultFamily), 9));
}
