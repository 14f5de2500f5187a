/*
 * Drives one HTTP or HTTPS download through a QNetworkAccessManager into a QFile. downloadFile
 * checks the URL, picks and confirms the local file and opens it, and startRequest issues the GET
 * and wires the reply and a progress dialog. httpReadyRead appends each arrival to the file.
 * httpFinished closes the file and then keeps it, removes it on failure, or restarts through
 * startRequest for an accepted redirect. A request runs exactly while m_reply is non-null, and
 * m_file is released when it ends.
 */
#include "httpwindow.h"

#include <QCoreApplication>
#include <QAuthenticator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "progressdialog.h"

namespace {

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A name that stays in the folder: not empty, no separators, not "." or "..".
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

HttpWindow::HttpWindow(QObject* parent)
    : QObject(parent),
      m_localFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/file/Http")) {
    connect(&m_accessManager, &QNetworkAccessManager::authenticationRequired, this,
            &HttpWindow::slotAuthenticationRequired);
#ifndef QT_NO_SSL
    connect(&m_accessManager, &QNetworkAccessManager::sslErrors, this, &HttpWindow::sslErrors);
#endif
}

// The reply is disconnected before abort, so the finished signal abort emits does not reach
// httpFinished during destruction; the file is reset, which closes it, before it is removed.
HttpWindow::~HttpWindow() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_file) {
        const QString name = m_file->fileName();
        m_file.reset();
        QFile::remove(name);
    }
}

void HttpWindow::enableDownloadButton() {}

void HttpWindow::slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator) {
    Q_UNUSED(reply);
    Q_UNUSED(authenticator);
}

// A path ending in "/" leaves an empty last element, so the fallback file name is then empty.
void HttpWindow::Slot_EditNetWorkPath(QString LoadPath) {
    m_networkPath = LoadPath;
    m_localFileName = LoadPath.split(QLatin1Char('/')).last();
}

void HttpWindow::Slot_EditLocalFileName(QString DirPath) {
    m_localFolder = DirPath;
}

QString HttpWindow::slot_GetLocalDirPath() {
    return m_localFolder;
}

QString HttpWindow::slot_GetLocalFileName() {
    return m_localFileName;
}

QString HttpWindow::slot_GetNetWorkPath() {
    return m_networkPath;
}

void HttpWindow::downloadFile() {
    // A call during a running request is ignored, so m_file and m_reply are never replaced while
    // in use.
    if (m_reply) {
        return;
    }
    const QString urlSpec = m_networkPath.trimmed();
    if (urlSpec.isEmpty()) {
        return;
    }
    // fromUserInput also accepts text without a scheme, such as "example.com/a.bin", and supplies
    // one; isHttp then checks the scheme.
    const QUrl newUrl = QUrl::fromUserInput(urlSpec);
    if (!newUrl.isValid() || !isHttp(newUrl)) {
        const QString why =
            newUrl.isValid() ? tr("only HTTP and HTTPS URLs are fetched") : newUrl.errorString();
        QMessageBox::information(nullptr, tr("Error"), tr("Invalid URL: %1: %2").arg(urlSpec, why));
        return;
    }

    // The URL's decoded file name is used when it is plain; otherwise the stored local file name
    // is tried, trimmed unless trimming leaves nothing.
    QString fileName = newUrl.fileName(QUrl::FullyDecoded);
    if (!isPlainFileName(fileName)) {
        fileName = m_localFileName.trimmed();
        if (fileName.isEmpty()) {
            fileName = m_localFileName;
        }
    }
    if (!isPlainFileName(fileName)) {
        QMessageBox::information(nullptr, tr("Error"),
                                 tr("Invalid URL: %1: %2").arg(urlSpec, tr("no file name")));
        return;
    }
    // The folder is created when it is missing. The name gets the folder prefix only when the
    // cleaned folder is then a directory; otherwise the name stays relative to the current
    // directory.
    if (!QFileInfo(m_localFolder).exists()) {
        QDir().mkpath(m_localFolder);
    }
    const QString folder = QDir::cleanPath(m_localFolder.trimmed());
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        fileName.prepend(folder + QLatin1Char('/'));
    }
    // An existing file is replaced only after the user agrees, with No as the default button; it
    // is removed before the new open.
    if (QFile::exists(fileName)) {
        if (QMessageBox::question(nullptr, tr("Overwrite Existing File"),
                                  tr("There already exists a file called %1 in the current "
                                     "directory. Overwrite?")
                                      .arg(fileName),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) == QMessageBox::No) {
            return;
        }
        QFile::remove(fileName);
    }

    m_file = openFileForWrite(fileName);
    if (!m_file) {
        return;
    }
    startRequest(newUrl);
}

