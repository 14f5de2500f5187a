/*
 * Gives the main window its look and its language-dependent texts. It fills the filter combo with
 * three items in Chinese or English, sets the version and title labels, and builds every style
 * sheet from templates filled with one accent colour. Slider sheets reach only the sliders in
 * machinerySliderList and gameSliderMaskList, so both lists must be filled before this runs.
 */
#include "widget.h"

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include "ui_widget.h"

namespace {

// kAccent fills the filled slider groove, the heading colour and the hover background of the
// action buttons; kAccentPressed is their pressed background.
const QString kAccent = QStringLiteral("#2EBDE7");
const QString kAccentPressed = QStringLiteral("#2494b3");
// Shown unchanged in lb_softwareVersion.
const QString kSoftwareVersion = QStringLiteral("Z2.1");

// %1 five times: the filled part of the groove. The rest stays grey, and grey when disabled
// (the capability mask disables game sliders).
const char* const kSliderTemplate =
    "QSlider::groove:horizontal{border: 1px solid  #4C4D50;  background: #4C4D50; height:2px;"
    "border-radius:1px;padding-left:-1px;  padding-right:-1px;}"
    "QSlider::sub-page:horizontal{background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    "   stop:0 %1, stop:1 %1);background: qlineargradient(x1: 0, y1: 0.2, x2: 1, y2: 1,"
    "  stop: 0 %1, stop: 1 %1);border: 1px solid %1;height: 15px;  border-radius: 4px; }"
    "  QSlider::add-page:horizontal {  background: #4C4D50;  border: 0px solid #777;"
    "  height: 15px;  border-radius: 4px;  }"
    " QSlider::handle:horizontal   {  background: qradialgradient(spread:pad, cx:0.5, cy:0.5,"
    " radius:0.5, fx:0.5, fy:0.5,   stop:0.6 #4C4D50, stop:0.778409 rgba(76, 77, 80, 255));"
    " width: 11px;  margin-top: -4px;  margin-bottom: -4px;  border-radius: 5px;  }"
    "  QSlider::sub-page:horizontal:disabled {  background: #7e7e7e;  border-color: #7e7e7e;"
    " }   QSlider::add-page:horizontal:disabled {  background: #7e7e7e;"
    "  border-color: #7e7e7e;  }  QSlider::handle:horizontal:disabled {  background: #7e7e7e;"
    "  border: 1px solid #7e7e7e;  border-radius: 4px;  }  ";

// %1 picture name, %2 hover background, %3 pressed background. The "0%" inside rgba() is a
// percentage, not a place marker.
const char* const kActionButtonTemplate =
    "QToolButton{text-align : left; color: rgb(147, 159, 153);\tbackground-image: url(:/%1);"
    "min-height:20;  font-size : 16px ;font-weight: bold;border:1px   rgb(124,124,124);"
    "background-color: rgba(124,124,124, 0%);padding:1px 1px;border-style: solid;"
    "border-top-left-radius:1px;  border-top-right-radius:1px; border-radius:5px;"
    "padding:1px 1px;/*border-radius控制圆角大小*/  }  QToolButton:hover{ color: rgb(147, 159,"
    " 153);  min-height:20;  border:2px   rgb(124,124,124);background-color: %2;"
    "padding:2px 4px;border-style:solid;  border-top-left-radius:2px;"
    "  border-top-right-radius:2px; border:1px;  border-radius:5px;padding:2px 4px;}"
    " QToolButton:pressed{ color: rgb(147, 159, 153);  min-height:20;  border:2px   rgb(124,"
    "124,124);background-color: %3;padding:2px 4px;border-style:solid;"
    "  border-top-left-radius:2px;  border-top-right-radius:2px; border:1px;"
    "  border-radius:5px;padding:2px 4px; } ";

// %1 is the text colour; with kAccent it becomes "font-size:22px;color:#2EBDE7;".
const char* const kHeadingTemplate = "font-size:22px;color:%1;";

// One sheet on the stacked widget styles all three pages, each matched by its object name and
// given the same vertical gradient.
const char* const kPageBackgrounds =
    "#page{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}"
    "#page_2{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}"
    "#page_3{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #283345,stop:0.5 #151c26 ,stop:1 #020407);}";

// The picture is set as border-image, so it is stretched over the whole button rather than tiled
// behind it; ":/show.png" gives "url(:/show.png)" in the sheet.
QString tabButtonSheet(const QString& picture) {
    return QStringLiteral("QToolButton{border-image: url(%1);color: #777b81;font-size : 12px ;}")
        .arg(picture);
}

}  // namespace

