// Built twice: against the configurator's help dialog and against the updater's
// (COMPONENTS_UPDATER_BUILD comes with the library).
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "helptext.h"

namespace {

// Names of the pictures in the document, in order.
QStringList pictureNames(QTextDocument* document) {
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                names << format.toImageFormat().name();
            }
        }
    }
    return names;
}

// Finds the dialog's text area by its object name; findChild searches all descendants and yields
// null when no QTextEdit carries that name.
QTextEdit* textEditOf(HelpText& dialog) {
    return dialog.findChild<QTextEdit*>("textEdit");
}

// The picture the document actually loaded for `name` (null when it could not be read).
QImage loadedPicture(HelpText& dialog, const QString& name) {
    QTextDocument* document = textEditOf(dialog)->document();
    document->documentLayout()->documentSize();  // lays out, which loads the images
    // The resource is looked up under the same URL string the image format names; a name the
    // document could not read gives a variant that fails canConvert, and the caller then sees a
    // null image.
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.canConvert<QImage>()) {
        return resource.value<QImage>();
    }
    return QImage();
}

// Pixels of the text area, shown as the user sees it, that are close to `color`.
int shownPixels(HelpText& dialog, QColor color) {
    QTextEdit* edit = textEditOf(dialog);
    // Showing the dialog and waiting for it to be exposed is needed before grab() paints real
    // content; the -1 lets a caller tell a window that never appeared from a count of zero.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return -1;
    }
    // The configurator's dialog inserts after its own picture: look at the end, once the
    // layout has set the scroll range.
    QCoreApplication::processEvents();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    // grab() renders the viewport only, so the frame and scroll bars are not counted and the image
    // covers just the visible part of the document.
    const QImage shown = edit->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            // Each channel must differ from the target by at most 39: for pure green (0,255,0), a
            // pixel of (30,220,10) counts and one of (50,255,0) does not, which allows for JPEG
            // colour drift.
            if (qAbs(pixel.red() - color.red()) < 40 && qAbs(pixel.green() - color.green()) < 40 &&
                qAbs(pixel.blue() - color.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

// Builds the event by hand and delivers it with sendEvent, so the receiver's handler has run when
// the call returns; button is the one that changed and held is the set still down, so a release
// passes Qt::NoButton as held.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint pos) {
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Sets the default locale for the life of the scope and restores the earlier default on
// destruction, so a test that ends early through a failed check still leaves the locale as it
// found it.
class LocaleScope {
public:
    // m_saved is initialised from QLocale(), a copy of the current default, before setDefault
    // replaces that default.
    explicit LocaleScope(const QLocale& locale) : m_saved(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

}  // namespace

// QTest runs each private slot as a test case; a slot ending in _data fills the table for the slot
// of the same name without it, and that slot then runs once per row. COMPONENTS_UPDATER_BUILD
// decides which of the last slots exist.
class TestHelpText : public QObject {
    Q_OBJECT
private slots:
    void titleAndPictureFollowLocale_data();
    void titleAndPictureFollowLocale();
    void accentFollowsBuild();
    void styleStringRecoloursTitleBarOnly();
    void repeatedOpenShowsOneDialog();
    void closeButtonHides();
    void dragFollowsLeftButtonOnly_data();
    void dragFollowsLeftButtonOnly();
    void plainTextStopsAtZeroByte();
    void emptyPlainTextPathChangesNothing();
    void nullPlainTextPathAsksForFile();
    void pictureShowsWhateverItsPath_data();
    void pictureShowsWhateverItsPath();
#ifdef COMPONENTS_UPDATER_BUILD
    void eachInsertReplacesThePicture();
    void setupEditorDoesNothing();
#else
    void insertAddsAtCursor();
    void setupEditorHighlightsGbkHelpFile();
#endif
};

void TestHelpText::titleAndPictureFollowLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    // The German row shows that any language other than Chinese falls back to the English title
    // and the _En picture.
    QTest::newRow("Chinese system") << QLocale(QLocale::Chinese, QLocale::China)
                                    << QStringLiteral("帮助") << QStringLiteral(":/Help_Zarvo.jpg");
    QTest::newRow("English system")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("Help")
        << QStringLiteral(":/Help_Zarvo_En.jpg");
    QTest::newRow("any other language")
        << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("Help")
        << QStringLiteral(":/Help_Zarvo_En.jpg");
}

void TestHelpText::titleAndPictureFollowLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, title);
    QFETCH(QString, picture);
    // The locale is set before HelpText is constructed, because title and picture are read right
    // after construction with no later call that could pick up a change.
    const LocaleScope scope(locale);
    HelpText dialog;

    QCOMPARE(dialog.findChild<QLabel*>("LB_Help")->text(), title);
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
#ifdef COMPONENTS_UPDATER_BUILD
    Q_UNUSED(picture)
    QVERIFY(pictureNames(textEditOf(dialog)->document()).isEmpty());
#else
    // Comparing the whole list requires exactly one picture, the row's, and rules out a second
    // copy.
    QCOMPARE(pictureNames(textEditOf(dialog)->document()), QStringList{picture});
    const QImage loaded = loadedPicture(dialog, picture);
    QVERIFY(!loaded.isNull());
    // Fits the text area without scroll bars.
    QVERIFY(loaded.width() <= 660 && loaded.height() <= 415);
#endif
}

