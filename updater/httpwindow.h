#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <memory>

class QAuthenticator;
class QFile;
class QNetworkReply;

// Downloads one HTTP or HTTPS URL into a local file, with a progress dialog and confirmation
// boxes for overwriting, redirects and TLS errors. The updater's window constructs one and
// nothing starts a download. One request at a time; GUI thread only.
//
// The local file name is the URL's file name, or else the local file name setting, placed in the
// local folder setting. A download that fails, is cancelled or whose redirect is declined leaves
// no file behind. Redirects are followed only to HTTP or HTTPS URLs, after the user agrees; TLS
// errors always end the request (the box tells which). Credentials are never supplied. Each
// request shows a parentless progress dialog that hides when the request ends and is deleted
// with the request's reply.
class HttpWindow final : public QObject {
    Q_OBJECT
public:
    // Settings at start: no network path, no local file name, the local folder
    // <application folder>/file/Http.
    explicit HttpWindow(QObject* parent);
    // A request still running is aborted and its partial file removed.
    ~HttpWindow() override;

    // True while a request runs.
    bool isDownloading() const { return m_reply != nullptr; }

public slots:
    // Fetches the network path (see the class comment); ignored while a request runs.
    void downloadFile();
    // Aborts the running request.
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    // Does nothing.
    void enableDownloadButton();
    // Does nothing: a server that asks for credentials gets none.
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    // Shows the errors in a warning box ("SSL Errors"); the request then fails.
    void sslErrors(QNetworkReply* reply, QList<QSslError> errors);
    // Network path = LoadPath; local file name = its last "/"-separated element.
    void Slot_EditNetWorkPath(QString LoadPath);
    // Local folder = DirPath.
    void Slot_EditLocalFileName(QString DirPath);
    QString slot_GetLocalDirPath();
    QString slot_GetLocalFileName();
    QString slot_GetNetWorkPath();

private:
    std::unique_ptr<QFile> openFileForWrite(const QString& fileName);
    void startRequest(const QUrl& requestedUrl);
    void dropReply();

    QUrl m_url;
    QNetworkAccessManager m_accessManager;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QFile> m_file;
    bool m_aborted = false;
    QString m_networkPath;
    QString m_localFileName;
    QString m_localFolder;
};
