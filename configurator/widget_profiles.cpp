// Profiles: INI files in the ini folder beside the program that hold the first page's values.
// Loading goes through the sliders and combos, so the parameter model sends what changed.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSlider>

#include "hid/wheelprotocol.h"
#include "inifile.h"
#include "switchbutton.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const QString kSoftward = QStringLiteral("Softward");
const QString kVer = QStringLiteral("Ver");
// The mark of a profile written by this program.
const QString kOwnMark = QStringLiteral("0");
const QString kThisProgram = QStringLiteral("Zarvo Manager");
const QString kOtherProgram = QStringLiteral("Pelmora");

bool chineseLocale() {
    return QLocale().language() == QLocale::Chinese;
}

QString boxTitle() {
    return chineseLocale() ? QStringLiteral("信息") : QStringLiteral("information");
}

// A profile that was not written is said in the window; the user's settings would otherwise be
// lost without a word.
void warnNotSaved(QWidget* parent, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (chineseLocale())
        QMessageBox::warning(parent, QStringLiteral("信息"),
                             QStringLiteral("配置文件%1未保存").arg(name), QMessageBox::Ok);
    else
        QMessageBox::warning(parent, QStringLiteral("Warning"),
                             QStringLiteral("The profile %1 was not saved.").arg(name),
                             QMessageBox::Ok);
}

// Profile values are base-10 integers; a missing key, an empty value or other text counts as 0.
int profileNumber(const QString& text) {
    return text.toInt(nullptr, 10);
}

// A mode outside the combo's items would leave it without a current item, and report 0x04 would
// then carry 0xFF to the base; such a value is not applied.
void applyMode(QComboBox* combo, int index) {
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

}  // namespace

QString Widget::profileFolder() const {
    return programFolder() + "/ini";
}

QString Widget::readProfileValue(const QString& path, const QString& group,
                                 const QString& key) const {
    QString value;
    iniFile->ReadIniFile(path, group, key, value);
    return value;
}

void Widget::Slot_ReadFileCombined() {
    Slit_InitcbReadFile();
    connect(ui->CB_ReadFile, QOverload<int>::of(&QComboBox::activated), this,
            &Widget::Slot_CB_ReadFile);
}

void Widget::Slit_InitcbReadFile() {
    profileListRefilling = true;
    const QStringList entries =
        QDir(profileFolder())
            .entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDir::Name | QDir::IgnoreCase);
    ui->CB_ReadFile->clear();
    ui->CB_ReadFile->addItems(entries);
    profileListRefilling = false;
}

void Widget::Slot_CB_ReadFile(int index) {
    if (profileListRefilling)
        return;
    if (InitSliderValue() == -1) {
        ui->CB_ReadFile->setCurrentIndex(lastProfileIndex);
        return;
    }
    EightZeroZeroFour();
    lastProfileIndex = static_cast<decltype(lastProfileIndex)>(index);
}

