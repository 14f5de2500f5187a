#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#include "hid/hid.h"

class MainWindow;

// The updater's reader: reads 20-byte input reports from the device's read handle and posts
// each one to its window as a USBEvent. Waits without using the processor while reading is
// disabled, no handle is set, or a read is pending. StopOrStart(false) wakes it at once and the
// thread ends; it never touches a widget. A reader is used once: after a stop it is released.
class USBThread final : public QThread {
    Q_OBJECT
public:
    static constexpr int ReportLength = 20;

    // A null hReadHandle leaves the reader without a handle and reading disabled.
    USBThread(MainWindow* w, hid::HandlePtr hReadHandle, bool MyDevFound, QObject* parent);
    // Stops the thread and waits for it (the wait ends at once: a stop wakes the reader).
    ~USBThread() override;

    // Readers whose run() loop is going now, over the whole process (tests count them).
    static int runningReaders();

public slots:
    // true: keep running; false: end the thread (wakes a waiting or reading reader). Any thread.
    void StopOrStart(bool blstius);
    // Stored and read by nothing.
    void SetFlushFile(bool flush);
    // Takes the read handle and the enable flag; a null handle changes nothing; w is not used.
    void Slot_init(MainWindow* w, hid::HandlePtr hReadHandle, bool MyDevFound);

signals:
    // Declared, never emitted.
    void ReportDataBuffer(QByteArray ReportByteArray);

protected:
    void run() override;

private:
    void wake();

    QObject* receiver = nullptr;
    QMutex m_mutex;
    QWaitCondition m_changed;
    hid::HandlePtr m_handle;  // guarded by m_mutex
    std::atomic<bool> readEnabled{false};
    std::atomic<bool> running{true};
    std::atomic<bool> flushFile{false};
};
