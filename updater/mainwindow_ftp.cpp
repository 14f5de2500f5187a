// The window's use of the raw FTP client: one file fetched on the calling thread.

#include <QDebug>
#include <QFile>

#include "firmwareimage.h"
#include "firmwareupdate.h"
#include "ftpclient.h"
#include "ftpdownload.h"
#include "mainwindow.h"
#include "serversettings.h"
#include "ui_mainwindow.h"

QString MainWindow::SetFileFlushName() {
    return serverPath;
}

void MainWindow::Slot_SetFtpThreadLoadingStatus() {}

void MainWindow::LoadFile(QString FileName, QString FileNameLocalPath) {
    const ServerSettings settings = ServerSettings::load(appDir);
    FtpClient client;
    client.SetServerInfo(settings.host, settings.user, settings.password);
    client.SetServerPort(settings.port);
    client.SetTimeout(settings.timeoutSeconds * 1000);
    client.Login();

    const QByteArray name = FileName.toUtf8();
    if (client.GetFileSize(name) <= 0) {
        worker->Slot_EmitMessageSignals(6);
        return;
    }
    if (client.DownloadFile(name, FileNameLocalPath.toUtf8()) != 1) {
        worker->Slot_EmitMessageSignals(6);
        return;
    }
    if (!FileName.contains(QLatin1String("bin"))) {
        return;
    }
    // There is no checksum; at least never announce a file that the upload would refuse.
    const QString local = ftpdownload::localTarget(FileName, FileNameLocalPath + QLatin1Char('/'));
    if (!FirmwareImage::fromFile(local).isValid()) {
        qDebug() << "downloaded image refused: bad structure";
        QFile::remove(local);
        worker->Slot_EmitMessageSignals(6);
        return;
    }
    worker->Slot_EmitMessageSignals(5);
    onGuiThread([this] { ui->toolButton_2->setEnabled(true); });
}
