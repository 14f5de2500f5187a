// The update check: version query, hand-over to the worker, the check on the worker thread,
// listing and image downloads, and their messages.

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include "firmwareupdate.h"
#include "ftpdownload.h"
#include "hid/wheelprotocol.h"
#include "mainwindow.h"
#include "modeltable.h"
#include "progressbarwait.h"
#include "serversettings.h"
#include "ui_mainwindow.h"
#include "updatecheck.h"

void MainWindow::on_AutoFlush() {
    Slot_SengReadCommand();
    ackTimer->start();
    onEditToolButton(false);
    waitDialog->show();
}

void MainWindow::on_TBFlush_clicked() {
    on_AutoFlush();
}

int MainWindow::Slot_SengReadCommand() {
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = char(proto::kCommandReportId);
    report[1] = char(proto::CmdReadOrSave);
    report[2] = char(proto::kReadRequest);
    report[3] = 0;
    return sendReport(report);
}

void MainWindow::Slot_ACK_TimeOut() {
    ackTimer->stop();
    if (replySeen) {
        onEditToolButton(true);
    } else {
        FlushFileTip(3);
        onEditToolButton(false);
    }
    waitDialog->close();
    replySeen = false;
}

void MainWindow::FlushFileTip(int NUm) {
    if (NUm == 0) {
        languageBox(QStringLiteral("更新成功"), QStringLiteral("Update is Successful"));
    } else if (NUm == 1) {
        languageBox(QStringLiteral("更新失败"), QStringLiteral("Update failed"));
    } else {
        languageBox(QStringLiteral("超时"), QStringLiteral("TimeOut"));
    }
}

void MainWindow::onShowVersion(QString OldVersion, QString NewVersion) {
    const bool zh = QLocale().language() == QLocale::Chinese;
    QString text;
    if (productId == 0x0522) {
        text = zh ? QStringLiteral("版本信息: 基座:%1 新固件:%2")
                  : QStringLiteral("Version: Base:%1 NewFirmware:%2");
    } else if (productId == 0x0524) {
        text = zh ? QStringLiteral("版本信息: 方向盘:%1 新固件:%2")
                  : QStringLiteral("Version: Wheel:%1 NewFirmware:%2");
    }
    ui->LB_Version->setText(text.isEmpty() ? QString() : text.arg(OldVersion, NewVersion));
}

int MainWindow::slot_VersionCheck() {
    if (productId != 0x0522) {
        return 1;
    }
    if (recordedFirmwareVersion() > 4999) {
        return 0;
    }
    QColor color(255, 0, 0);
    SetRoundCircleColor(false, color);
    return -1;
}

void MainWindow::Slot_CheckFile() {
    UpdateCheck(ServerSettings(), appDir).createFolders();
}

int MainWindow::ReadTxtFile(QString FilePath, QStringList& data) {
    return UpdateCheck::readTxtFile(FilePath, &data);
}

int MainWindow::ReadIniFile(QString FilePath, QString stGroupName, QString stName, QString& data) {
    if (QFile::exists(FilePath)) {
        QSettings ini(FilePath, QSettings::IniFormat);
        data =
            ini.value(QStringLiteral("/") + stGroupName + QStringLiteral("/") + stName).toString();
    }
    return 0;
}

void MainWindow::Slot_AutoFlushFile() {
    Slot_GetRobotVersion(false);
}

int MainWindow::Slot_CurlTest(QString FtpFilePath, QString LoadingLocalPath) {
    return ftpdownload::download(ServerSettings::load(appDir), FtpFilePath, LoadingLocalPath);
}

int MainWindow::Slot_LoadingMessageFile(QString ServerPath, QString SavePath,
                                        QStringList& FileData) {
    serverPath = ServerPath;
    return UpdateCheck(ServerSettings::load(appDir), appDir)
        .loadListing(ServerPath, SavePath, &FileData);
}

void MainWindow::Slot_LoadSourceFile(QString FtpPathName, QString SavePCname) {
    Slot_LoadSourceFile(FtpPathName, SavePCname, QStringLiteral("bin"));
}

void MainWindow::Slot_LoadSourceFile(QString FtpPathName, QString SavePCname, QString suffix) {
    Q_UNUSED(SavePCname);  // the listing is saved under its server path, as the check fetched it
    const UpdateCheck::Result result =
        UpdateCheck(ServerSettings::load(appDir), appDir).loadImage(FtpPathName, suffix);
    const bool downloaded = result.outcome == UpdateCheck::Outcome::ImageDownloaded;
    {
        // When the listing or the image did not arrive, or the file is no image, Start finds
        // nothing to upload.
        QMutexLocker lock(&handoverMutex);
        imagePath = downloaded ? result.imagePath : QString();
    }
    // 5 for an image to upload; 4 when the listing did not arrive again; 6 when a newer firmware
    // exists but cannot be had.
    worker->Slot_EmitMessageSignals(result.message);
    if (downloaded) {
        onGuiThread([this] { ui->toolButton_2->setEnabled(true); });
    }
}

int MainWindow::Slot_GetRobotVersion(bool power) {
    QMutexLocker check(&versionMutex);
    QByteArray reply;
    quint16 version = 0;
    {
        QMutexLocker lock(&handoverMutex);
        reply = versionReply;
        version = firmwareVersion;
    }
    const auto closeWaitDialog = [this] { onGuiThread([this] { waitDialog->close(); }); };
    const auto setToolButtons = [this](bool enabled) {
        onGuiThread([this, enabled] { onEditToolButton(enabled); });
    };

    if (reply.isEmpty() || checkBusy) {
        closeWaitDialog();
        return -1;
    }
    // The reply stays stored after a refusal, so later replies are dropped until a restart.
    if (UpdateCheck::refusedByGate(productId, version)) {
        onGuiThread([this] {
            QColor color(255, 0, 0);
            SetRoundCircleColor(false, color);
        });
        closeWaitDialog();
        return -1;
    }

    checkBusy = true;
    const QString deviceVersion = QString::number(version);
    {
        QMutexLocker lock(&handoverMutex);
        versionText = deviceVersion;
    }

    // After messages 1 and 4 the check stays busy and the reply stays stored: no further check
    // runs until the program is restarted, as the messages ask.
    ModelFolder model;
    if (!modeltable::modelForVersion(version, &model)) {
        worker->Slot_EmitMessageSignals(1);
        closeWaitDialog();
        setToolButtons(false);
        return -1;
    }
    QStringList lines;
    if (Slot_LoadingMessageFile(model.listingPath, model.listingPath, lines) == -1) {
        worker->Slot_EmitMessageSignals(4);
        closeWaitDialog();
        setToolButtons(false);
        return -1;
    }

    const QString newest = lines.first();
    if (UpdateCheck::isNewer(version, newest)) {
        Slot_LoadSourceFile(model.listingPath, model.listingPath, QStringLiteral("bin"));
        // Check stays usable for another try; Start only with an image to upload.
        setToolButtons(true);
        bool noImage = false;
        {
            QMutexLocker lock(&handoverMutex);
            noImage = imagePath.isEmpty();
        }
        if (noImage) {
            onGuiThread([this] { ui->toolButton_2->setEnabled(false); });
        }
    } else if (power) {
        worker->Slot_EmitMessageSignals(3);
        setToolButtons(false);
    }
    onGuiThread([this, deviceVersion, newest] { onShowVersion(deviceVersion, newest); });

    checkBusy = false;
    closeWaitDialog();
    {
        QMutexLocker lock(&handoverMutex);
        versionReply.clear();
    }
    return 0;
}
