#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace {

// True when the file took every byte.
bool writeWhole(QFileDevice& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size() && file.flush();
}

// Every key of the settings with its value.
QVariantMap contents(const QSettings& settings) {
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

}  // namespace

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

int IniFile::WriteIniKeys(const QString& FilePath, const QList<Key>& keys) {
    QFile profile(FilePath);
    if (!QFileInfo(FilePath).isFile() || !profile.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray previous = profile.readAll();
    profile.close();

    // The keys go into a copy first: Qt 5's QSettings reports a write that a full disk cut short
    // as a success, and keeps values it could not write in its cache of the file, to be written
    // by a later access. So QSettings never writes the profile itself; the profile is replaced
    // only by a copy that was read back whole.
    QTemporaryFile copy(FilePath + ".XXXXXX");
    if (!copy.open() || !writeWhole(copy, previous))
        return -1;
    copy.close();
    QVariantMap intended;
    {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        for (const Key& key : keys)
            settings.setValue("/" + key.group + "/" + key.name, key.data);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return -1;
        intended = contents(settings);
    }
    // Under a name QSettings has not seen, it reads the copy from the disk, not from its cache.
    if (!copy.rename(copy.fileName() + ".read"))
        return -1;
    QSettings readBack(copy.fileName(), QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError || contents(readBack) != intended)
        return -1;
    QFile readCopy(copy.fileName());
    if (!readCopy.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray written = readCopy.readAll();
    readCopy.close();

    QSaveFile save(FilePath);
    // Every byte is checked before the old file is replaced: commit() alone misses a short write.
    if (!save.open(QIODevice::WriteOnly) || !writeWhole(save, written))
        return -1;
    return save.commit() ? 0 : -1;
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
