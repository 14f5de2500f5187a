/*
 * Sends a screen file to a display over a serial port on its own thread. The constructor reads the
 * file and cuts it into kChunkBytes chunks. run() opens the listed ports in turn and sends
 * "connect" until a reply names the model. It then sends the upload command, and on each
 * acknowledgement emits CommandMarkBit. The connected Slot_UpadteLCD queues the next block of
 * chunks, and pass() writes one queued item per call. m_lock guards the file, the chunks, the
 * chunk index and the send queue, which both threads touch; m_outcome records how run() ended.
 */
#include "modbusthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>

#include "serial/serialport.h"

namespace {

const QByteArray kTerminator("\xFF\xFF\xFF", 3);
const QByteArray kModel("NX4827T043_011");
const QByteArray kAcknowledgement("\x08\x00\x00\x0E\x00", 5);
constexpr int kReadBytes = 1024;
constexpr int kPollMs = 10;
constexpr int kUsbChunkBytes = 8;

// The port's write limits: 100 ms a byte and 500 ms more.
int writeLimitMs(int bytes) {
    // Example: 64 bytes give 64 * 100 + 500 = 6900 ms; the 1 << 30 cap keeps huge sizes inside an
    // int.
    return int(qMin<qint64>(qint64(bytes) * 100 + 500, 1 << 30));
}

}  // namespace

ModbusThread::ModbusThread(int value, QObject* parent, const QString& programFolder)
    : QThread(parent), m_value(value), m_programFolder(programFolder) {
    Slot_ReadLCDFile();
    // CommandMarkBit is emitted from run(), but this object lives in the thread that built it, so
    // the automatic connection queues the slot to that thread.
    connect(this, SIGNAL(CommandMarkBit()), this, SLOT(Slot_UpadteLCD()));
}

ModbusThread::~ModbusThread() {
    // run() checks m_stop only between passes, so wait() can last as long as one write.
    Stop();
    wait();
}

void ModbusThread::setPortNames(const QStringList& names) {
    m_portNames = names.mid(0, kPortCount);
}

void ModbusThread::setTimeouts(int handshakeMs, int acknowledgementMs) {
    // Zero or negative timeouts become 1 ms, so a deadline always has time to run.
    m_handshakeMs = qMax(1, handshakeMs);
    m_acknowledgementMs = qMax(1, acknowledgementMs);
}

void ModbusThread::Stop() {
    m_stop = true;
}

bool ModbusThread::hasScreenFile() const {
    QMutexLocker lock(&m_lock);
    return m_screenFile != nullptr;
}

QByteArrayList ModbusThread::chunks() const {
    QMutexLocker lock(&m_lock);
    return m_chunks;
}

int ModbusThread::chunkIndex() const {
    QMutexLocker lock(&m_lock);
    return m_chunkIndex;
}

QByteArrayList ModbusThread::pendingWrites() const {
    QMutexLocker lock(&m_lock);
    return m_sendQueue;
}

// Every command is its text followed by the three 0xFF terminator bytes; an unknown type gives an
// empty array with no terminator.
QByteArray ModbusThread::Command_init(int type) {
    QByteArray text;
    switch (type) {
        case 0:
            text = "LVDQFVKYZPSQADFOBDPWDMAH";
            break;
        case 1:
            text = "connect";
            break;
        case 2:
            text = "runmod=2";
            break;
        case 3:
            text = "print \"mystop_yesABC\"";
            break;
        case 4:
            text = "get sleep";
            break;
        case 5:
            text = "get dim";
            break;
        case 6:
            text = "print \"ABC\"";
            break;
        case 7:
            text = "0";
            break;
        case 8:
            text = "whmi-wris " + QByteArray::number(kAnnouncedFileBytes) + ",9600,1";
            break;
        default:
            return QByteArray();
    }
    return text + kTerminator;
}

void ModbusThread::WriteData(QByteArray& value) {
    QMutexLocker lock(&m_lock);
    m_sendQueue.append(value);
}

void ModbusThread::Slot_UpadteLCD() {
    QMutexLocker lock(&m_lock);
    // Each call queues at most kChunksPerBlock chunks and advances m_chunkIndex; once every chunk
    // is queued, further calls add nothing.
    for (int i = 0; i < kChunksPerBlock && m_chunkIndex < m_chunks.size(); ++i) {
        m_sendQueue.append(m_chunks.at(m_chunkIndex));
        ++m_chunkIndex;
    }
}