// Language is compared only with QLocale::Chinese, so any other value gets the English texts. The
// result is always 0.
int Widget::Slot_FilterVersionColtrol(int Language) {
    // The templates are read as UTF-8 because the action button template holds a Chinese CSS
    // comment.
    const QString sliderTemplate = QString::fromUtf8(kSliderTemplate);
    const QString actionButtonTemplate = QString::fromUtf8(kActionButtonTemplate);
    const QString headingTemplate = QString::fromUtf8(kHeadingTemplate);

    ui->toolButton_5->setIcon(QIcon(QStringLiteral(":/save.ico")));
    ui->toolButton_5->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The suspension combo is refilled while filterSendEnabled is still false from the
    // constructor, so the index change sends nothing to the base.
    if (Language == QLocale::Chinese) {
        ui->label_52->setText(QStringLiteral("滤波频率"));
        ui->label_35->setText(tr("滤波频率"));
        // Clearing first keeps a second call from leaving six items. The order matters: profiles
        // store this combo's index under "speed", so index 0 is soft, 1 normal and 2 hard in saved
        // files.
        ui->colorComboBox->clear();
        ui->colorComboBox->addItem(QStringLiteral("偏软"));
        ui->colorComboBox->addItem(QStringLiteral("适中"));
        ui->colorComboBox->addItem(QStringLiteral("偏硬"));
    } else {
        // The two labels get different English texts, while both get the same text in Chinese.
        ui->label_52->setText(QStringLiteral("FilterFrequency"));
        ui->label_35->setText(tr("Filter"));
        ui->colorComboBox->clear();
        ui->colorComboBox->addItem(QStringLiteral("Soft"));
        ui->colorComboBox->addItem(QStringLiteral("Normal"));
        ui->colorComboBox->addItem(QStringLiteral("Hard"));
    }

    // The version text is fixed here and does not depend on the language.
    ui->lb_softwareVersion->setText(kSoftwareVersion);
    ui->label_53->setText(tr("Zarvo Manager"));
    ui->label_126->setText(tr("Zarvo Manager"));
    ui->label_57->setText(tr("Zarvo Manager"));

    // tbt_original_state is shown in both languages.
    ui->tbt_original_state->show();

    // The pages are reached through their object-name selectors.
    ui->stackedWidget->setStyleSheet(QString::fromUtf8(kPageBackgrounds));

    // Each strip marks its own page's tab with the selected picture.
    ui->ValueSet->setStyleSheet(tabButtonSheet(QStringLiteral(":/setting.png")));
    // The three pages' tab strips each hold one button per page; the ones named with a 1 mark the
    // page the strip belongs to.
    ui->toolButton_4->setStyleSheet(tabButtonSheet(QStringLiteral(":/show.png")));
    ui->toolButton_6->setStyleSheet(tabButtonSheet(QStringLiteral(":/message.png")));
    ui->ValueSet_3->setStyleSheet(tabButtonSheet(QStringLiteral(":/setting1.png")));
    ui->toolButton_9->setStyleSheet(tabButtonSheet(QStringLiteral(":/show1.png")));
    ui->toolButton_10->setStyleSheet(tabButtonSheet(QStringLiteral(":/message.png")));
    ui->ValueSet_2->setStyleSheet(tabButtonSheet(QStringLiteral(":/setting1.png")));
    ui->toolButton_7->setStyleSheet(tabButtonSheet(QStringLiteral(":/show.png")));
    ui->toolButton_8->setStyleSheet(tabButtonSheet(QStringLiteral(":/message1.png")));

    // An empty picture name leaves "url(:/)", which draws nothing: the read and save buttons
    // lose the pictures of their form sheets.
    for (QToolButton* button :
         {ui->toolButton_3, ui->tbt_readdata, ui->tbt_savedata, ui->toolButton_5})
        button->setStyleSheet(actionButtonTemplate.arg(QString()).arg(kAccent).arg(kAccentPressed));

    // QString::arg replaces every occurrence of the lowest-numbered marker, so one call fills all
    // five %1 places with the accent colour.
    const QString sliderSheet = sliderTemplate.arg(kAccent);
    for (QSlider* slider : machinerySliderList)
        slider->setStyleSheet(sliderSheet);
    // Game sliders get the same sheet; its disabled rules turn them grey when the capability mask
    // disables them.
    for (QSlider* slider : gameSliderMaskList)
        slider->setStyleSheet(sliderSheet);

    // Five section headings share one sheet built from the heading template.
    const QString headingSheet = headingTemplate.arg(kAccent);
    for (QLabel* heading :
         {ui->labelJump_4, ui->labelJump_6, ui->labelJump_8, ui->labelJump_11, ui->labelJump_12})
        heading->setStyleSheet(headingSheet);

    // The object-name selector limits the background to the frame itself, so its child widgets
    // keep their own backgrounds.
    ui->frame_15->setStyleSheet(QStringLiteral("#frame_15{background-color:#202226;}"));
    ui->frame_17->setStyleSheet(QStringLiteral("#frame_17{background-color:#202226;}"));
    ui->frame_53->setStyleSheet(QStringLiteral("#frame_53{background-color:#202226;}"));

    // Nothing here can fail; callers can ignore the result.
    return 0;
}
