#pragma once

#include <QLocale>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class MainWindow;

// The removable-drive update's thread: it waits for a request (an update path, the root folder
// of a drive) and then runs the window's Slot_LoadKplFileOfNetWork for it on its own thread.
// Nothing in the program constructs it.
//
// The object lives on the thread that created it; run() polls every 10 ms. The update path and
// the request are handed over under one lock (path first, then the request); Stop() may be
// called from any thread and ends the loop after the update under way.
class KPLUpdate final : public QThread {
    Q_OBJECT
public:
    KPLUpdate(MainWindow* window, QObject* parent);
    // Stops the loop and waits for it.
    ~KPLUpdate() override;

    // Deletes, in the folder `folder`, every file whose suffix is exactly "ers" (case-sensitive;
    // DATA.ERS and notes.users stay). Folders and other files stay. Names are built inside the
    // folder whether or not it ends with "/". Any thread.
    static void removeErsFiles(const QString& folder);

signals:
    // Declared; nothing emits it.
    void KPL_Update_step(int step);

public slots:
    // true: an update of the update path is wanted.
    void Slot_SetStatus(bool status);
    void Slot_SetUpdatePath(QString Path);
    void Stop();
    // The result box in the language of the system locale at construction: "更新成功" /
    // "Update is Successful" for true, "更新失败" / "Update failed" for false. Nothing calls it.
    void Slot_FlushInformationTip(bool num);
    // removeErsFiles(Path).
    void Slot_FindAllErsFile(QString Path);
    // QFile::copy of Path to Path_new; the result is not reported. Nothing calls it.
    void Slot_CopyFile(QString Path_new, QString Path);

protected:
    void run() override;

private:
    MainWindow* m_window;
    QMutex m_lock;  // guards m_request and m_updatePath
    bool m_request = false;
    std::atomic<bool> m_running{true};
    QString m_updatePath;
    QLocale m_locale;
};
