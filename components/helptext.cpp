/*
 * Builds and runs the frameless help dialog: Ui_HelpText lays out a title bar (label and close
 * button) above a read-only text area, and HelpText wires it up. The constructor builds the form,
 * drops the window frame, then calls onModifyStyle with an empty style, which applies the build's
 * accent and border and, in the configurator build, inserts the locale's help picture. Content
 * arrives as pictures through onInsertTheOrvake, or as whole-text replacements through
 * onOpenPlainText and setupEditor. The three mouse handlers share pressPoint and dragging to move
 * the window. COMPONENTS_UPDATER_BUILD picks the build's variant at compile time.
 */
#include "helptext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#ifndef COMPONENTS_UPDATER_BUILD
#include "highlighter.h"
#endif

namespace {
#ifdef COMPONENTS_UPDATER_BUILD
// Accent colour and text-area border width; only onModifyStyle's empty-style branch reads them.
const char kAccent[] = "#e31e18";
const char kBorder[] = "1px";
#else
const char kAccent[] = "#2EBDE7";
const char kBorder[] = "2px";
#endif

// The text area's first sheet; onModifyStyle replaces it before the dialog is ever shown.
const char kTextEditSheet[] =
    "QTextEdit{border: none;background-color: rgb(22, 22, 26);color: rgb(255, 255, 255);}\n"
    "QScrollBar:vertical{background: rgb(40, 40, 44);width: 10px;margin: 0px;}\n"
    "QScrollBar::handle:vertical{background: rgb(90, 90, 96);min-height: 20px;border-radius: "
    "4px;}\n"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height: 0px;}\n"
    "QScrollBar:horizontal{background: rgb(40, 40, 44);height: 10px;margin: 0px;}\n"
    "QScrollBar::handle:horizontal{background: rgb(90, 90, 96);min-width: 20px;border-radius: "
    "4px;}\n"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal{width: 0px;}\n";

// A file path as it must stand in the HTML: the attribute is a URL reference, so a "'" would end
// it, "#" would start a fragment and "%" an escape. Everything but the separators is
// percent-encoded. A resource path (":/...") is one of our own names and stays as it is: Qt
// loads resource pictures by the literal name, which an encoding would break.
QString pictureSource(const QString& path) {
    // Only resource paths skip encoding; a file path such as "C:/a b#1.jpg" comes back as
    // "C%3A/a%20b%231.jpg", since only unreserved characters and "/" stay literal.
    if (path.startsWith(QLatin1String(":/"))) {
        return path;
    }
    // The encoded result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}
}  // namespace

// The dialog's form, written by hand because the close button's class differs between builds.
class Ui_HelpText {
public:
    QGridLayout* gridLayout;
    QVBoxLayout* verticalLayout;
    QWidget* widget;
    QLabel* LB_Help;
#ifdef COMPONENTS_UPDATER_BUILD
    QPushButton* TB_Close;
#else
    QToolButton* TB_Close;
#endif
    QTextEdit* textEdit;

    // The label and close button are placed with fixed setGeometry rectangles inside the bar, not
    // by a layout, so the close button stays at x 640 whatever width the dialog gets.
    void setupUi(QDialog* HelpText) {
        if (HelpText->objectName().isEmpty()) {
            HelpText->setObjectName(QString::fromUtf8("HelpText"));
        }
        HelpText->resize(675, 470);
        HelpText->setStyleSheet(QString::fromUtf8("background-color: rgb(57, 58, 60);\n"));

        gridLayout = new QGridLayout(HelpText);
        gridLayout->setSpacing(0);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setContentsMargins(0, 0, 0, 0);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

        widget = new QWidget(HelpText);
        widget->setObjectName(QString::fromUtf8("widget"));
        widget->setMinimumSize(QSize(0, 40));
        // This bar colour lasts only until the constructor's onModifyStyle call replaces the bar's
        // sheet.
        widget->setStyleSheet(QString::fromUtf8("background-color: rgb(85, 170, 255);\n"));

        LB_Help = new QLabel(widget);
        LB_Help->setObjectName(QString::fromUtf8("LB_Help"));
        LB_Help->setGeometry(QRect(10, 0, 161, 41));
        QFont font;
        font.setFamily(QString::fromUtf8("Adobe Arabic"));
        font.setBold(true);
        font.setWeight(75);
        LB_Help->setFont(font);
        LB_Help->setStyleSheet(QString::fromUtf8("color: rgb(255, 255, 255);\nfont-size : 40px ;"));

#ifdef COMPONENTS_UPDATER_BUILD
        TB_Close = new QPushButton(widget);
        TB_Close->setObjectName(QString::fromUtf8("TB_Close"));
        TB_Close->setGeometry(QRect(640, 10, 20, 20));
        TB_Close->setStyleSheet(QString::fromUtf8("border-image: url(:/close.png);"));
#else
        TB_Close = new QToolButton(widget);
        TB_Close->setObjectName(QString::fromUtf8("TB_Close"));
        TB_Close->setGeometry(QRect(640, 10, 21, 21));
        TB_Close->setStyleSheet(QString::fromUtf8("border-image: url(:/CLOSE.png);"));
        TB_Close->setAutoRaise(true);
#endif

        verticalLayout->addWidget(widget);

        textEdit = new QTextEdit(HelpText);
        textEdit->setObjectName(QString::fromUtf8("textEdit"));
        textEdit->setStyleSheet(QString::fromUtf8(kTextEditSheet));
        textEdit->setFrameShape(QFrame::NoFrame);
        textEdit->setLineWidth(0);
        textEdit->setReadOnly(true);
        textEdit->setTabStopDistance(0);

        verticalLayout->addWidget(textEdit);
        gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);