int Widget::InitSliderValue() {
    const QString chosen = ui->CB_ReadFile->currentText();
    if (chosen.isEmpty())
        return -1;
    if (!QDir(profileFolder()).exists())
        QDir().mkpath(profileFolder());

    const QString path = profileFolder() + "/" + chosen.trimmed();
    // Folders are listed too (their names may end in .ini), but only a file is a profile.
    if (!QFileInfo(path).isFile()) {
        QMessageBox::information(
            this, boxTitle(),
            chineseLocale() ? QStringLiteral("文件不存在") : QStringLiteral("File Not Exists"),
            QMessageBox::Ok);
        return -1;
    }

    const QString mark = readProfileValue(path, kSoftward, kVer);
    if (mark.isEmpty()) {
        // A file of an earlier version: offer to mark it; it loads when chosen again.
        const QString text =
            chineseLocale()
                ? QStringLiteral("此版本软件无法设别该文件,是否转换为%1专属文件").arg(kThisProgram)
                : QStringLiteral(
                      "This version of the software cannot set the file!\nWhether to "
                      "convert to %1 proprietary file.")
                      .arg(kThisProgram);
        if (QMessageBox::information(this, boxTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes)
            iniFile->WriteIniFile(path, kSoftward, kVer, kOwnMark);
        return -1;
    }
    bool isNumber = false;
    const int owner = mark.toInt(&isNumber, 10);
    if (isNumber && owner != 0) {
        const QString text = chineseLocale() ? QStringLiteral("%1文件").arg(kOtherProgram)
                                             : QStringLiteral("%1 File!\n").arg(kOtherProgram);
        QMessageBox::information(this, boxTitle(), text, QMessageBox::Yes);
        return -1;
    }

    profilePath = path;
    const auto value = [this, &path](const char* group, const char* key) {
        return profileNumber(readProfileValue(path, group, key));
    };
    applyMode(ui->colorComboBox_2, value("Softward", "type"));
    ui->SliderGramFreeBack->setValue(value("MachineSetUp", "ForceFeedback"));
    ui->SliderJump->setValue(value("MachineSetUp", "ExternalElastic"));
    ui->SliderDamping->setValue(value("MachineSetUp", "OuterDamping"));
    ui->SliderInertia->setValue(value("MachineSetUp", "ExternalMoment"));
    ui->SliderFriction->setValue(value("MachineSetUp", "ExternalFriction"));
    ui->SliderGramFreeBack_Flider->setValue(value("GameEffect", "GameFlider"));
    ui->SliderGamesJump->setValue(value("GameEffect", "GameElastic"));
    ui->SliderGamesDamping->setValue(value("GameEffect", "GameDamping"));
    ui->SliderGamesInertia->setValue(value("GameEffect", "GameMoment"));
    ui->SliderGamesFriction->setValue(value("GameEffect", "GameFriction"));
    ui->SliderGamesconstant->setValue(value("GameIsForce", "GameConstant"));
    ui->SliderGamesSinOne->setValue(value("GameIsForce", "GameSinOne"));
    ui->SliderStreeingAngle->setValue(value("StreeingAngle", "SliderStreeingAngle"));
    applyMode(ui->colorComboBox, value("Softward", "speed"));
    return 0;
}

int Widget::SaveAsPower(bool Type) {
    QString target = profilePath;
    bool copiedDefault = false;
    if (Type) {
        QFileDialog dialog(this, tr("Save File"), profileFolder(), tr("*.ini"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // As the Windows save dialog does with its filter: "race" is saved as "race.ini", so it
        // shows up in the profile list.
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        const QStringList chosen =
            dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
        // A cancelled dialog keeps the current profile, so later saves still reach it.
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return -1;
        target = chosen.first();
        if (target == QLatin1String(".ini"))
            return -1;
        if (!QFileInfo::exists(target)) {
            if (!QFile::copy(profileFolder() + "/data.ini", target)) {
                warnNotSaved(this, target);
                return -1;
            }
            copiedDefault = true;
        }
    }

    const QList<IniFile::Key> keys = {
        {"MachineSetUp", "ForceFeedback", ui->lineGramFreeBack->text()},
        {"MachineSetUp", "ExternalElastic", ui->lineJump->text()},
        {"MachineSetUp", "OuterDamping", ui->lineDamping->text()},
        {"MachineSetUp", "ExternalMoment", ui->lineInertia->text()},
        {"MachineSetUp", "ExternalFriction", ui->lineFriction->text()},
        {"GameEffect", "GameFlider", ui->lineGramFreeBack_Flider->text()},
        {"GameEffect", "GameElastic", ui->lineGamesJump->text()},
        {"GameEffect", "GameDamping", ui->lineGamesDamping->text()},
        {"GameEffect", "GameMoment", ui->lineGamesInertia->text()},
        {"GameEffect", "GameFriction", ui->lineGamesFriction->text()},
        {"GameIsForce", "GameConstant", ui->lineGamesconstant->text()},
        {"GameIsForce", "GameSinOne", ui->lineGamesSinOne->text()},
        {"StreeingAngle", "SliderStreeingAngle", ui->lineStreeingAngle->text()},
        {"Softward", "speed", QString::number(ui->colorComboBox->currentIndex())},
        {"Softward", "type", QString::number(ui->colorComboBox_2->currentIndex())},
        {"Softward", "Ver", kOwnMark},
        {"Softward", "Help", ui->SwitchHelp->getChecked() ? "1" : "0"},
    };
    // All keys in one write, so a failed save leaves the previous file whole. A file removed
    // since it was loaded is not made again.
    if (iniFile->WriteIniKeys(target, keys) == -1) {
        // The copy of the default profile is not what the user asked to save.
        if (copiedDefault)
            QFile::remove(target);
        warnNotSaved(this, target);
        return -1;
    }
    // Only a written file becomes the current profile, so a failed save-as leaves later saves
    // with the last good one.
    profilePath = target;
    return 0;
}

int Widget::SaveAsPower() {
    return SaveAsPower(true);
}

void Widget::on_tbt_savedata_clicked() {
    SaveAsPower(false);
    saveRequest = proto::kSaveRequest;
    ReadOrSaveValue();
}

void Widget::on_toolButton_5_clicked() {
    SaveAsPower(true);
    Slit_InitcbReadFile();
}

int Widget::slot_GameModelServoOrSteper(QString Dir, QString fileName) {
    const QString folder = programFolder() + "/" + Dir;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    profilePath = folder + "/" + fileName;
    if (!QFileInfo::exists(profilePath)) {
        QMessageBox::information(this, QStringLiteral("information"),
                                 QStringLiteral("File Not Exists"), QMessageBox::Ok);
        return -1;
    }
    return 0;
}
