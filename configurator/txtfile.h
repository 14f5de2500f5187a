#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Reads and writes a plain text file as a list of lines, and makes folders and empty files.
// Every call opens and closes what it needs.
class TxtFile : public QWidget {
    Q_OBJECT
public:
    explicit TxtFile(QWidget* parent = nullptr);
    ~TxtFile() override;

public slots:
    // Appends every line (without its line ending) to data. 0, or -1 when the file cannot be
    // opened for reading (data then unchanged).
    int ReadFile(QString FilePath, QStringList& data);
    // Replaces the content of an existing file with the strings, one per line; 0. A missing
    // file is not created.
    int WriteFile(QString FilePath, QStringList data);
    // Makes the folder (one level); unless the name is "Null", creates an empty file of that
    // name in it when missing. 0.
    int JudgmentFile(QString stDirPath, QString stFileName);
    int JudgmentFile(QString stDirPath);
};