void TestHelpText::accentFollowsBuild() {
    HelpText dialog;
    // The title bar is the child named widget; the close button is found through the base class so
    // one lookup fits both builds.
    QWidget* bar = dialog.findChild<QWidget*>("widget");
    QTextEdit* edit = textEditOf(dialog);
    QAbstractButton* close = dialog.findChild<QAbstractButton*>("TB_Close");
    QVERIFY(close != nullptr);
#ifdef COMPONENTS_UPDATER_BUILD
    // The bar's sheet must match exactly, while the text area's is only searched for its border,
    // so the text area's sheet may carry further rules.
    QCOMPARE(bar->styleSheet(), QStringLiteral("background-color:#e31e18;"));
    QVERIFY(edit->styleSheet().contains("border: 1px solid #e31e18"));
    QVERIFY(qobject_cast<QPushButton*>(close) != nullptr);
    // Geometry is relative to the parent: the updater's push button sits at (640,10) at 20 by 20,
    // one pixel smaller each way than the configurator's 21 by 21 tool button.
    QCOMPARE(close->geometry(), QRect(640, 10, 20, 20));
#else
    QCOMPARE(bar->styleSheet(), QStringLiteral("background-color:#2EBDE7;"));
    QVERIFY(edit->styleSheet().contains("border: 2px solid #2EBDE7"));
    QVERIFY(qobject_cast<QToolButton*>(close) != nullptr);
    QCOMPARE(close->geometry(), QRect(640, 10, 21, 21));
#endif
    QVERIFY(edit->isReadOnly());
    // Both builds share the fixed 675 by 470 size.
    QCOMPARE(dialog.size(), QSize(675, 470));
}

void TestHelpText::styleStringRecoloursTitleBarOnly() {
    HelpText dialog;
    QTextEdit* edit = textEditOf(dialog);
    // The sheet and the picture list are captured before the call, so the comparisons after it
    // show that onModifyStyle changed the title bar alone.
    const QString editSheet = edit->styleSheet();
    const QStringList pictures = pictureNames(edit->document());

    dialog.onModifyStyle("background-color: rgb(1, 2, 3);");

    // The string is applied as given, replacing the accent rather than adding to it.
    QCOMPARE(dialog.findChild<QWidget*>("widget")->styleSheet(),
             QStringLiteral("background-color: rgb(1, 2, 3);"));
    QCOMPARE(edit->styleSheet(), editSheet);
    QCOMPARE(pictureNames(edit->document()), pictures);
}

