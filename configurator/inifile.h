#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// Reads and writes one key of an INI profile at a time, or several keys in one write. Every call
// opens and closes the file; nothing is kept between calls. The one-key operations return 0; a
// missing file is not reported.
class IniFile : public QWidget {
    Q_OBJECT
public:
    explicit IniFile(QWidget* parent = nullptr);
    ~IniFile() override;

public slots:
    // data = the value of "/group/name" as a string ("" when the key is missing);
    // left unchanged when the file does not exist.
    int ReadIniFile(QString FilePath, QString stGroupName, QString stName, QString& data);
    // Sets the key when the file exists; never creates the file.
    int WriteIniFile(QString FilePath, QString stGroupName, QString stName, QString data);
    // Makes the folder (one level); unless the name is "Null", copies ":/data.ini" there under
    // that name when no such file exists.
    int JudgmentFile(QString stDirPath, QString stFileName);
    int JudgmentFile(QString stDirPath);

public:
    struct Key {
        QString group;
        QString name;
        QString data;
    };
    // Sets every key of an existing file in one replacement of the file: 0 written; -1 when no
    // file exists (none is created) or the file could not be written whole, and then it keeps
    // its previous content. Uses a scratch copy beside the file while it writes.
    int WriteIniKeys(const QString& FilePath, const QList<Key>& keys);
};
