// The first page's parameter model: the slider and line-edit pairs, when their values reach
// the base, and the command reports that carry them.

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "gaugearc.h"
#include "helptext.h"
#include "hid/wheelprotocol.h"
#include "roundcircle.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// Used during the flash after Return: a 3px red border. kNormalSheet is the same sheet with a 1px
// grey border, and the flash restores it.
const QString kFlashSheet = QStringLiteral(
    "QLineEdit{border:3px rgb(255,0,0); background-color: rgba(124,124,124, 0%);padding:1px "
    "2px;border-style: solid;font-size:15px;color:#9f9e9e;}QLineEdit:enabled {color: "
    "rgb(124,124,124);}QLineEdit:enabled:hover,QLineEdit:enabled:focus{border-color: "
    "rgb(255,0,0);color: rgb(124,124,124);}QLineEdit:!enabled {color: rgb(124,124,124);}");
const QString kNormalSheet = QStringLiteral(
    "QLineEdit{border:1px rgb(124,124,124); background-color: rgba(124,124,124, 0%);padding:1px "
    "2px;border-style:solid;font-size:15px;color:#9f9e9e;}QLineEdit:enabled {color: "
    "rgb(124,124,124);}QLineEdit:enabled:hover,QLineEdit:enabled:focus{border-color: "
    "rgb(124,124,124);color: rgb(124,124,124);}QLineEdit:!enabled {color: rgb(124,124,124);}");