void TestHelpText::repeatedOpenShowsOneDialog() {
    QWidget window;
    // Parenting to window lets findChildren count the HelpText objects under it; the window owns
    // the dialog and deletes it.
    auto* dialog = new HelpText(&window);
    const int picturesBefore = pictureNames(textEditOf(*dialog)->document()).size();

    // Three calls stand for three presses of the help button; each one must reuse this dialog,
    // neither building another nor adding the picture again.
    for (int press = 0; press < 3; ++press) {
        dialog->onOpenHelpTextWidget();
    }

    QVERIFY(dialog->isVisible());
    QCOMPARE(window.findChildren<HelpText*>().size(), 1);
    QCOMPARE(pictureNames(textEditOf(*dialog)->document()).size(), picturesBefore);
#ifndef COMPONENTS_UPDATER_BUILD
    // In the configurator build the single starting picture shows that the count stayed at one.
    QCOMPARE(picturesBefore, 1);
#endif
}

void TestHelpText::closeButtonHides() {
    HelpText dialog;
    dialog.onOpenHelpTextWidget();
    QVERIFY(dialog.isVisible());

    // mouseClick sends a press and a release at the button's centre, which emits its clicked
    // signal.
    QTest::mouseClick(dialog.findChild<QAbstractButton*>("TB_Close"), Qt::LeftButton);

    QVERIFY(!dialog.isVisible());
    // Reopening after the click must show the same object again, so the close button only hides
    // the dialog.
    dialog.onOpenHelpTextWidget();
    QVERIFY(dialog.isVisible());
}

void TestHelpText::dragFollowsLeftButtonOnly_data() {
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<QPoint>("shift");
    // The pointer moves from (300,20) to (330,35), so a left drag must move the dialog by (30,15);
    // the other buttons expect no move at all.
    QTest::newRow("left drag moves the dialog") << int(Qt::LeftButton) << QPoint(30, 15);
    QTest::newRow("right drag leaves it") << int(Qt::RightButton) << QPoint(0, 0);
    QTest::newRow("middle drag leaves it") << int(Qt::MiddleButton) << QPoint(0, 0);
}

void TestHelpText::dragFollowsLeftButtonOnly() {
    QFETCH(int, buttonValue);
    // The table stores the button as an int, and it is cast back to the enum here.
    const auto button = static_cast<Qt::MouseButton>(buttonValue);
    QFETCH(QPoint, shift);
    HelpText dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // start is read after the window is exposed, so the expected position is wherever the platform
    // finally placed the dialog, not (100,100).
    const QPoint start = dialog.pos();
    // Pressed on the title bar, which passes the press on to the dialog.
    QWidget* bar = dialog.findChild<QWidget*>("widget");

    // The press carries the button both as the one that changed and as held; the move holds it
    // with no button changing; the release clears held, as Qt reports a real drag.
    sendMouse(bar, QEvent::MouseButtonPress, button, button, QPoint(300, 20));
    sendMouse(bar, QEvent::MouseMove, Qt::NoButton, button, QPoint(330, 35));
    sendMouse(bar, QEvent::MouseButtonRelease, button, Qt::NoButton, QPoint(330, 35));
    QCOMPARE(dialog.pos(), start + shift);

    // After the release the mouse no longer drags, even with tracking on and a button held.
    bar->setMouseTracking(true);
    dialog.setMouseTracking(true);
    // The first move has nothing held and the second holds only the right button; neither may move
    // the dialog, which shows that the drag state ends at the release.
    sendMouse(bar, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(360, 60));
    sendMouse(bar, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPoint(380, 70));
    // Pending events are processed in case a move queued further work instead of handling it
    // inside sendEvent.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.pos(), start + shift);
}

void TestHelpText::plainTextStopsAtZeroByte() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("text.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The explicit count of 25 makes the zero byte and what follows it part of the file, where a
    // plain char pointer would stop at the zero: 3 three-byte characters (9), a newline (1) and
    // "line two" (8) make 18, then the zero byte and the 6 bytes of "hidden" make 25.
    file.write(QByteArray("第一行\nline two\0hidden", 25));
    file.close();
    HelpText dialog;

    dialog.onOpenPlainText(path);

    // Only the text before the zero byte is expected, and the first line must decode back to the
    // same characters it was written from.
    QCOMPARE(textEditOf(dialog)->toPlainText(), QStringLiteral("第一行\nline two"));
}

