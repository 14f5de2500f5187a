#pragma once

#include <QThread>

#include <atomic>

class MainWindow;

// The updater's worker thread. Every 10 ms it looks for a version reply that the window handed
// over (Slot_SetStatus(true)) and then runs the window's update check on its own thread, so the
// downloads never block the window. The object itself lives on the GUI thread: its message
// slot runs there, and Get_MessageBoxType emitted from the worker thread is queued to it.
class FirmwareUpdate final : public QThread {
    Q_OBJECT
public:
    // language: the window's language (QLocale::Chinese picks the Chinese texts).
    FirmwareUpdate(MainWindow* window, QObject* parent, int language);
    // Stops the loop and waits for it; the wait lasts at most as long as a check in progress.
    ~FirmwareUpdate() override;

    // The message's text in the worker's language; empty for numbers other than 0..6.
    static QString messageText(int type, bool chinese);

public slots:
    // true: a version reply is waiting for a check. Any thread.
    void Slot_SetStatus(bool status);
    // Ends the loop after the current check. Any thread.
    void Stop();
    // Ends the loop; returns false. Nothing calls it.
    bool Slot_GetStatus();
    // Raises message `type` from any thread; it is shown on the GUI thread.
    void Slot_EmitMessageSignals(int type);
    // GUI thread: shows message 0..6 and waits for its button (other numbers show nothing),
    // then emits MessageBox_Complete(type). Returns type.
    int Slot_GetMessageBox(int type);
    // "更新成功" / "Update is Successful" for true, "更新失败" / "Update failed" for false.
    // Nothing calls it.
    void Slot_FlushInformationTip(bool num);

signals:
    void Get_MessageBoxType(int num);
    void MessageBox_Complete(int num);

protected:
    void run() override;

private:
    MainWindow* window;
    std::atomic<bool> requestPending{false};
    std::atomic<bool> running{true};
    int language;
};
