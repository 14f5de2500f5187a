/*
 * Runs one blocking reader thread for a device handle and posts each input report to the window as
 * an event. The handle and the enable flag sit under m_mutex and m_changed. Slot_init and
 * StopOrStart change them from other threads. wake() both signals the condition and interrupts a
 * pending read, so the reader does not stay blocked after a stop.
 */
#include "usbthread.h"

#include <QCoreApplication>

#include "mainwindow.h"
#include "hid/usbevent.h"

namespace {
// Counts across every reader: incremented as run() starts and decremented as it leaves.
std::atomic<int> g_runningReaders{0};
}  // namespace


USBThread::USBThread(MainWindow* w, hid::HandlePtr hReadHandle, bool MyDevFound, QObject* parent)
    : QThread(parent), receiver(w) {
    if (hReadHandle) {
        m_handle = std::move(hReadHandle);
        readEnabled = MyDevFound;
    }
}

USBThread::~USBThread() {
    // Stopping first matters: wait() alone would block on a reader parked on its condition or in a
    // read without a time limit.
    StopOrStart(false);
    wait();
}

int USBThread::runningReaders() {
    return g_runningReaders.load();
}

void USBThread::StopOrStart(bool blstius) {
    running = blstius;
    wake();
}

void USBThread::SetFlushFile(bool flush) {
    flushFile = flush;
}

void USBThread::Slot_init(MainWindow* w, hid::HandlePtr hReadHandle, bool MyDevFound) {
    Q_UNUSED(w);
    if (!hReadHandle) {
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_handle = std::move(hReadHandle);
        readEnabled = MyDevFound;
    }
    m_changed.wakeAll();
}

void USBThread::wake() {
    hid::HandlePtr handle;
    {
        QMutexLocker lock(&m_mutex);
        // The handle is copied under the lock but interrupted outside it, so the mutex is never
        // held while calling into the device layer.
        handle = m_handle;
    }
    m_changed.wakeAll();
    if (handle) {
        handle->interrupt();
    }
}

void USBThread::run() {
    ++g_runningReaders;
    while (running) {
        hid::HandlePtr handle;
        {
            QMutexLocker lock(&m_mutex);
            while (running && (!readEnabled || !m_handle)) {
                m_changed.wait(&m_mutex);
            }
            if (!running) {
                break;
            }
            // The read uses this copy, so Slot_init can replace m_handle without waiting for the
            // read to finish.
            handle = m_handle;
        }

        QByteArray report;
        const hid::ReadStatus status = handle->read(&report, ReportLength, -1);
        // A stop during the read discards whatever the read returned.
        if (!running) {
            break;
        }
        switch (status) {
            case hid::ReadStatus::Data:
                // Short reads are zero-filled; the event owns its copy.
                report = report.left(ReportLength);
                // For example, an 8-byte read gets 12 zero bytes appended, giving 20.
                report.append(QByteArray(ReportLength - report.size(), '\0'));
                if (receiver) {
                    QCoreApplication::postEvent(receiver, new USBEvent(report));
                }
                break;
            case hid::ReadStatus::Timeout:
            case hid::ReadStatus::Interrupted:
                break;
            case hid::ReadStatus::Gone:
            case hid::ReadStatus::Error: {
                // The handle was closed or the device went away: pause so that a dead handle
                // does not become a busy loop. A stop still wakes us at once.
                QMutexLocker lock(&m_mutex);
                if (running) {
                    m_changed.wait(&m_mutex, 100);
                }
                break;
            }
        }
    }
    --g_runningReaders;
}