void TestHelpText::emptyPlainTextPathChangesNothing() {
    HelpText dialog;
    QTextEdit* edit = textEditOf(dialog);
    const QString before = edit->toHtml();

    // QStringLiteral("") is empty but not null, unlike the QString() of the next test; both it and
    // a path to a missing file must leave the document's HTML as it was.
    dialog.onOpenPlainText(QStringLiteral(""));
    dialog.onOpenPlainText(QStringLiteral("/nonexistent/help.txt"));

    QCOMPARE(edit->toHtml(), before);
}

void TestHelpText::nullPlainTextPathAsksForFile() {
    HelpText dialog;
    QTextEdit* edit = textEditOf(dialog);
    const QString before = edit->toHtml();
    bool asked = false;
    // Cancels the open-file dialog once it is up.
    QTimer canceller;
    // The timer fires every 20 ms while onOpenPlainText waits in the modal file dialog's event
    // loop; the first modal widget other than the help dialog counts as the question, and closing
    // it cancels the choice. If no modal widget ever appears the call returns and asked stays
    // false.
    connect(&canceller, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = modal != &dialog;
            modal->close();
        }
    });
    canceller.start(20);

    // A null QString makes the dialog ask for a file, where the empty string in the test above
    // does not.
    dialog.onOpenPlainText(QString());

    QVERIFY(asked);
    QCOMPARE(edit->toHtml(), before);
}

void TestHelpText::pictureShowsWhateverItsPath_data() {
    QTest::addColumn<QString>("folder");
    // Folder names carry characters that mean something in URLs and HTML (quote, hash, percent,
    // percent escapes, tags, entities) as well as non-ASCII text with blanks; each must still
    // reach the image loader as a plain file path.
    QTest::newRow("plain folder") << QStringLiteral("Help");
    QTest::newRow("quote, hash and percent") << QStringLiteral("it's #1 at 100%");
    QTest::newRow("quote") << QStringLiteral("it's");
    QTest::newRow("hash") << QStringLiteral("#1");
    QTest::newRow("percent") << QStringLiteral("100%");
    QTest::newRow("percent escape look-alikes") << QStringLiteral("100%25 a%20b");
    QTest::newRow("HTML look-alike") << QStringLiteral("<b>&amp;\"x\"");
    QTest::newRow("Chinese and blanks") << QStringLiteral("帮助 文件");
}

void TestHelpText::pictureShowsWhateverItsPath() {
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    // The file name is fixed; only the folder part carries the row's characters.
    const QString path = dir.filePath(folder + QStringLiteral("/Base_En.jpg"));
    // A solid green 40 by 30 picture is easy to count on screen: half of its 1200 pixels, 600,
    // must newly appear.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    QVERIFY(picture.save(path));
    HelpText dialog;
    // before counts the green already shown, for instance inside the built-in picture, so only the
    // increase is credited to the insert.
    const int before = shownPixels(dialog, QColor(0, 255, 0));
    QVERIFY(before >= 0);

    dialog.onInsertTheOrvake(path);

    QStringList names = pictureNames(textEditOf(dialog)->document());
    // The built-in pictures of both locales are dropped, leaving only what the insert added, in
    // whatever form the document stored its name.
    names.removeAll(QStringLiteral(":/Help_Zarvo.jpg"));
    names.removeAll(QStringLiteral(":/Help_Zarvo_En.jpg"));
    QCOMPARE(names.size(), 1);
    // The image is fetched under the name the document holds, not under the raw path, so the check
    // does not depend on how that name was written.
    const QImage loaded = loadedPicture(dialog, names.first());
    QCOMPARE(loaded.size(), QSize(40, 30));
    // (20,15) is the centre pixel; a green value above 200 shows that the real file was decoded.
    QVERIFY(qGreen(loaded.pixel(20, 15)) > 200);
    // The picture is painted, not the placeholder of a picture that could not be read (the
    // edge of the view or of the JPEG blocks may take a few of its pixels).
    QVERIFY2(shownPixels(dialog, QColor(0, 255, 0)) - before >= 40 * 30 / 2,
             qPrintable(names.first()));
}

