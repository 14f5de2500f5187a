/*
 * Runs a polling thread that hands update requests to the main window. Slot_SetStatus and
 * Slot_SetUpdatePath set a request flag and a path under m_lock. Every 10 ms, run takes and clears
 * the flag and passes the window the path it copied under the lock. The other slots show the
 * result box, remove a folder's ".ers" files and copy a file.
 */
#include "kplupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "mainwindow.h"

KPLUpdate::KPLUpdate(MainWindow* window, QObject* parent)
    : QThread(parent), m_window(window), m_locale(QLocale::system()) {}

KPLUpdate::~KPLUpdate() {
    Stop();
    wait();
}

void KPLUpdate::Slot_SetStatus(bool status) {
    QMutexLocker lock(&m_lock);
    m_request = status;
}

void KPLUpdate::Slot_SetUpdatePath(QString Path) {
    QMutexLocker lock(&m_lock);
    m_updatePath = Path;
}

void KPLUpdate::Stop() {
    m_running = false;
}

void KPLUpdate::run() {
    while (m_running) {
        // The pause comes first, so the continue taken when no request is pending still sleeps;
        // the window is called after the lock's scope ends, with the copied path.
        msleep(10);
        QString path;
        {
            QMutexLocker lock(&m_lock);
            if (!m_request) {
                continue;
            }
            m_request = false;
            path = m_updatePath;
        }
        if (m_window) {
            m_window->Slot_LoadKplFileOfNetWork(path);
        }
    }
}

void KPLUpdate::Slot_FlushInformationTip(bool num) {
    // A Chinese system locale gets the Chinese texts, any other locale the English ones.
    const bool chinese = m_locale.language() == QLocale::Chinese;
    if (num && chinese) {
        QMessageBox::information(nullptr, tr("提示"), tr("更新成功"), QMessageBox::Yes);
    } else if (chinese) {
        QMessageBox::warning(nullptr, tr("警告"), tr("更新失败"), QMessageBox::Yes);
    } else {
        QMessageBox::warning(nullptr, tr("Warning"),
                             num ? tr("Update is Successful") : tr("Update failed"),
                             QMessageBox::Yes);
    }
}

void KPLUpdate::removeErsFiles(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        return;
    }
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Only the data files: a suffix that merely contains "ers" (notes.users) is the user's.
        if (QFileInfo(name).suffix() == QLatin1String("ers")) {
            QFile::remove(dir.filePath(name));
        }
    }
}

void KPLUpdate::Slot_FindAllErsFile(QString Path) {
    removeErsFiles(Path);
}

void KPLUpdate::Slot_CopyFile(QString Path_new, QString Path) {
    // Copies Path to Path_new; QFile::copy does not overwrite an existing file at Path_new.
    QFile::copy(Path, Path_new);
}
