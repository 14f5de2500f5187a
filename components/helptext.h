#pragma once

#include <QDialog>
#include <QLocale>
#include <QPoint>
#include <QString>

class QMouseEvent;
class Ui_HelpText;
#ifndef COMPONENTS_UPDATER_BUILD
class Highlighter;
#endif

// The frameless help window: a coloured title bar ("Help" / "帮助") with a close button above a
// read-only text area that shows a help picture. Dragged by the left mouse button.
//
// Built twice from this source. Without COMPONENTS_UPDATER_BUILD (the configurator's build) the
// accent is "#2EBDE7" with a 2px text-area border, the built-in picture of the default locale's
// language (":/Help_Zarvo.jpg" Chinese, ":/Help_Zarvo_En.jpg" otherwise) is inserted once at
// construction, and pictures are inserted at the cursor. With COMPONENTS_UPDATER_BUILD (the
// updater's build) the accent is "#e31e18" with a 1px border, no picture is inserted at
// construction and every onInsertTheOrvake replaces the text area's content.
// GUI thread only. Closing hides the dialog; it lives until its parent goes.
class HelpText final : public QDialog {
    Q_OBJECT
public:
    explicit HelpText(QWidget* parent = nullptr);
    ~HelpText() override;

public slots:
    // Shows the dialog (the same dialog every time).
    void onOpenHelpTextWidget();
    // A non-empty style becomes the title bar's style sheet and nothing else changes; an empty one
    // applies the build's accent colours, title text and (configurator build) picture.
    void onModifyStyle(QString style = "");
    // Loads a file as plain text (bytes up to the first zero byte, UTF-8). A null path asks for the
    // file with an open-file dialog; an empty path, a cancelled dialog or an unreadable file
    // changes nothing.
    void onOpenPlainText(QString path);
    // Configurator build: installs a Highlighter and loads <application dir>/Help/ch.txt (GBK).
    // Updater build: does nothing.
    void setupEditor();
    // Inserts the picture at `path` (a file path or a ":/" resource path; not checked). Any
    // character may stand in a file path: it is percent-encoded into the HTML, so the document's
    // picture name is the encoded path (the same text when it holds only ASCII letters, digits,
    // "-", ".", "_", "~" and "/"). A resource path goes in as it is.
    void onInsertTheOrvake(QString path);
    // Hides the dialog.
    void onCloseHelpTextWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Ui_HelpText* ui;
    QPoint pressPoint;
    bool dragging;
#ifndef COMPONENTS_UPDATER_BUILD
    Highlighter* highlighter;  // owned by the text area's document
#endif
    QLocale locale;
};