std::unique_ptr<QFile> HttpWindow::openFileForWrite(const QString& fileName) {
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        QMessageBox::information(nullptr, tr("Error"),
                                 tr("Unable to save the file %1: %2.")
                                     .arg(QDir::toNativeSeparators(fileName), file->errorString()));
        return nullptr;
    }
    return file;
}

void HttpWindow::startRequest(const QUrl& requestedUrl) {
    m_url = requestedUrl;
    m_aborted = false;

    // The reply's parent is the access manager; dropReply releases it with deleteLater.
    m_reply = m_accessManager.get(QNetworkRequest(m_url));
    connect(m_reply, &QNetworkReply::finished, this, &HttpWindow::httpFinished);
    connect(m_reply, &QIODevice::readyRead, this, &HttpWindow::httpReadyRead);

    // The dialog has no parent, so the reply's destroyed signal deletes it. If the user closes it
    // first, WA_DeleteOnClose deletes it, and the destroyed connection goes with it because the
    // lambda's context object is gone.
    auto* progressDialog = new ProgressDialog(m_url, nullptr);
    progressDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(progressDialog, &QProgressDialog::canceled, this, &HttpWindow::cancelDownload);
    connect(m_reply, &QNetworkReply::downloadProgress, progressDialog,
            &ProgressDialog::networkReplyProgress);
    connect(m_reply, &QNetworkReply::finished, progressDialog, &QWidget::hide);
    // Nobody can close a hidden dialog: it goes with its reply, also when the window goes.
    connect(m_reply, &QObject::destroyed, progressDialog,
            [progressDialog] { delete progressDialog; });
    progressDialog->show();
}

// m_aborted marks the end as a cancellation, so httpFinished removes the file whatever error the
// reply reports.
void HttpWindow::cancelDownload() {
    m_aborted = true;
    if (m_reply) {
        m_reply->abort();
    }
}

void HttpWindow::httpReadyRead() {
    // Data arriving once the file has been released at the end of a request is not written.
    if (m_file && m_reply) {
        m_file->write(m_reply->readAll());
    }
}

// The reply is released with deleteLater, not delete, because dropReply runs inside the reply's
// own finished signal.
void HttpWindow::dropReply() {
    m_reply->deleteLater();
    m_reply = nullptr;
}

// Ignores a finished signal that arrives after m_reply was cleared.
void HttpWindow::httpFinished() {
    if (!m_reply) {
        return;
    }
    QString fileName;
    if (m_file) {
        fileName = m_file->fileName();
        // The name is kept before the file is released, for removal or for reopening below.
        m_file->close();
        m_file.reset();
    }

    // A cancelled or failed transfer leaves a partial file, which must not pass for the data.
    if (m_aborted || m_reply->error() != QNetworkReply::NoError) {
        if (!fileName.isEmpty()) {
            QFile::remove(fileName);
        }
        dropReply();
        return;
    }

    // The redirect target is read before dropReply clears m_reply; a null attribute means a normal
    // end, and the file is kept.
    const QVariant redirectionTarget =
        m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    dropReply();
    if (redirectionTarget.isNull()) {
        return;
    }
    // The file holds the redirect's own body so far.
    if (!fileName.isEmpty()) {
        QFile::remove(fileName);
    }
    const QUrl redirectedUrl = m_url.resolved(redirectionTarget.toUrl());
    if (!isHttp(redirectedUrl)) {
        qDebug() << "redirect refused: not an HTTP or HTTPS URL";
        return;
    }
    if (QMessageBox::question(nullptr, tr("Redirect"),
                              tr("Redirect to %1 ?").arg(redirectedUrl.toString()),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        return;
    }
    // The same local name is reopened for the redirected request; a refused or declined redirect
    // leaves no file, since the file was removed above.
    m_file = openFileForWrite(fileName);
    if (!m_file) {
        return;
    }
    startRequest(redirectedUrl);
}

// The errors are only shown and nothing calls ignoreSslErrors, so the reply then finishes with an
// error and httpFinished removes the partial file.
void HttpWindow::sslErrors(QNetworkReply* reply, QList<QSslError> errors) {
    Q_UNUSED(reply);
    QString errorString;
    for (const QSslError& error : errors) {
        if (!errorString.isEmpty()) {
            errorString += QLatin1Char('\n');
        }
        errorString += error.errorString();
    }
    // The peer is not what it claims to be: the request is never continued.
    QMessageBox::warning(nullptr, tr("SSL Errors"),
                         tr("One or more SSL errors has occurred:\n%1").arg(errorString),
                         QMessageBox::Abort);
}
