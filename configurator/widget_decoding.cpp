// Reply and state decoding: what the wheel base sends, turned into what the window shows.

#include "widget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QSlider>
#include <QTimer>

#include <array>

#include "gaugearc.h"
#include "gaugesimple.h"
#include "hid/wheelprotocol.h"
#include "roundcircle.h"
#include "ui_widget.h"

namespace {

const QString kButtonLampOn =
    QStringLiteral("color: rgb(255, 255, 255);image: url(://LedBlueThree.png);");
const QString kButtonLampOff =
    QStringLiteral("color: rgb(255, 255, 255);image: url(://LEDGrayG.png);");
const QString kStatusLampNormal = QStringLiteral("image: url(://LedGreen.png);");
const QString kStatusLampFault = QStringLiteral("image: url(://LedRed.png);");
const QString kStatusLampOff = QStringLiteral("image: url(://LEDGrayG.png);");

// Firmware older than this cannot be configured by this program.
constexpr ushort kFirmwareGate = 5000;

// Capability-mask bits of the game-effect pairs, in the order of the mask-ordered lists:
// constant force, periodic force (any of four periodic effects), spring, damper, friction,
// inertia.
constexpr std::array<quint16, 6> kPairMaskBits = {0x0001, 0x01C2, 0x0004, 0x0008, 0x0010, 0x0020};
// The order the pairs are switched in: periodic force first.
constexpr std::array<int, 6> kPairEnableOrder = {1, 0, 2, 3, 4, 5};

// Input reports are 20 bytes when they come from the reader, but a decoder must not trust that.
quint8 byteAt(const QByteArray& report, int index) {
    return index < report.size() ? quint8(report.at(index)) : 0;
}

quint16 u16At(const QByteArray& report, int index) {
    return quint16(byteAt(report, index) | (byteAt(report, index + 1) << 8));
}

void showPair(QLineEdit* edit, QSlider* slider, int value) {
    edit->setText(QString::number(value));
    slider->setValue(value);
}

// Every lamp is brought to its sheet on every tick. Setting the text a lamp already carries
// changes nothing on screen, yet Qt repolishes on each setStyleSheet: it parses the sheet again,
// decodes the lamp picture again and recomputes palette and font. For 64 lamps every 50 ms that
// was about a fifth of a core, so an unchanged text is not set again.
void restyle(QLabel* lamp, const QString& sheet) {
    if (lamp->styleSheet() != sheet)
        lamp->setStyleSheet(sheet);
}

}  // namespace

int Widget::ReadReportBufferToSetGames() {
    QMutexLocker lock(&replyMutex);
    // Each start of the timer gives exactly one pass.
    replyTimer->stop();
    for (quint8 command : {proto::CmdSettings, proto::CmdGameEffects, proto::CmdModes,
                           proto::CmdFactoryReset, proto::CmdVersion}) {
        if (replyStore[command].isEmpty() || !replyPending[command])
            continue;
        replyPending[command] = false;
        const QByteArray reply = replyStore[command];
        switch (command) {
            case proto::CmdSettings:
                decodeSettingsReply(reply);
                break;
            case proto::CmdGameEffects:
                decodeGameEffectsReply(reply);
                break;
            case proto::CmdModes:
                decodeModesReply(reply);
                break;
            case proto::CmdFactoryReset:
                decodeFactoryResetReply(reply);
                break;
            case proto::CmdVersion:
                decodeVersionReply(reply);
                break;
            default:
                break;
        }
    }
    return 0;
}

void Widget::decodeSettingsReply(const QByteArray& reply) {
    const quint16 angle = u16At(reply, 2);
    ui->lineStreeingAngle->setText(QString::number(angle));
    ui->SliderStreeingAngle->setValue(angle);
    steeringAngle = angle;
    // The gauge refuses a range whose minimum is not below its maximum (angles 0 and 1).
    ui->gaugeArc->setRange(-(angle / 2), angle / 2);

    commandByte = byteAt(reply, 4);

    showPair(ui->lineGramFreeBack, ui->SliderGramFreeBack, qint8(byteAt(reply, 5)));
    showPair(ui->lineGramFreeBack_Flider, ui->SliderGramFreeBack_Flider, byteAt(reply, 6));
    showPair(ui->lineJump, ui->SliderJump, byteAt(reply, 7));
    showPair(ui->lineDamping, ui->SliderDamping, byteAt(reply, 8));
    showPair(ui->lineInertia, ui->SliderInertia, byteAt(reply, 9));
    showPair(ui->lineFriction, ui->SliderFriction, byteAt(reply, 10));
}

