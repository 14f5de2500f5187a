// The window's language: every language-dependent text of the three pages, in Chinese or in
// English, chosen once at start through the hidden language combo.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QStringList>

#include "inifile.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// Index of the language combo's items.
constexpr int kChineseIndex = 1;
// Index 0 is neither language, so SetWidgetLanguage given 0, or any other index, only sets the
// fixed texts and lamp captions and saves that index as the language.
constexpr int kEnglishIndex = 2;

// The maker's rows on the information page.
const char* const kCompanyChinese = QT_TRANSLATE_NOOP("Widget", "Torvake 科技");
const char* const kCompanyEnglish = QT_TRANSLATE_NOOP("Widget", "Torvake Technology");
// Shown in the contact row whatever the language, and never passed through tr().
const QString kContactAddress = QStringLiteral("support@torvake.example");

// Holds a pointer to a member of Ui_Widget rather than to a widget, so the tables can be built
// before any window exists; they are applied to this window's ui through ui->*label.
struct LabelText {
    QLabel* Ui_Widget::*label;
    const char* text;
};

// Both texts are only marked with QT_TRANSLATE_NOOP, so they stay source strings here; tr() is
// applied once SetWidgetLanguage picks one, so an installed translator can still replace it.
struct LanguageText {
    QLabel* Ui_Widget::*label;
    const char* chinese;
    const char* english;
};

// Same shape as LanguageText, for tool buttons; three buttons carry each tab caption, so each
// caption is listed three times.
struct ButtonText {
    QToolButton* Ui_Widget::*button;
    const char* chinese;
    const char* english;
};

// Set whatever the language: the slider ranges and the information page's constants.
const LabelText kFixedTexts[] = {
    {&Ui_Widget::labelJump_3, "[-100~100]"},
    {&Ui_Widget::labelJump_5, "[0~100]"},
    {&Ui_Widget::labelInertia, "[0~100]"},
    {&Ui_Widget::labelDamping, "[0~100]"},
    {&Ui_Widget::labelJump, "[0~100]"},
    {&Ui_Widget::labelFriction, "[0~100]"},
    {&Ui_Widget::labelGamesJump, "[0~200]"},
    {&Ui_Widget::labelGamesDamping, "[0~200]"},
    {&Ui_Widget::labelGamesInertia, "[0~200]"},
    {&Ui_Widget::labelGamesFriction, "[0~200]"},
    {&Ui_Widget::labelGamesJump_3, "[0~200]"},
    {&Ui_Widget::labelGamesJump_2, "[0~200]"},
    {&Ui_Widget::label_34, "V"},
};