// A line edit's value: base-10, anything that is not a number counts as 0.
int editValue(const QLineEdit* edit) {
    // Callers keep only the low byte, so 300 is sent as 44 and -30 as 0xE2.
    return edit->text().toInt(nullptr, 10);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Command reports

QByteArray Widget::commandReport(quint8 command) const {
    // Never shorter than the command bytes, so building a report is safe whatever the device
    // said; SendDataToUsb refuses a device whose feature report cannot hold it.
    QByteArray report(qMax(hidCaps.FeatureReportByteLength, proto::kCommandBytes), '\0');
    // Byte 0 is the report ID and byte 1 the command. Payloads start at byte 2, and any byte not
    // written stays 0.
    report[0] = char(proto::kCommandReportId);
    report[1] = char(command);
    return report;
}

int Widget::sendCommandReport(QByteArray& report) {
    return SendDataToUsb(reinterpret_cast<UCHAR*>(report.data()));
}

int Widget::SetSendMachineryData() {
    // Disarmed means the values came from typing or from the base's reply. A slider move,
    // onEditLineEdit, the centre button and Slot_SengDataFromkeyPressEvent arm it.
    if (!machinerySendArmed)
        return -1;
    // The angle goes out little-endian: 900 is sent as 0x84 then 0x03, the two bytes
    // decodeSettingsReply reads back with u16At.
    const int angle = editValue(ui->lineStreeingAngle);
    machinerySendTimer->stop();
    QByteArray report = commandReport(proto::CmdSettings);
    report[2] = char(angle & 0xFF);
    report[3] = char((angle >> 8) & 0xFF);
    report[4] = char(commandByte);
    // The signed total force keeps its two's-complement low byte: -30 becomes 0xE2, which
    // decodeSettingsReply turns back into -30 through qint8.
    report[5] = char(editValue(ui->lineGramFreeBack) & 0xFF);
    report[6] = char(editValue(ui->lineGramFreeBack_Flider) & 0xFF);
    report[7] = char(editValue(ui->lineJump) & 0xFF);
    report[8] = char(editValue(ui->lineDamping) & 0xFF);
    report[9] = char(editValue(ui->lineInertia) & 0xFF);
    report[10] = char(editValue(ui->lineFriction) & 0xFF);
    sendCommandReport(report);
    // One-shot: a centre command, or the value read from the base, goes out once, and later sends
    // carry 0 until something sets it again.
    commandByte = 0;
    return 0;
}

int Widget::SetSendGamesData() {
    if (!gamesSendArmed)
        return -1;
    gamesSendTimer->stop();
    QByteArray report = commandReport(proto::CmdGameEffects);
    // Bytes 2..7 follow gameEditList's order, the same order decodeGameEffectsReply writes back,
    // not the order of gameEditMaskList.
    for (int i = 0; i < gameEditList.size(); ++i)
        report[2 + i] = char(editValue(gameEditList[i]) & 0xFF);
    sendCommandReport(report);
    return 0;
}

int Widget::ReadOrSaveValue() {
    QByteArray report = commandReport(proto::CmdReadOrSave);
    report[2] = char(readRequest);
    report[3] = char(saveRequest);
    // Both requests are one-shot: they are cleared before sending, so the next call sends zeros
    // unless a caller sets them again.
    readRequest = 0;
    saveRequest = 0;
    sendCommandReport(report);
    return 0;
}

int Widget::EightZeroZeroFour() {
    // It is off while decodeModesReply or SetWidgetLanguage change the combos, so those changes
    // are not echoed back.
    if (!filterSendEnabled)
        return -1;
    // A combo that the base's reply left without an item sends back what the base reported, so
    // a change of the other mode does not overwrite the base's own with 0xFF.
    const auto modeIndex = [](const QComboBox* combo, quint16 reported) {
        const int index = combo->currentIndex();
        return char((index >= 0 ? index : reported) & 0xFF);
    };
    QByteArray report = commandReport(proto::CmdModes);
    // Each mode is a 16-bit little-endian field whose high byte stays 0, so index 2 goes out as 02
    // 00 at bytes 2-3, as u16At in decodeModesReply reads it.
    report[2] = modeIndex(ui->colorComboBox, m_reportedHardness);
    report[4] = modeIndex(ui->colorComboBox_2, m_reportedResponseMode);
    sendCommandReport(report);
    return 0;
}

int Widget::EightZeroOneZero() {
    return 0;
}
int Widget::SendRSAxisData() {
    return 0;
}
int Widget::SendYAxisData() {
    return 0;
}
int Widget::SendZAxisData() {
    return 0;
}
int Widget::SendRXAxisData() {
    return 0;
}
int Widget::SendRYAxisData() {
    return 0;
}
int Widget::SendRZAxisData() {
    return 0;
}

void Widget::on_tbt_original_state_clicked() {
    QByteArray report = commandReport(proto::CmdFactoryReset);
    report[2] = char(proto::kFactoryResetConfirm[0]);
    report[3] = char(proto::kFactoryResetConfirm[1]);
    // decodeFactoryResetReply hides this panel again once the base's acknowledgement arrives.
    if (sendCommandReport(report) == 1)
        ui->Factory_wait->show();
}

void Widget::on_toolButton_3_clicked() {
    // Arming first lets SetSendMachineryData send at once, with the current edit values and the
    // centre command, which it then clears.
    commandByte = proto::kCentreCommand;
    machinerySendArmed = true;
    SetSendMachineryData();
}

void Widget::on_tbt_readdata_clicked() {
    readRequest = proto::kReadRequest;
    ReadOrSaveValue();
}

void Widget::on_ForceFeedback_clicked() {
    SetSendMachineryData();
}

// ---------------------------------------------------------------------------------------------
// Parameter model

void Widget::ListOfSliderAndLine() {
    // The two machinery lists pair by index, slider i with edit i, for the handlers connected in
    // ProgressToLinedata. Their order is not the settings report's byte order;
    // SetSendMachineryData builds the report from the named edits.
    machinerySliderList = {ui->SliderStreeingAngle,
                           ui->SliderGramFreeBack,
                           ui->SliderJump,
                           ui->SliderDamping,
                           ui->SliderInertia,
                           ui->SliderFriction,
                           ui->SliderGramFreeBack_Flider};
    machineryEditList = {ui->lineStreeingAngle,
                         ui->lineGramFreeBack,
                         ui->lineJump,
                         ui->lineDamping,
                         ui->lineInertia,
                         ui->lineFriction,
                         ui->lineGramFreeBack_Flider};
    // Mask order, matching kPairMaskBits in the decoder index for index.
    gameEditMaskList = {ui->lineGamesconstant, ui->lineGamesSinOne,   ui->lineGamesJump,
                        ui->lineGamesDamping,  ui->lineGamesFriction, ui->lineGamesInertia};
    gameSliderMaskList = {ui->SliderGamesconstant, ui->SliderGamesSinOne,   ui->SliderGamesJump,
                          ui->SliderGamesDamping,  ui->SliderGamesFriction, ui->SliderGamesInertia};
    // Report order, bytes 2..7 of the game-effects report; SetSomeWidgetPower indexes this order,
    // not the mask order.
    gameEditList = {ui->lineGamesJump,     ui->lineGamesDamping,  ui->lineGamesInertia,
                    ui->lineGamesFriction, ui->lineGamesconstant, ui->lineGamesSinOne};
    gameSliderList = {ui->SliderGamesJump,     ui->SliderGamesDamping,  ui->SliderGamesInertia,
                      ui->SliderGamesFriction, ui->SliderGamesconstant, ui->SliderGamesSinOne};

    // The 64 lamps in caption order: led_1 .. led_8, then led_57 .. led_112.
    buttonLampList.clear();
    // findChild returns null for lamps the UI lacks, and these are dropped, so each later lamp
    // moves down one index and answers the button bit of its new index.
    for (int n = 1; n <= 8; ++n)
        buttonLampList.append(findChild<QLabel*>(QString("led_%1").arg(n)));
    for (int n = 57; n <= 112; ++n)
        buttonLampList.append(findChild<QLabel*>(QString("led_%1").arg(n)));
    buttonLampList.removeAll(nullptr);
    // This starting sheet matches neither sheet the state decoder uses, so the first state report
    // restyles every lamp.
    for (QLabel* lamp : buttonLampList)
        lamp->setStyleSheet("font-size : 12px ;border-image: url(:/LEDGrayG.png);");

    statusLampList = {ui->imagePilot1, ui->imagePilot2, ui->imagePilot3,
                      ui->imagePilot4, ui->imagePilot5, ui->imagePilot6,
                      ui->imagePilot7, ui->imagePilot8, ui->imagePilot9};
}

// Must run after ListOfSliderAndLine; with empty lists no pair is connected.
void Widget::ProgressToLinedata() {
    for (int i = 0; i < machinerySliderList.size(); ++i) {
        connect(machinerySliderList[i], &QSlider::valueChanged, this,
                [this, i](int value) { onMachinerySlider(i, value); });
        connect(machineryEditList[i], &QLineEdit::textChanged, this,
                [this, i](const QString& text) { onMachineryEdit(i, text); });
        connect(machineryEditList[i], &QLineEdit::returnPressed, this, &Widget::Slot_SetLabelStyle);
    }
    for (int i = 0; i < gameEditList.size(); ++i) {
        connect(gameSliderList[i], &QSlider::valueChanged, this,
                [this, i](int value) { onGameSlider(i, value); });
        connect(gameEditList[i], &QLineEdit::textChanged, this,
                [this, i](const QString& text) { onGameEdit(i, text); });
        connect(gameEditList[i], &QLineEdit::returnPressed, this, &Widget::Slot_SetLabelStyle);
    }
    // Both mode combos send the whole modes report, so a change of one also sends the other's
    // current index.
    connect(ui->colorComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget::EightZeroZeroFour);
    connect(ui->colorComboBox_2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget::EightZeroZeroFour);
    // Index changes made in code, such as from Get_LacaelLanuage, apply the language through this
    // connection.
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget::SetWidgetLanguage);
    // Keeps the gauge range and steeringAngle in step with the slider, whether it moved by hand or
    // through decodeSettingsReply.
    connect(ui->SliderStreeingAngle, &QSlider::valueChanged, this, &Widget::SetGaugeArcRanges);
    for (QToolButton* close : {ui->toolButton_2, ui->toolButton_12, ui->toolButton_14})
        connect(close, &QToolButton::released, this, &Widget::Slot_CloseApplication);
    for (QToolButton* minimise : {ui->toolButton_11, ui->toolButton_13, ui->toolButton})
        connect(minimise, &QToolButton::released, this, &QWidget::showMinimized);
}