void Widget::decodeGameEffectsReply(const QByteArray& reply) {
    // The sliders follow their line edits through the parameter model.
    for (int i = 0; i < gameEditList.size(); ++i)
        gameEditList[i]->setText(QString::number(byteAt(reply, 2 + i)));
}

void Widget::decodeModesReply(const QByteArray& reply) {
    // The combos' change handlers would echo the modes back as report 0x04.
    filterSendEnabled = false;
    m_reportedHardness = u16At(reply, 2);
    m_reportedResponseMode = u16At(reply, 4);
    ui->colorComboBox->setCurrentIndex(m_reportedHardness);
    ui->colorComboBox_2->setCurrentIndex(m_reportedResponseMode);
    filterSendEnabled = true;
}

void Widget::decodeFactoryResetReply(const QByteArray& reply) {
    if (byteAt(reply, 2) != proto::kFactoryResetAck[0] ||
        byteAt(reply, 3) != proto::kFactoryResetAck[1])
        return;
    ui->Factory_wait->hide();
    // The base's settings after the reset.
    readRequest = proto::kReadRequest;
    ReadOrSaveValue();
}

void Widget::decodeVersionReply(const QByteArray& reply) {
    const quint16 version = u16At(reply, proto::kVersionFirmwareOffset);
    ui->label_16->setText(QString::number(version));
    emit ServoVersion(version);

    // The rest of the reply still shows after a refused firmware closed the link.
    const quint16 status = u16At(reply, proto::kVersionStatusOffset);
    for (int i = 0; i < statusLampList.size(); ++i) {
        if (i == status)
            statusLampList[i]->setStyleSheet(status == 0 ? kStatusLampNormal : kStatusLampFault);
        else
            statusLampList[i]->setStyleSheet(kStatusLampOff);
    }

    ui->label_33->setText(QString::number(u16At(reply, proto::kVersionVoltageOffset)));

    const quint16 mask = u16At(reply, proto::kVersionMaskOffset);
    for (int pair : kPairEnableOrder) {
        if (pair >= gameEditMaskList.size() || pair >= gameSliderMaskList.size())
            continue;
        const bool enabled = (mask & kPairMaskBits[size_t(pair)]) != 0;
        gameEditMaskList[pair]->setEnabled(enabled);
        gameSliderMaskList[pair]->setEnabled(enabled);
    }
}

int Widget::slot_VersionCheck(ushort data) {
    if (data < kFirmwareGate) {
        slot_CloseUSBthread();
        return 1;
    }
    return 0;
}

int Widget::ReadBufferToZreoOneReport() {
    if (lastStateReport.isEmpty())
        return 0;
    // Decoded from a copy: a report filed while the widgets update must not change under us.
    const QByteArray report = lastStateReport;

    for (int byte = 0; byte < proto::kStateButtonCount / 8; ++byte) {
        const quint8 bits = byteAt(report, proto::kStateButtonsOffset + byte);
        for (int bit = 7; bit >= 0; --bit) {
            const int lamp = 8 * byte + (7 - bit);
            if (lamp >= buttonLampList.size())
                continue;
            restyle(buttonLampList[lamp], (bits >> bit) & 1 ? kButtonLampOn : kButtonLampOff);
        }
    }

    const qint32 raw = u16At(report, proto::kStateWheelOffset);
    const qint32 halfAngle = steeringAngle / 2;
    ui->gaugeArc->setValue(
        int((raw - qint32(proto::kWheelCentre)) * halfAngle / qint32(proto::kWheelCentre)));

    const int at = proto::kStateAxesOffset;
    const std::array<int, proto::kStateAxisCount> axes = {
        byteAt(report, at) | (byteAt(report, at + 1) & 0x0F) << 8,
        byteAt(report, at + 1) >> 4 | byteAt(report, at + 2) << 4,
        byteAt(report, at + 3) | (byteAt(report, at + 4) & 0x0F) << 8,
        byteAt(report, at + 4) >> 4 | byteAt(report, at + 5) << 4,
        byteAt(report, at + 6) | (byteAt(report, at + 7) & 0x0F) << 8,
        byteAt(report, at + 7) >> 4 | byteAt(report, at + 8) << 4,
    };
    const std::array<GaugeSimple*, proto::kStateAxisCount> gauges = {
        ui->progressBar,   ui->progressBar_2, ui->progressBar_3,
        ui->progressBar_4, ui->progressBar_5, ui->progressBar_6};
    for (size_t i = 0; i < gauges.size(); ++i)
        gauges[i]->setValue(axes[i]);
    return 0;
}