        retranslateUi(HelpText);
        QMetaObject::connectSlotsByName(HelpText);
    }

    void retranslateUi(QDialog* HelpText) {
        HelpText->setWindowTitle(QCoreApplication::translate("HelpText", "Dialog", nullptr));
        LB_Help->setText(QCoreApplication::translate("HelpText", "Help", nullptr));
        // Empty text, so only the button's border-image picture shows.
        TB_Close->setText(QString());
    }
};

HelpText::HelpText(QWidget* parent)
    : QDialog(parent),
      ui(new Ui_HelpText),
      pressPoint(0, 0),
      dragging(false),
#ifndef COMPONENTS_UPDATER_BUILD
      highlighter(nullptr),
#endif
      locale() {
    // Must come first: every later step, onModifyStyle included, goes through the ui pointers it
    // fills.
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->textEdit->horizontalScrollBar()->setValue(ui->textEdit->horizontalScrollBar()->minimum());
    // The empty style takes the default branch, so accent, border, title text and (configurator
    // build) the picture are in place before the dialog is first shown.
    onModifyStyle("");
    // Bound to released, so the dialog closes when the button is let go, not when it is pressed.
    connect(ui->TB_Close, &QAbstractButton::released, this, &HelpText::onCloseHelpTextWidget);
    ui->textEdit->setReadOnly(true);
}

HelpText::~HelpText() {
    // The struct holds only pointers; the widgets are children of this dialog and go with it, so
    // deleting ui frees the struct alone.
    delete ui;
}

void HelpText::onOpenHelpTextWidget() {
    show();
}

void HelpText::onModifyStyle(QString style) {
    // A caller's style replaces the bar's whole sheet and returns at once; the text area, title
    // text and picture are left as they are.
    if (!style.isEmpty()) {
        ui->widget->setStyleSheet(style);
        return;
    }
    const QString accent = QString::fromLatin1(kAccent);
    // In the configurator build this gives "background-color:#2EBDE7;".
    ui->widget->setStyleSheet(QString("background-color:%1;").arg(accent));
    // This replaces the text area's whole sheet, so the scroll-bar rules and white text colour of
    // kTextEditSheet no longer apply afterwards.
    ui->textEdit->setStyleSheet(
        QString("QTextEdit#textEdit{border: %2 solid %1;background-color: rgb(22, 22, 26);}")
            .arg(accent, QString::fromLatin1(kBorder)));

    // locale is default-constructed, so this is the default locale's language; any Chinese variant
    // counts.
    const bool chinese = locale.language() == QLocale::Chinese;
#ifndef COMPONENTS_UPDATER_BUILD
    // Each empty-style call inserts one more copy of the picture at the cursor.
    onInsertTheOrvake(chinese ? QStringLiteral(":/Help_Zarvo.jpg")
                              : QStringLiteral(":/Help_Zarvo_En.jpg"));
#endif
    ui->LB_Help->setText(chinese ? QStringLiteral("帮助") : QStringLiteral("Help"));
}

void HelpText::onOpenPlainText(QString path) {
    // A null path opens the file dialog, while an empty but non-null path ("") returns below; a
    // cancelled dialog also yields an empty path.
    if (path.isNull()) {
        path = QFileDialog::getOpenFileName(this, tr("Open File"), QString(),
                                            tr("C++ Files (*.cpp *.cc *.cxx *.h *.hpp)"));
    }
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    // Text mode turns "\r\n" line ends into "\n" on reading.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    QByteArray data = file.readAll();
    // Bytes from the first zero byte on are dropped: "ab\0cd" shows as "ab".
    const int zero = data.indexOf('\0');
    if (zero >= 0) {
        data.truncate(zero);
    }
    // Replaces the whole content, pictures included.
    ui->textEdit->setPlainText(QString::fromUtf8(data));
}

void HelpText::setupEditor() {
#ifndef COMPONENTS_UPDATER_BUILD
    // Parented to the document, which owns it; it colours the text set below and any text shown
    // later.
    highlighter = new Highlighter(ui->textEdit->document());

    // Looked up beside the executable, not in the working directory; a missing file leaves the
    // text area as it is.
    QFile file(QCoreApplication::applicationDirPath() + "/Help/ch.txt");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    QTextCodec* codec = QTextCodec::codecForName("GBK");
    // Without a GBK codec the text cannot be decoded; leave the editor as it is.
    if (codec == nullptr) {
        return;
    }
    // Replaces the whole content, so the picture inserted at construction is gone.
    ui->textEdit->setPlainText(codec->toUnicode(file.readAll()));
#endif
}

void HelpText::onInsertTheOrvake(QString path) {
#ifdef COMPONENTS_UPDATER_BUILD
    // The updater shows one picture at a time: the one for the current device.
    ui->textEdit->clear();
#endif
    // pictureSource keeps any "'" of a file path out of the attribute, so it cannot end the quoted
    // src early.
    const QTextDocumentFragment fragment =
        QTextDocumentFragment::fromHtml(QString("<img src='%1'>").arg(pictureSource(path)));
    // Inserted at the text area's cursor position; in the configurator build earlier content
    // stays.
    ui->textEdit->textCursor().insertFragment(fragment);
}

void HelpText::onCloseHelpTextWidget() {
    close();
}

void HelpText::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms dragging, but the grab point is stored for any button.
    dragging = event->button() == Qt::LeftButton;
    pressPoint = event->pos();
}

void HelpText::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
}

void HelpText::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) {
        // pressPoint stays the grab point, so the window follows the cursor: pressed at (100, 20)
        // and moved to (110, 25), the window moves by (10, 5).
        move(pos() + event->pos() - pressPoint);
    }
}