#ifdef COMPONENTS_UPDATER_BUILD

void TestHelpText::eachInsertReplacesThePicture() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("Base_Ch.jpg");
    const QString second = dir.filePath("Base_En.jpg");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The two files differ in colour only, so the pixel check below tells which of them remained.
    QVERIFY(picture.save(first));
    picture.fill(Qt::blue);
    QVERIFY(picture.save(second));
    HelpText dialog;

    dialog.onInsertTheOrvake(first);
    dialog.onInsertTheOrvake(second);

    // After two inserts the document holds only the second picture, named by its full path.
    QCOMPARE(pictureNames(textEditOf(dialog)->document()), QStringList{second});
    const QImage loaded = loadedPicture(dialog, second);
    QCOMPARE(loaded.size(), QSize(40, 30));
    // A blue centre pixel confirms that the loaded image is the second file's.
    QVERIFY(qBlue(loaded.pixel(20, 15)) > 200);
}

void TestHelpText::setupEditorDoesNothing() {
    HelpText dialog;
    QTextEdit* edit = textEditOf(dialog);
    const QString before = edit->toHtml();

    // In the updater build setupEditor must leave the HTML unchanged and attach no highlighter.
    dialog.setupEditor();

    QCOMPARE(edit->toHtml(), before);
    // A QSyntaxHighlighter built on a document becomes that document's child, so findChild on the
    // document finds any highlighter attached to it.
    QVERIFY(edit->document()->findChild<QSyntaxHighlighter*>() == nullptr);
}

#else

void TestHelpText::insertAddsAtCursor() {
    // The English locale makes the starting picture the _En one, so the inserted :/Help_Zarvo.jpg
    // has a name of its own; a count of exactly 2 with both names shows the insert adds and does
    // not replace.
    const LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    HelpText dialog;

    dialog.onInsertTheOrvake(QStringLiteral(":/Help_Zarvo.jpg"));

    const QStringList names = pictureNames(textEditOf(dialog)->document());
    QCOMPARE(names.size(), 2);
    QVERIFY(names.contains(QStringLiteral(":/Help_Zarvo.jpg")));
    QVERIFY(names.contains(QStringLiteral(":/Help_Zarvo_En.jpg")));
}

void TestHelpText::setupEditorHighlightsGbkHelpFile() {
    const QString folder = QCoreApplication::applicationDirPath() + "/Help";
    const QString path = folder + "/ch.txt";
    // The test writes into the real application directory, so it skips rather than overwrite a
    // file that already sits there.
    if (QFile::exists(path)) {
        QSKIP("a Help/ch.txt already lies beside the test");
    }
    // The text is written encoded as GBK, and the comparison below requires the dialog to decode
    // it back to the same characters.
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk != nullptr);
    const QString text = QStringLiteral("力反馈大小: 100\nQString name = \"x\";");
    QVERIFY(QDir().mkpath(folder));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(gbk->fromUnicode(text));
    file.close();
    HelpText dialog;

    dialog.setupEditor();
    // The file and folder are removed right after setupEditor, so the dialog must read the file
    // during that call; rmdir removes the folder only if it is empty.
    QFile::remove(path);
    QDir().rmdir(folder);

    QTextEdit* edit = textEditOf(dialog);
    QCOMPARE(edit->toPlainText(), text);
    // A highlighter found on the document shows that setupEditor attached one.
    QVERIFY(edit->document()->findChild<QSyntaxHighlighter*>() != nullptr);
}

#endif

// QTEST_MAIN builds a QApplication, which the widget tests need before any HelpText is created.
QTEST_MAIN(TestHelpText)
#include "tst_helptext.moc"
