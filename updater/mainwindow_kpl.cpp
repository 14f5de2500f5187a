// The removable-drive update: a drive's "KPL.txt" and its ".ers" data file kept up to date with
// the update server's "KPL" folder. Nothing in the program starts it.

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "firmwareupdate.h"
#include "kplupdate.h"
#include "mainwindow.h"
#include "progressbarwait.h"
#include "ui_mainwindow.h"

namespace {

const QString kServerVersionFile = QStringLiteral("/KPL/KPL.txt");
const QString kLocalVersionFile = QStringLiteral("KPL/KPL.txt");
const QString kDataSuffix = QStringLiteral("ers");

// A file in the drive's root folder, whether or not the root ends with "/".
QString onDrive(const QString& root, const QString& name) {
    return root.endsWith(QLatin1Char('/')) ? root + name : root + QLatin1Char('/') + name;
}

// The first line as a decimal number; not a number, or no line at all, counts as 0.
int firstNumber(const QStringList& lines) {
    return lines.isEmpty() ? 0 : lines.first().toInt(nullptr, 10);
}

}  // namespace

void MainWindow::setKplUpdate(KPLUpdate* updater) {
    kplUpdate = updater;
}

void MainWindow::recordDrivePath(const QString& root) {
    drivePath = root;
}

void MainWindow::NextionOfData() {}

void MainWindow::on_Btn_KPL_Update_clicked() {
    if (drivePath.isEmpty()) {
        return;
    }
    ui->Btn_KPL_Update->setEnabled(false);
    waitDialog->show();
    emit KPL_DiskNumber(drivePath);
}

void MainWindow::Slot_InitKPLUpdate(QString path) {
    if (kplUpdate) {
        kplUpdate->Slot_SetUpdatePath(path);
        kplUpdate->Slot_SetStatus(true);
    }
}

void MainWindow::Slot_LoadKplFileOfNetWork(QString LocalPath) {
    if (LocalPath.isEmpty()) {
        return;
    }
    // The busy dialog that the button showed goes at the end of every update; Check is enabled
    // only by an update that got as far as the download.
    const auto finish = [this](bool enableCheck = false) {
        onGuiThread([this, enableCheck] {
            if (enableCheck) {
                ui->TBFlush->setEnabled(true);
            }
            waitDialog->close();
        });
    };

    // The listing is accepted only when its first line is a decimal version, so the version
    // that names the data file below is digits only.
    QStringList serverLines;
    if (Slot_LoadingMessageFile(kServerVersionFile, kLocalVersionFile, serverLines) == -1) {
        worker->Slot_EmitMessageSignals(4);
        finish();
        return;
    }
    QStringList driveLines;
    if (ReadTxtFile(onDrive(LocalPath, QStringLiteral("KPL.txt")), driveLines) == -1) {
        finish();
        return;
    }
    if (firstNumber(serverLines) <= firstNumber(driveLines)) {
        finish();
        return;
    }

    const QString version = serverLines.first();
    const QString downloaded =
        Slot_LoadErsSourceFile(kServerVersionFile, kLocalVersionFile, kDataSuffix);
    // The version file is fetched again for the download: a server that changed in between
    // would give a data file that does not match the version written to the drive.
    if (downloaded == QLatin1String("-1") || downloaded.isEmpty() ||
        QFileInfo(downloaded).fileName() != version + QLatin1Char('.') + kDataSuffix) {
        finish();
        return;
    }

    KPLUpdate::removeErsFiles(LocalPath);
    if (QFile::copy(downloaded, onDrive(LocalPath, version + QLatin1Char('.') + kDataSuffix))) {
        QString data = version;
        WriteTxtFile(onDrive(LocalPath, QStringLiteral("KPL.txt")), data);
    } else {
        qDebug() << "copying the data file to the drive failed";
    }
    finish(true);
}

QString MainWindow::Slot_LoadErsSourceFile(QString FtpPathName, QString SavePCname) {
    return Slot_LoadErsSourceFile(FtpPathName, SavePCname, kDataSuffix);
}

QString MainWindow::Slot_LoadErsSourceFile(QString FtpPathName, QString SavePCname,
                                           QString suffix) {
    QStringList lines;
    if (Slot_LoadingMessageFile(FtpPathName, SavePCname, lines) == -1) {
        worker->Slot_EmitMessageSignals(4);
        return QStringLiteral("-1");
    }
    const QString base = appDir + QStringLiteral("/file/");
    const QString path =
        QStringLiteral("/%1/%2.%3").arg(QStringLiteral("KPL"), lines.first(), suffix);
    if (Slot_CurlTest(path, base) == 0) {
        return base + path.mid(1);
    }
    return QString();
}

int MainWindow::WriteTxtFile(QString FilePath, QString& data) {
    QFile file(FilePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.close();
    }
    if (file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        stream << data;
        stream.flush();
        file.close();
    }
    return 0;
}
