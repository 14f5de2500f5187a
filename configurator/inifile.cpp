#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

IniFile::IniFile(QWidget* parent) : QWidget(parent) {}

IniFile::~IniFile() = default;

int IniFile::ReadIniFile(QString FilePath, QString stGroupName, QString stName, QString& data) {
    if (!QFileInfo::exists(FilePath))
        return 0;
    QSettings settings(FilePath, QSettings::IniFormat);
    data = settings.value("/" + stGroupName + "/" + stName, QVariant()).toString();
    return 0;
}

int IniFile::WriteIniFile(QString FilePath, QString stGroupName, QString stName, QString data) {
    if (!QFileInfo::exists(FilePath))
        return 0;
    QSettings settings(FilePath, QSettings::IniFormat);
    settings.setValue("/" + stGroupName + "/" + stName, data);
    return 0;
}

int IniFile::JudgmentFile(QString stDirPath, QString stFileName) {
    QDir dir;
    if (!dir.exists(stDirPath))
        dir.mkdir(stDirPath);
    if (stFileName != QLatin1String("Null")) {
        const QString path = stDirPath + "/" + stFileName;
        if (!QFileInfo::exists(path))
            QFile::copy(":/data.ini", path);
    }
    return 0;
}

int IniFile::JudgmentFile(QString stDirPath) {
    return JudgmentFile(stDirPath, "Null");
}
