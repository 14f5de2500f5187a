#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// Rule-based highlighter: the keyword "力反馈大小:", Q-prefixed type names, line comments, quoted
// strings (greedy, first quote to last), function calls and block comments across blocks.
// Block state: 1 when a block ends inside a block comment, 0 otherwise.
// Owned by the document it is created on. GUI thread only.
class Highlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit Highlighter(QTextDocument* parent = nullptr);
    ~Highlighter() override;

protected:
    void highlightBlock(const QString& text) override;

private:
    struct HighlightRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    QVector<HighlightRule> rules;
    QRegularExpression blockCommentStart;
    QRegularExpression blockCommentEnd;
    QTextCharFormat keywordFormat;
    QTextCharFormat typeNameFormat;
    QTextCharFormat lineCommentFormat;
    QTextCharFormat blockCommentFormat;
    QTextCharFormat quoteFormat;
    QTextCharFormat callFormat;
};