QString ModbusThread::screenFilePath() const {
    const QString folder =
        m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    return folder + QStringLiteral("/file/LCD/DASH_KX5.bin");
}

void ModbusThread::Slot_ReadLCDFile() {
    QFile file(screenFilePath());
    QMutexLocker lock(&m_lock);
    if (!file.open(QIODevice::ReadOnly)) {
        m_screenFile.reset();
        return;
    }
    m_screenFile = std::make_unique<QByteArray>(file.readAll());
    m_chunks.clear();
    // The last chunk may be shorter than kChunkBytes; an empty file gives no chunks.
    for (int offset = 0; offset < m_screenFile->size(); offset += kChunkBytes) {
        m_chunks.append(m_screenFile->mid(offset, kChunkBytes));
    }
}

QByteArrayList ModbusThread::Slot_ReadLCDFile_USB() {
    QFile file(screenFilePath());
    // Only a failed open touches the shared state; the pieces are returned, not stored.
    if (!file.open(QIODevice::ReadOnly)) {
        QMutexLocker lock(&m_lock);
        m_screenFile.reset();
        return {};
    }
    const QByteArray bytes = file.readAll();
    QByteArrayList pieces;
    for (int offset = 0; offset < bytes.size(); offset += kUsbChunkBytes) {
        pieces.append(bytes.mid(offset, kUsbChunkBytes));
    }
    return pieces;
}

bool ModbusThread::openFrom(serial::SerialPort& port, int from, int* current,
                            int* failedOpens) const {
    for (int index = from; index < kPortCount; ++index) {
        // value() yields an empty name for an index past the list, and that open counts as a
        // failure.
        if (port.open(m_portNames.value(index))) {
            *current = index;
            return true;
        }
        // failedOpens is kept across calls, so kPortCount failed opens in one run end the search
        // even when ports remain.
        if (++*failedOpens >= kPortCount) {
            return false;
        }
    }
    return false;
}

void ModbusThread::setUpPort(serial::SerialPort& port) {
    serial::LineSettings line;
    line.baudRate = 9600;
    line.dataBits = 8;
    line.parity = serial::Parity::None;
    line.stopBits = serial::StopBits::Two;
    port.configure(line);
    port.purge();
    QByteArray connectCommand = Command_init(1);
    // Queued only; it goes out on the next pass.
    WriteData(connectCommand);
}

bool ModbusThread::pass(serial::SerialPort& port, QByteArray* reply, bool* wrote, bool* read) {
    *wrote = false;
    *read = false;
    QByteArray next;
    bool moreQueued = false;
    {
        // Held for the take only: a write may last seconds at 9600 baud, and the GUI thread's
        // Slot_UpadteLCD must not wait for it.
        QMutexLocker lock(&m_lock);
        if (!m_sendQueue.isEmpty()) {
            next = m_sendQueue.takeFirst();
            moreQueued = !m_sendQueue.isEmpty();
        }
    }
    if (!next.isNull()) {
        // A failed write shows as a missing answer.
        port.write(next, writeLimitMs(next.size()));
        *wrote = true;
    }
    // When more items wait, the zero timeout lets the queue drain back to back; otherwise the pass
    // polls for kPollMs.
    const serial::WaitResult waited = port.waitForData(next.isNull() || !moreQueued ? kPollMs : 0);
    if (waited == serial::WaitResult::Gone || waited == serial::WaitResult::Error) {
        return false;
    }
    if (waited == serial::WaitResult::Data) {
        reply->append(port.read(kReadBytes));
        *read = true;
    }
    return true;
}