// The handlers run inside the emitting call, so each fires its partner at once; the armed flag
// written last wins: a moved slider arms its group, a typed or decoded value disarms it.
void Widget::onMachinerySlider(int index, int value) {
    // Order of events: setText fires onMachineryEdit, which sets the slider to the same value and
    // disarms. Back here the timer restarts and armed is set last, so a slider move ends armed.
    machineryEditList[index]->setText(QString::number(value));
    machinerySendTimer->start();
    machinerySendArmed = true;
}

void Widget::onMachineryEdit(int index, const QString& text) {
    // Text that is not a number gives 0. Disarming after the nested slider handler has run makes
    // typed text end disarmed.
    machinerySliderList[index]->setValue(text.toInt(nullptr, 10));
    machinerySendArmed = false;
}

void Widget::onGameSlider(int index, int value) {
    gameEditList[index]->setText(QString::number(value));
    gamesSendTimer->start();
    gamesSendArmed = true;
}

void Widget::onGameEdit(int index, const QString& text) {
    gameSliderList[index]->setValue(text.toInt(nullptr, 10));
    gamesSendArmed = false;
}

void Widget::Slot_SetLabelStyle() {
    auto* edit = qobject_cast<QLineEdit*>(sender());
    // A held Return repeats while the flash processes events; a flash per repeat would nest
    // one in another without end until the stack overflows. The repeat's key still travels on
    // to the window.
    if (!edit || flashingEdits.contains(edit))
        return;
    flashingEdits.append(edit);
    edit->setStyleSheet(kFlashSheet);
    // The window stays live meanwhile. Waiting for events, with a timer to wake us at the end,
    // instead of polling keeps the flash from spinning a core.
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // WaitForMoreEvents blocks until something arrives; the single-shot timer makes sure of a wake
    // near the deadline. Example: at 150 ms with no timer running, it starts for 50 ms, and qMax
    // keeps the interval at least 1 ms.
    while (clock.elapsed() <= 199) {
        if (!wake.isActive())
            wake.start(int(qMax<qint64>(1, 200 - clock.elapsed())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    edit->setStyleSheet(kNormalSheet);
    // Removed only after the sheet is restored, so the guard ignores a Return pressed during the
    // flash.
    flashingEdits.removeOne(edit);
}

void Widget::Slot_SengDataFromkeyPressEvent() {
    if (ui->stackedWidget->currentIndex() != 0)
        return;
    // A group is sent only if it is disarmed, meaning its last change was typed or decoded. Arming
    // first is needed because the sender refuses while disarmed. The flag stays set, so a second
    // press sends nothing until the next edit.
    if (!machinerySendArmed) {
        machinerySendArmed = true;
        SetSendMachineryData();
    }
    if (!gamesSendArmed) {
        gamesSendArmed = true;
        SetSendGamesData();
    }
}

void Widget::SetGaugeArcRanges(int Range) {
    // The gauge value is kept across the range change and set again. Example: 900 gives -450..450,
    // and 901 gives the same by integer division.
    const double value = ui->gaugeArc->getValue();
    steeringAngle = quint16(Range);
    ui->gaugeArc->setRange(-(Range / 2), Range / 2);
    ui->gaugeArc->setValue(value);
}

void Widget::SetGaugeArcRange(int nnumber) {
    ui->gaugeArc->setValue(nnumber);
}

void Widget::SetSomeWidgetPower(bool blPower, int nnumber) {
    // nnumber is in gameEditList's report order, not the mask order the version reply uses to
    // enable pairs.
    if (nnumber < 0 || nnumber >= gameSliderList.size())
        return;
    gameSliderList[nnumber]->setEnabled(blPower);
    gameEditList[nnumber]->setEnabled(blPower);
}

void Widget::onEditLineEdit(int index, int value) {
    if (index < 0 || index >= machineryEditList.size())
        return;
    if (index == 0) {
        const double wheel = ui->gaugeArc->getValue();
        // Only for the angle: the wheel's current position, doubled, must fit in the new range.
        // Example: the wheel at 300 with 540 requested gives 600 > 540, so the box is shown, the
        // group is disarmed and nothing is written.
        if (2 * wheel > value) {
            machinerySendArmed = false;
            const bool chinese = locale().language() == QLocale::Chinese;
            QMessageBox::information(
                this, chinese ? QStringLiteral("信息") : "information",
                chinese ? QStringLiteral("角度超限:") : "OutOfAng:", QMessageBox::Ok);
            return;
        }
    }
    // The edit's handler moves the slider and disarms; setting armed after restarting the timer
    // leaves the group armed.
    machineryEditList[index]->setText(QString::number(value));
    machinerySendTimer->start();
    machinerySendArmed = true;
}

void Widget::SetImagePilot(int ncolor) {
    // Entry 4 is led_5 only when led_1..led_5 all exist. The next state report replaces this
    // sheet, since it matches neither of the decoder's lamp sheets.
    if (buttonLampList.size() < 5)
        return;
    buttonLampList[4]->setStyleSheet(
        ncolor == 1 ? "color: rgb(255, 255, 255);image: url(://LedRedThree.png);"
                    : "color: rgb(255, 255, 255);image: url(://LEDGrayG.png);");
}

// ---------------------------------------------------------------------------------------------
// Help

void Widget::Slot_Help(bool status) {
    Q_UNUSED(status);
    // Parented to the window, so Qt deletes it with the window; each call creates a new one and
    // connects all three help buttons to it.
    helpText = new HelpText(this);
    for (QToolButton* button : {ui->TB_Help_3, ui->TB_Help_2, ui->TB_Help_1})
        connect(button, &QToolButton::released, helpText, &HelpText::onOpenHelpTextWidget);
}