const LanguageText kLabelTexts[] = {
    // Parameter settings.
    {&Ui_Widget::label_17, QT_TRANSLATE_NOOP("Widget", "方向盘角度"),
     QT_TRANSLATE_NOOP("Widget", "Angle")},
    {&Ui_Widget::labelJump_4, QT_TRANSLATE_NOOP("Widget", "机械设置"),
     QT_TRANSLATE_NOOP("Widget", "MECHANICAL SETTING")},
    {&Ui_Widget::label_18, QT_TRANSLATE_NOOP("Widget", "力反馈大小"),
     QT_TRANSLATE_NOOP("Widget", "TotalForce")},
    {&Ui_Widget::label_52, QT_TRANSLATE_NOOP("Widget", "滤波频率"),
     QT_TRANSLATE_NOOP("Widget", "FilterFrequency")},
    {&Ui_Widget::label_3, QT_TRANSLATE_NOOP("Widget", "回盘速度"),
     QT_TRANSLATE_NOOP("Widget", "WheelSpeed")},
    {&Ui_Widget::label, QT_TRANSLATE_NOOP("Widget", "机械回中"),
     QT_TRANSLATE_NOOP("Widget", "WheelSpring")},
    {&Ui_Widget::label_2, QT_TRANSLATE_NOOP("Widget", "机械阻尼"),
     QT_TRANSLATE_NOOP("Widget", "WheelDamper")},
    {&Ui_Widget::label_4, QT_TRANSLATE_NOOP("Widget", "机械摩擦"),
     QT_TRANSLATE_NOOP("Widget", "WheelFriction")},
    {&Ui_Widget::labelJump_6, QT_TRANSLATE_NOOP("Widget", "游戏效果"),
     QT_TRANSLATE_NOOP("Widget", "GAME EFFECT")},
    {&Ui_Widget::label_5, QT_TRANSLATE_NOOP("Widget", "游戏回中"),
     QT_TRANSLATE_NOOP("Widget", "GameSpring")},
    {&Ui_Widget::label_6, QT_TRANSLATE_NOOP("Widget", "游戏阻尼"),
     QT_TRANSLATE_NOOP("Widget", "GameDamper")},
    {&Ui_Widget::label_7, QT_TRANSLATE_NOOP("Widget", "游戏惯量"),
     QT_TRANSLATE_NOOP("Widget", "GameInertia")},
    {&Ui_Widget::label_8, QT_TRANSLATE_NOOP("Widget", "游戏摩擦"),
     QT_TRANSLATE_NOOP("Widget", "GameFriction")},
    {&Ui_Widget::label_14, QT_TRANSLATE_NOOP("Widget", "悬挂硬度"),
     QT_TRANSLATE_NOOP("Widget", "Suspension")},
    {&Ui_Widget::label_63, QT_TRANSLATE_NOOP("Widget", "响应模式"),
     QT_TRANSLATE_NOOP("Widget", "Response")},
    {&Ui_Widget::labelJump_8, QT_TRANSLATE_NOOP("Widget", "游戏力调整"),
     QT_TRANSLATE_NOOP("Widget", "GAME FORCE")},
    {&Ui_Widget::label_20, QT_TRANSLATE_NOOP("Widget", "游戏恒力"),
     QT_TRANSLATE_NOOP("Widget", "ConstantForce")},
    {&Ui_Widget::label_19, QT_TRANSLATE_NOOP("Widget", "游戏周期力"),
     QT_TRANSLATE_NOOP("Widget", "PeriodForce")},
    // Device information and status.
    {&Ui_Widget::labelJump_11, QT_TRANSLATE_NOOP("Widget", "软件信息"),
     QT_TRANSLATE_NOOP("Widget", "SYSTEM MESSAGE")},
    {&Ui_Widget::label_9, QT_TRANSLATE_NOOP("Widget", "固件"),
     QT_TRANSLATE_NOOP("Widget", "Firmware")},
    {&Ui_Widget::label_10, QT_TRANSLATE_NOOP("Widget", "公司名称"),
     QT_TRANSLATE_NOOP("Widget", "Company")},
    {&Ui_Widget::label_15, kCompanyChinese, kCompanyEnglish},
    {&Ui_Widget::label_11, QT_TRANSLATE_NOOP("Widget", "联系方式"),
     QT_TRANSLATE_NOOP("Widget", "Contact")},
    {&Ui_Widget::label_32, QT_TRANSLATE_NOOP("Widget", "供电电压"),
     QT_TRANSLATE_NOOP("Widget", "Voltage")},
    {&Ui_Widget::label_46, QT_TRANSLATE_NOOP("Widget", "中英文切换"),
     QT_TRANSLATE_NOOP("Widget", "Language")},
    {&Ui_Widget::labelJump_12, QT_TRANSLATE_NOOP("Widget", "系统状态"),
     QT_TRANSLATE_NOOP("Widget", "SYSTEM STATE")},
    // The status captions, in status-code order 0..8.
    {&Ui_Widget::label_12, QT_TRANSLATE_NOOP("Widget", "正常"),
     QT_TRANSLATE_NOOP("Widget", "Normal")},
    {&Ui_Widget::label_23, QT_TRANSLATE_NOOP("Widget", "系统过流"),
     QT_TRANSLATE_NOOP("Widget", "OverCur")},
    {&Ui_Widget::label_24, QT_TRANSLATE_NOOP("Widget", "硬件错误"),
     QT_TRANSLATE_NOOP("Widget", "TestCur")},
    {&Ui_Widget::label_26, QT_TRANSLATE_NOOP("Widget", "系统读取"),
     QT_TRANSLATE_NOOP("Widget", "ROMErr")},
    {&Ui_Widget::label_25, QT_TRANSLATE_NOOP("Widget", "系统过压"),
     QT_TRANSLATE_NOOP("Widget", "OverVol")},
    {&Ui_Widget::label_27, QT_TRANSLATE_NOOP("Widget", "角度超限"),
     QT_TRANSLATE_NOOP("Widget", "OutOfAng")},
    {&Ui_Widget::label_29, QT_TRANSLATE_NOOP("Widget", "系统缺项"),
     QT_TRANSLATE_NOOP("Widget", "LosingPhase")},
    {&Ui_Widget::label_30, QT_TRANSLATE_NOOP("Widget", "系统超速"),
     QT_TRANSLATE_NOOP("Widget", "OverSpeed")},
    {&Ui_Widget::label_31, QT_TRANSLATE_NOOP("Widget", "未找零点"),
     QT_TRANSLATE_NOOP("Widget", "AssErr")},
};