void ModbusThread::run() {
    m_outcome = Outcome::Running;
    if (m_portNames.isEmpty()) {
        // With no names set, the first kPortCount available ports are tried in their listed order.
        m_portNames = serial::SerialPort::availablePortNames().mid(0, kPortCount);
    }
    serial::SerialPort port;
    int current = -1;
    int failedOpens = 0;
    if (!openFrom(port, 0, &current, &failedOpens)) {
        m_outcome = Outcome::NoPort;
        return;
    }
    setUpPort(port);

    // Handshake: the answer to "connect" must name the display's model.
    QByteArray reply;
    int misses = 0;
    QDeadlineTimer handshakeDeadline(m_handshakeMs);
    for (;;) {
        if (m_stop) {
            m_outcome = Outcome::Stopped;
            return;
        }
        if (handshakeDeadline.hasExpired()) {
            m_outcome = Outcome::HandshakeTimedOut;
            return;
        }
        bool wrote = false;
        bool read = false;
        if (!pass(port, &reply, &wrote, &read)) {
            m_outcome = Outcome::PortGone;
            return;
        }
        if (!read) {
            continue;
        }
        // The reply builds up over passes; more than 3 bytes keeps a bare terminator from passing.
        if (reply.size() > 3 && reply.endsWith(kTerminator) && reply.contains(kModel)) {
            break;
        }
        ++misses;
        // Replies of 3 bytes or fewer switch ports on the third miss; longer ones on the tenth.
        const bool moveOn = reply.size() <= 3 ? misses == 3 : misses == 10;
        if (!moveOn) {
            continue;
        }
        // On the last port there is nowhere to move, so the same port is set up again with a fresh
        // deadline.
        if (current < kPortCount - 1) {
            port.close();
            if (!openFrom(port, current + 1, &current, &failedOpens)) {
                m_outcome = Outcome::NoPort;
                return;
            }
        }
        setUpPort(port);
        handshakeDeadline = QDeadlineTimer(m_handshakeMs);
    }

    // The display is told a fixed size: a file of another size would leave it waiting for
    // bytes that never come, or cut off, so such a file is not sent at all.
    {
        QMutexLocker lock(&m_lock);
        // Locked because Slot_ReadLCDFile on the other thread can replace m_screenFile.
        if (!m_screenFile || m_screenFile->size() != kAnnouncedFileBytes) {
            qDebug() << "screen file missing or not" << kAnnouncedFileBytes << "bytes: not sent";
            m_outcome = Outcome::FileRefused;
            return;
        }
    }

    reply.clear();
    QByteArray uploadCommand = Command_init(8);
    WriteData(uploadCommand);
    QDeadlineTimer acknowledgementDeadline(m_acknowledgementMs);
    for (;;) {
        if (m_stop) {
            m_outcome = Outcome::Stopped;
            return;
        }
        bool wrote = false;
        bool read = false;
        if (!pass(port, &reply, &wrote, &read)) {
            m_outcome = Outcome::PortGone;
            return;
        }
        if (wrote) {
            // The wait restarts after every write, so a write that lasts seconds does not use up
            // the acknowledgement time.
            acknowledgementDeadline = QDeadlineTimer(m_acknowledgementMs);
        }
        if (acknowledgementDeadline.hasExpired()) {
            m_outcome = Outcome::NotAcknowledged;
            return;
        }
        if (!read) {
            continue;
        }
        // A lone 0x08 is the first byte of the five-byte acknowledgement; one short wait collects
        // the rest.
        if (reply.size() == 1 && reply.at(0) == '\x08') {
            // The four bytes that follow 0x08.
            if (port.waitForData(kPollMs) == serial::WaitResult::Data) {
                reply.append(port.read(kReadBytes));
            }
        }
        bool acknowledged = false;
        if (reply.size() == 1 && reply.at(0) == '\x05') {
            acknowledged = true;
        } else if (reply == kAcknowledgement) {
            acknowledged = true;
        } else if (reply.size() >= 3 && reply.endsWith(kTerminator)) {
            reply.clear();  // a message of the display
        }
        if (!acknowledged) {
            continue;
        }
        reply.clear();
        acknowledgementDeadline = QDeadlineTimer(m_acknowledgementMs);
        {
            QMutexLocker lock(&m_lock);
            // The first acknowledgement answers the upload command while m_chunkIndex is still 0,
            // so it cannot end the run; completion needs every chunk queued and the queue written
            // out.
            if (m_chunkIndex >= m_chunks.size() && m_sendQueue.isEmpty() && m_chunkIndex > 0) {
                m_outcome = Outcome::Completed;
                return;
            }
        }
        // Each acknowledgement asks for the next block of chunks.
        emit CommandMarkBit();
    }
}
