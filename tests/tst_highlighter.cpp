/*
 * Checks Highlighter by building a document, rehighlighting it and reading back the format ranges
 * of each laid-out block. kindAt maps a character's foreground colour and style to a Kind, so each
 * case states which rule must win over which characters. The data rows cover single-line rules and
 * which of two matching rules takes precedence, and two more cases follow a block comment across
 * lines through each block's userState, 1 while a comment is left open and 0 otherwise.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include "highlighter.h"

namespace {

enum class Kind { None, Keyword, TypeName, Comment, Quote, Call };

// The highlighter's format of one character, told by its colour and style.
Kind kindAt(const QTextBlock& block, int position) {
    QTextCharFormat format;
    // When ranges overlap, the last one covering the position wins, since the loop keeps
    // overwriting format.
    const auto ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange& range : ranges) {
        if (position >= range.start && position < range.start + range.length) {
            format = range.format;
        }
    }
    // A character with no foreground brush was touched by no rule.
    if (!format.hasProperty(QTextFormat::ForegroundBrush)) {
        return Kind::None;
    }
    const QColor colour = format.foreground().color();
    if (colour == QColor(Qt::darkBlue) && format.fontWeight() == QFont::Bold) {
        return Kind::Keyword;
    }
    if (colour == QColor(Qt::darkMagenta) && format.fontWeight() == QFont::Bold) {
        return Kind::TypeName;
    }
    if (colour == QColor(Qt::darkGreen)) {
        return Kind::Quote;
    }
    if (colour == QColor(Qt::blue) && format.fontItalic()) {
        return Kind::Call;
    }
    if (colour == QColor(Qt::red)) {
        // Line and block comments share one look.
        return Kind::Comment;
    }
    return Kind::None;
}

struct Highlighted {
    QTextDocument document;
    explicit Highlighted(const QString& text) {
        // The highlighter is parented to the document, which deletes it; rehighlight after
        // setPlainText makes sure every block is formatted before the layouts are read.
        auto* highlighter = new Highlighter(&document);
        document.setPlainText(text);
        highlighter->rehighlight();
    }
    QTextBlock block(int n) const { return document.findBlockByNumber(n); }
};

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestHighlighter : public QObject {
    Q_OBJECT
private slots:
    void rulesFormatTheirMatches_data();
    void rulesFormatTheirMatches();
    void blockCommentSpansBlocks();
    void openerFollowedBySlashIsComplete();
};

void TestHighlighter::rulesFormatTheirMatches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<Kind>("kind");

    // In this line QString covers 0 to 6, s = covers 8 to 10, the quoted "a" covers 12 to 14 and
    // // note covers 17 to 23.
    const QString declaration = QStringLiteral("QString s = \"a\"; // note");
    QTest::newRow("Q type name") << declaration << 0 << 7 << Kind::TypeName;
    QTest::newRow("quoted one-letter string") << declaration << 12 << 3 << Kind::Quote;
    QTest::newRow("line comment from slashes to line end")
        << declaration << 17 << 7 << Kind::Comment;
    QTest::newRow("plain text between") << declaration << 8 << 3 << Kind::None;
    // Here the quote span runs from 4 to 12, from the first opening quote to the last closing one,
    // plus sign included.
    QTest::newRow("greedy quote joins two strings")
        << QStringLiteral("x = \"a\" + \"b\";") << 4 << 9 << Kind::Quote;
    QTest::newRow("name directly before parenthesis is a call")
        << QStringLiteral("foo(1)") << 0 << 3 << Kind::Call;
    QTest::newRow("name with space before parenthesis is plain")
        << QStringLiteral("foo (1)") << 0 << 3 << Kind::None;
    QTest::newRow("later quote rule overrides type name")
        << QStringLiteral("\"QString\"") << 0 << 9 << Kind::Quote;
    QTest::newRow("later call rule overrides type name")
        << QStringLiteral("QString(x)") << 0 << 7 << Kind::Call;
    // The span is characters 1 to 6, so it includes the colon, although an x precedes it directly
    // and a digit follows.
    QTest::newRow("keyword between word characters")
        << QStringLiteral("x力反馈大小:5") << 1 << 6 << Kind::Keyword;
}

void TestHighlighter::rulesFormatTheirMatches() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(Kind, kind);
    const Highlighted h(text);
    const QTextBlock block = h.block(0);
    for (int i = start; i < start + length; ++i) {
        QVERIFY2(kindAt(block, i) == kind, qPrintable(QString("character %1").arg(i)));
    }
    // The check one past the span shows the rule stops there, skipped when the span reaches the
    // end of the text.
    if (kind != Kind::None && start + length < text.length()) {
        QVERIFY(kindAt(block, start + length) != kind);
    }
}

void TestHighlighter::blockCommentSpansBlocks() {
    const Highlighted h(QStringLiteral("int a; /* open\nstill */ b(1);\nc(2);"));

    const QTextBlock first = h.block(0);
    QCOMPARE(first.userState(), 1);
    QCOMPARE(kindAt(first, 6), Kind::None);
    for (int i = 7; i < first.length() - 1; ++i) {
        QCOMPARE(kindAt(first, i), Kind::Comment);
    }

    const QTextBlock second = h.block(1);
    QCOMPARE(second.userState(), 0);
    for (int i = 0; i < 8; ++i) {  // "still */"
        QCOMPARE(kindAt(second, i), Kind::Comment);
    }
    // In the second block the comment ends at 7, the space at 8 is plain and b at 9 is a call.
    QCOMPARE(kindAt(second, 8), Kind::None);
    QCOMPARE(kindAt(second, 9), Kind::Call);

    const QTextBlock third = h.block(2);
    QCOMPARE(third.userState(), 0);
    QCOMPARE(kindAt(third, 0), Kind::Call);
}

void TestHighlighter::openerFollowedBySlashIsComplete() {
    const Highlighted h(QStringLiteral("/*/ x\ny"));
    const QTextBlock first = h.block(0);
    QCOMPARE(first.userState(), 0);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(kindAt(first, i), Kind::Comment);
    }
    QCOMPARE(kindAt(first, 4), Kind::None);
    QCOMPARE(kindAt(h.block(1), 0), Kind::None);
}

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
