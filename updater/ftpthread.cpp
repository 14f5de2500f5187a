/*
 * Runs repeated raw-FTP fetches on a worker thread. Each FetchFile builds a fresh FtpClient from
 * the stored settings, logs in, asks for the file's size and downloads only when the size is above
 * zero; the client's destructor closes its connections at the end of each fetch.
 */
#include "ftpthread.h"

#include <QCoreApplication>

#include "ftpclient.h"
#include "mainwindow.h"

FtpThread::FtpThread(QObject* parent)
    : QThread(parent),
      m_window(qobject_cast<MainWindow*>(parent)),
      m_settings(ServerSettings::load(QCoreApplication::applicationDirPath())) {}

// Clearing the flag before wait lets run leave its loop after the fetch under way, so the thread
// object is not destroyed while the thread still runs.
FtpThread::~FtpThread() {
    SetRunning(false);
    wait();
}

void FtpThread::SetRunning(bool running) {
    m_running = running;
}

void FtpThread::SetLoadingStatus(bool loading) {
    m_loading = loading;
}

void FtpThread::SetFileNames(QString serverFile, QString localFolder) {
    m_serverFile = serverFile;
    m_localFolder = localFolder;
}

void FtpThread::SetServerSettings(const ServerSettings& settings) {
    m_settings = settings;
}

bool FtpThread::FetchFile(QString serverFile, QString localFolder) {
    if (serverFile.isEmpty() || localFolder.isEmpty()) {
        return false;
    }
    FtpClient client;
    client.SetServerInfo(m_settings.host, m_settings.user, m_settings.password);
    client.SetServerPort(m_settings.port);
    // The settings hold seconds and the client takes milliseconds: 20 becomes 20000.
    client.SetTimeout(m_settings.timeoutSeconds * 1000);
    client.Login();
    const QByteArray name = serverFile.toUtf8();
    if (client.GetFileSize(name) > 0) {
        return client.DownloadFile(name, localFolder.toUtf8()) == 1;
    }
    return false;
}

void FtpThread::run() {
    while (m_running) {
        FetchFile(m_serverFile, m_localFolder);
    }
}
