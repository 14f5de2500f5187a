#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#include "hid/hid.h"

class Widget;

// Reads 20-byte input reports from the device's read handle and posts each one to the window
// as a USBEvent. Waits without using the processor while reading is disabled or no handle is
// set, and while a read is pending. Stopping (StopOrStart(false)) wakes it at once; the thread
// then ends. The window owns one reader at a time and waits for it before replacing it.
class USBThread final : public QThread {
    Q_OBJECT
public:
    USBThread(Widget* w, hid::HandlePtr hReadHandle, bool MyDevFounds, QObject* parent);
    explicit USBThread(QObject* parent);
    ~USBThread() override;

    static constexpr int ReportLength = 20;
    // After a report, the reader lets the driver queue further reports this long before it
    // takes them all; far below the driver's queue (64 reports at 1000 per second).
    static constexpr int BatchPauseMs = 16;

public slots:
    // Takes the read handle and the enable flag; a null handle changes nothing.
    void Slot_init(Widget* w, hid::HandlePtr hReadHandle, bool MyDevFounds);
    // true allows reading; false also requests the end of the thread. Any thread.
    void StopOrStart(bool blstius);
    // Replaces the read handle.
    void USBReadHandlessss(hid::HandlePtr USBReadHandles);

signals:
    void ReportDataBuffer(QByteArray ReportByteArray);

protected:
    void run() override;

private:
    void wake();
    void post(QByteArray report);
    // Waits up to ms or until stopped; false when stopped.
    bool pause(int ms);

    QObject* receiver = nullptr;
    QMutex m_mutex;
    QWaitCondition m_changed;
    hid::HandlePtr m_handle;  // guarded by m_mutex
    std::atomic<bool> readEnabled{false};
    std::atomic<bool> m_stop{false};
};
