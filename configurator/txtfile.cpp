/*
 * Line-based text file helpers on a widget: each slot opens, uses and closes its file, reporting
 * through int codes and, for reads, a caller-supplied list.
 */
#include "txtfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

TxtFile::TxtFile(QWidget* parent) : QWidget(parent) {}

TxtFile::~TxtFile() = default;

int TxtFile::ReadFile(QString FilePath, QStringList& data) {
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QTextStream stream(&file);
    while (!stream.atEnd())
        data.append(stream.readLine());
    file.close();
    return 0;
}

int TxtFile::WriteFile(QString FilePath, QStringList data) {
    if (!QFileInfo::exists(FilePath))
        return 0;
    QFile file(FilePath);
    // Opening write-only empties the file; the lines are then appended, so an existing file is
    // cleared even when the append open fails.
    if (file.open(QIODevice::WriteOnly))
        file.close();
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream stream(&file);
        for (const QString& line : data)
            stream << line << '\n';
        stream.flush();
        file.close();
    }
    return 0;
}

int TxtFile::JudgmentFile(QString stDirPath, QString stFileName) {
    QDir dir;
    if (!dir.exists(stDirPath))
        dir.mkdir(stDirPath);
    if (stFileName != QLatin1String("Null")) {
        QFile file(stDirPath + "/" + stFileName);
        // Opening ReadWrite creates the empty file; the existence check keeps an existing file's
        // content.
        if (!file.exists() && file.open(QIODevice::ReadWrite))
            file.close();
    }
    return 0;
}

int TxtFile::JudgmentFile(QString stDirPath) {
    return JudgmentFile(stDirPath, "Null");
}
