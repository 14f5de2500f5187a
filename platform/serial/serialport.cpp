/*
 * Wraps a QSerialPort owned through a unique_ptr and uses only its blocking waits, so callers need
 * no event loop. open closes any earlier port, configure then sets the line, and write,
 * waitForData and read move the bytes. Errors that a pseudo-terminal raises for modem-line calls
 * are cleared by passOver, so they do not surface as failures of later waits.
 */
#include "serialport.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace serial {

namespace {

// Modem-line and pinout calls fail on a pseudo-terminal ("Inappropriate ioctl for device");
// they change nothing that the line needs, so the error is passed over.
void passOver(QSerialPort& port) {
    // Only these two kinds are cleared; any other error stays set for waitForData or errorText.
    if (port.error() == QSerialPort::UnsupportedOperationError ||
        port.error() == QSerialPort::UnknownError) {
        port.clearError();
    }
}

}  // namespace

SerialPort::SerialPort() : m_port(std::make_unique<QSerialPort>()) {}

SerialPort::~SerialPort() = default;

QStringList SerialPort::availablePortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names << info.systemLocation();
    }
    // Sorted so the list comes out in the same order each time.
    names.sort();
    return names;
}

bool SerialPort::open(const QString& name) {
    // Closing first also clears any error left by the previous port.
    close();
    if (name.isEmpty()) {
        return false;
    }
    m_port->setPortName(name);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The error is cleared so the next open or wait starts without a stale one.
        m_port->clearError();
        return false;
    }
    // Opening a pty can leave an unsupported-operation error, passed over here.
    passOver(*m_port);
    return true;
}

bool SerialPort::isOpen() const {
    return m_port->isOpen();
}

void SerialPort::close() {
    if (m_port->isOpen()) {
        m_port->close();
    }
    m_port->clearError();
}

bool SerialPort::configure(const LineSettings& settings) {
    if (!m_port->isOpen()) {
        return false;
    }
    // Every setter runs even after an earlier one fails; ok collects whether all succeeded.
    bool ok = m_port->setBaudRate(settings.baudRate);
    // Data bits are clamped before the cast, so 9 becomes 8 and 3 becomes 5.
    ok = m_port->setDataBits(QSerialPort::DataBits(qBound(5, settings.dataBits, 8))) && ok;
    // Any value other than Even or Odd maps to no parity.
    const QSerialPort::Parity parity = settings.parity == Parity::Even  ? QSerialPort::EvenParity
                                       : settings.parity == Parity::Odd ? QSerialPort::OddParity
                                                                        : QSerialPort::NoParity;
    ok = m_port->setParity(parity) && ok;
    ok = m_port->setStopBits(settings.stopBits == StopBits::Two ? QSerialPort::TwoStop
                                                                : QSerialPort::OneStop) &&
         ok;
    ok = m_port->setFlowControl(QSerialPort::NoFlowControl) && ok;
    // RTS is held low; its result is not part of ok, and on a pty the error it leaves is cleared
    // by passOver.
    m_port->setRequestToSend(false);
    passOver(*m_port);
    return ok;
}

void SerialPort::purge() {
    if (m_port->isOpen()) {
        // Drops both the input and the output buffers.
        m_port->clear(QSerialPort::AllDirections);
        passOver(*m_port);
    }
}

bool SerialPort::write(const QByteArray& data, int timeoutMs) {
    if (!m_port->isOpen()) {
        return false;
    }
    // write only queues the bytes; a short queue count fails at once, and the loop then waits for
    // the queue to empty.
    if (m_port->write(data) != data.size()) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (m_port->bytesToWrite() > 0) {
        if (deadline.hasExpired() ||
            !m_port->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A failed or expired wait only counts while bytes are still queued; if the queue
            // drained meanwhile, the loop ends and returns true.
            if (m_port->bytesToWrite() > 0) {
                m_port->clearError();
                return false;
            }
        }
    }
    return true;
}

WaitResult SerialPort::waitForData(int timeoutMs) {
    if (!m_port->isOpen()) {
        return WaitResult::Error;
    }
    // Bytes already buffered count at once, without waiting.
    if (m_port->bytesAvailable() > 0) {
        return WaitResult::Data;
    }
    // After a false return the buffer is checked again before it is treated as empty.
    if (m_port->waitForReadyRead(timeoutMs) || m_port->bytesAvailable() > 0) {
        return WaitResult::Data;
    }
    // A time-out is cleared so it does not linger; ResourceError, raised when the device vanishes,
    // gives Gone; other errors stay set for errorText.
    switch (m_port->error()) {
        case QSerialPort::NoError:
        case QSerialPort::TimeoutError:
            m_port->clearError();
            return WaitResult::NothingYet;
        case QSerialPort::ResourceError:
            return WaitResult::Gone;
        default:
            return WaitResult::Error;
    }
}

qint64 SerialPort::bytesWaiting() const {
    return m_port->bytesAvailable();
}

QByteArray SerialPort::read(qint64 maxBytes) {
    // Returns only what is already buffered, possibly nothing.
    return m_port->read(maxBytes);
}

QString SerialPort::errorText() const {
    return m_port->errorString();
}

}  // namespace serial
