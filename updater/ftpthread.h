#pragma once

#include <QString>
#include <QThread>

#include <atomic>

#include "serversettings.h"

class MainWindow;

// Fetches one file from the update server with the raw FtpClient on a thread of its own, again
// and again until told to stop. Nothing in the program constructs it.
//
// The names and the server settings are set from the owning thread before start(); the running
// flag may be cleared from any thread and ends the loop once the fetch under way is over (each
// fetch ends within the client's time-outs).
class FtpThread final : public QThread {
public:
    // The server settings start as those of the application folder's updater.ini (and the
    // environment); SetServerSettings replaces them.
    explicit FtpThread(QObject* parent);
    ~FtpThread() override;

    void SetRunning(bool running);
    // Stored; read by nothing.
    void SetLoadingStatus(bool loading);
    void SetFileNames(QString serverFile, QString localFolder);
    void SetServerSettings(const ServerSettings& settings);

    // One complete fetch: log in, SIZE of serverFile, and when it is above 0 download it into
    // localFolder. Nothing when either text is empty (no socket is opened). True when the file
    // arrived complete.
    bool FetchFile(QString serverFile, QString localFolder);

protected:
    // While running: FetchFile with the stored names, with no pause between fetches.
    void run() override;

private:
    std::atomic<bool> m_running{true};
    bool m_loading = false;
    MainWindow* m_window = nullptr;  // the parent as a window; not used
    QString m_serverFile;
    QString m_localFolder;
    ServerSettings m_settings;
};