// The six line feeds push each tab caption below its button's picture.
const ButtonText kButtonTexts[] = {
    {&Ui_Widget::toolButton_3, QT_TRANSLATE_NOOP("Widget", "对中"),
     QT_TRANSLATE_NOOP("Widget", "Center")},
    {&Ui_Widget::tbt_readdata, QT_TRANSLATE_NOOP("Widget", "读取基座"),
     QT_TRANSLATE_NOOP("Widget", "ReadBase")},
    {&Ui_Widget::tbt_savedata, QT_TRANSLATE_NOOP("Widget", "写入存储"),
     QT_TRANSLATE_NOOP("Widget", "WriteStorage")},
    {&Ui_Widget::toolButton_5, QT_TRANSLATE_NOOP("Widget", "另存为"),
     QT_TRANSLATE_NOOP("Widget", "SaveAs")},
    {&Ui_Widget::tBtn_ReadFile, QT_TRANSLATE_NOOP("Widget", "读取文件"),
     QT_TRANSLATE_NOOP("Widget", "ReadFile")},
    {&Ui_Widget::ValueSet, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n参数设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nSetting")},
    {&Ui_Widget::ValueSet_3, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n参数设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nSetting")},
    {&Ui_Widget::ValueSet_2, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n参数设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nSetting")},
    {&Ui_Widget::toolButton_4, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n外设校准"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nCalibration")},
    {&Ui_Widget::toolButton_9, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n外设校准"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nCalibration")},
    {&Ui_Widget::toolButton_7, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n外设校准"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nCalibration")},
    {&Ui_Widget::toolButton_6, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n电机设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nState")},
    {&Ui_Widget::toolButton_10, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n电机设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nState")},
    {&Ui_Widget::toolButton_8, QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\n电机设置"),
     QT_TRANSLATE_NOOP("Widget", "\n\n\n\n\n\nState")},
    {&Ui_Widget::tbt_original_state, QT_TRANSLATE_NOOP("Widget", "恢复出厂"),
     QT_TRANSLATE_NOOP("Widget", "FactoryReset")},
};

// Clearing leaves the combo with no current item, and the first added item becomes current, each
// emitting currentIndexChanged. Callers turn filterSendEnabled off first so these do not send
// report 0x04, and they must restore the index themselves.
void refill(QComboBox* combo, const QStringList& items) {
    combo->clear();
    for (const QString& item : items)
        combo->addItem(item);
}

}  // namespace

// Any system language other than Chinese selects English. The new index reaches SetWidgetLanguage
// only through the currentIndexChanged connection made in ProgressToLinedata, so that must run
// first. Nothing is set if the combo already shows that index.
void Widget::Get_LacaelLanuage(int language) {
    ui->comboBox->setCurrentIndex(language == QLocale::Chinese ? kChineseIndex : kEnglishIndex);
}

// Runs on a user's pick, even of the item already shown. Picking a different item also emits
// currentIndexChanged, so SetWidgetLanguage then runs twice, with the same outcome each time.
void Widget::on_comboBox_activated(int index) {
    SetWidgetLanguage(index);
}

void Widget::SetWidgetLanguage(int index) {
    // Clearing and refilling the mode combos changes their indexes; without this each change
    // would send report 0x04.
    filterSendEnabled = false;
    // These indexes are saved before refill resets them. Example: suspension is at 2 and English
    // is chosen; refill leaves 0, and the restore below puts 2 back, now on the third English
    // item. A combo at -1 is restored to -1, which keeps EightZeroZeroFour's fallback to the
    // reported mode.
    const int suspension = ui->colorComboBox->currentIndex();
    const int response = ui->colorComboBox_2->currentIndex();

    // Counted from 0, the lamp index the state-report decoder lights for each button bit.
    for (int i = 0; i < buttonLampList.size(); ++i) {
        // Each caption is the lamp's index in buttonLampList. A lamp missing from the UI shifts
        // every later caption down by one, matching the bit the state decoder now lights it for.
        buttonLampList[i]->setText(QString::number(i));
        buttonLampList[i]->setAlignment(Qt::AlignCenter);
    }

    // Set on every call, index 0 included, from UTF-8 literals without tr(), so no translator
    // changes the ranges or the volt unit.
    for (const LabelText& entry : kFixedTexts)
        (ui->*entry.label)->setText(QString::fromUtf8(entry.text));
    ui->label_13->setText(kContactAddress);

    // Only the two language indexes change the translatable texts; any other index keeps whatever
    // texts the window already had.
    if (index == kChineseIndex || index == kEnglishIndex) {
        const bool chinese = index == kChineseIndex;
        // tr() looks the chosen source text up in any installed translator and returns the source
        // text itself when none has it.
        for (const LanguageText& entry : kLabelTexts)
            (ui->*entry.label)->setText(tr(chinese ? entry.chinese : entry.english));
        for (const ButtonText& entry : kButtonTexts)
            (ui->*entry.button)->setText(tr(chinese ? entry.chinese : entry.english));
        // The Chinese caption bypasses tr(), while the English one goes through it.
        ui->lb_software->setText(chinese ? QStringLiteral("软件版本号") : tr("Software"));

        // Item order is the index order of report 0x04.
        if (chinese) {
            // Which combo is refilled first does not matter while filterSendEnabled is off. Within
            // each list, item n is the value n sent in report 0x04 and read back from the modes
            // reply.
            refill(ui->colorComboBox_2, {tr("稳定"), tr("狂野")});
            refill(ui->colorComboBox, {tr("偏软"), tr("适中"), tr("偏硬")});
        } else {
            refill(ui->colorComboBox, {tr("Soft"), tr("Normal"), tr("Hard")});
            refill(ui->colorComboBox_2, {tr("Stable"), tr("Wild")});
        }
    }

    // Written on every call, as given, even for indexes that set no language; it is stored under
    // Language/LanguageS in the file at profilePath.
    iniFile->WriteIniFile(profilePath, "Language", "LanguageS", QString::number(index));

    ui->colorComboBox->setCurrentIndex(suspension);
    ui->colorComboBox_2->setCurrentIndex(response);
    // Turned back on only after both indexes are restored, so the restore itself sends nothing.
    filterSendEnabled = true;
}
