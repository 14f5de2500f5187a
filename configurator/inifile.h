#pragma once

#include <QString>
#include <QWidget>

// Reads and writes one key of an INI profile at a time. Every call opens and closes the file;
// nothing is kept between calls. All operations return 0; a missing file is not reported.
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
};
