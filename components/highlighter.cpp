#include "highlighter.h"

#include <QDebug>
#include <QFont>

Highlighter::Highlighter(QTextDocument* parent) : QSyntaxHighlighter(parent) {
    keywordFormat.setForeground(Qt::darkBlue);
    keywordFormat.setFontWeight(QFont::Bold);
    typeNameFormat.setForeground(Qt::darkMagenta);
    typeNameFormat.setFontWeight(QFont::Bold);
    lineCommentFormat.setForeground(Qt::red);
    blockCommentFormat.setForeground(Qt::red);
    quoteFormat.setForeground(Qt::darkGreen);
    callFormat.setForeground(Qt::blue);
    callFormat.setFontItalic(true);

    const QString keywordPattern = QStringLiteral("\\b%1\\b").arg(QStringLiteral("力反馈大小:"));
    rules.append({QRegularExpression(keywordPattern), keywordFormat});
    rules.append({QRegularExpression(QStringLiteral("\\bQ[A-Za-z]+\\b")), typeNameFormat});
    // A real line feed inside the brackets, as the pattern has always been written.
    rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), lineCommentFormat});
    // Greedy: in "a" + "b" the colour runs from the first quote to the last, " + " included.
    rules.append({QRegularExpression(QStringLiteral("\".*\"")), quoteFormat});
    // The lookahead leaves the bracket out: in "foo(x)" only "foo" is coloured.
    rules.append({QRegularExpression(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), callFormat});

    blockCommentStart = QRegularExpression(QStringLiteral("/\\*"));
    blockCommentEnd = QRegularExpression(QStringLiteral("\\*/"));

    qDebug().noquote() << " >>>>>>>>>> " + keywordPattern;
}

Highlighter::~Highlighter() = default;

void Highlighter::highlightBlock(const QString& text) {
    for (const HighlightRule& rule : qAsConst(rules)) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }

    // State 0: this block does not end inside a block comment, unless the loop below sets 1.
    setCurrentBlockState(0);

    int start = 0;
    if (previousBlockState() != 1) {
        start = text.indexOf(blockCommentStart);
    }
    while (start >= 0) {
        // Searched from the opener itself, so "/*/" closes on the opener's own star.
        const QRegularExpressionMatch match = blockCommentEnd.match(text, start);
        int length = 0;
        if (!match.hasMatch()) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = match.capturedStart() - start + match.capturedLength();
        }
        setFormat(start, length, blockCommentFormat);
        // An unclosed comment runs to the end of the text, so this search fails and the loop ends.
        start = text.indexOf(blockCommentStart, start + length);
    }
}
