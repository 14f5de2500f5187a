#include "usbthread.h"

#include <QCoreApplication>
#include <QDebug>

#include "hid/usbevent.h"
#include "widget.h"


USBThread::USBThread(Widget* w, hid::HandlePtr hReadHandle, bool MyDevFounds, QObject* parent)
    : QThread(parent), receiver(w) {
    Slot_init(w, std::move(hReadHandle), MyDevFounds);
}

USBThread::USBThread(QObject* parent) : QThread(parent) {}

USBThread::~USBThread() {
    StopOrStart(false);
    wait();
}

void USBThread::Slot_init(Widget* w, hid::HandlePtr hReadHandle, bool MyDevFounds) {
    Q_UNUSED(w);
    if (!hReadHandle)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_handle = std::move(hReadHandle);
        readEnabled = MyDevFounds;
    }
    m_changed.wakeAll();
    qDebug() << "this->widgetone       " << (receiver ? receiver->objectName() : QString());
}

void USBThread::StopOrStart(bool blstius) {
    readEnabled = blstius;
    if (!blstius) {
        m_stop = true;
        requestInterruption();
    }
    wake();
}

void USBThread::USBReadHandlessss(hid::HandlePtr USBReadHandles) {
    hid::HandlePtr old;
    {
        QMutexLocker lock(&m_mutex);
        old = std::exchange(m_handle, std::move(USBReadHandles));
    }
    // A read pending on the old handle must give way to the new one.
    if (old)
        old->interrupt();
    m_changed.wakeAll();
}

void USBThread::wake() {
    hid::HandlePtr handle;
    {
        QMutexLocker lock(&m_mutex);
        handle = m_handle;
    }
    m_changed.wakeAll();
    if (handle)
        handle->interrupt();
}

void USBThread::post(QByteArray report) {
    // Short reads are zero-filled; the event owns its copy.
    report = report.left(ReportLength);
    report.append(QByteArray(ReportLength - report.size(), '\0'));
    if (receiver)
        QCoreApplication::postEvent(receiver, new USBEvent(report));
}

bool USBThread::pause(int ms) {
    QMutexLocker lock(&m_mutex);
    if (!m_stop)
        m_changed.wait(&m_mutex, ms);
    return !m_stop;
}

void USBThread::run() {
    while (!m_stop && !isInterruptionRequested()) {
        hid::HandlePtr handle;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stop && (!readEnabled || !m_handle))
                m_changed.wait(&m_mutex);
            if (m_stop)
                break;
            handle = m_handle;
        }

        QByteArray report;
        hid::ReadStatus status = handle->read(&report, ReportLength, -1);
        if (m_stop)
            break;
        switch (status) {
            case hid::ReadStatus::Data: {
                post(report);
                // The base streams up to 1000 state reports a second, which the window only
                // looks at every 50 ms. Taking them in small batches (the driver queues them
                // meanwhile) spares a wake-up of both threads per report; every report is
                // still posted, in order, and a single report goes out at once.
                if (!pause(BatchPauseMs))
                    break;
                while (!m_stop) {
                    status = handle->read(&report, ReportLength, 0);
                    if (status != hid::ReadStatus::Data)
                        break;
                    post(report);
                }
                break;
            }
            case hid::ReadStatus::Timeout:
            case hid::ReadStatus::Interrupted:
                break;
            case hid::ReadStatus::Gone:
            case hid::ReadStatus::Error:
                // Device gone or handle closed: nothing to post; pause so a dead handle does
                // not turn the loop into a busy wait. A stop still wakes us at once.
                pause(100);
                break;
        }
    }
}
