#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

namespace serial {
class SerialPort;
}

// Uploads the screen firmware file <program folder>/file/LCD/DASH_KX5.bin to a Nextion display
// ("NX4827T043_011") over a serial line at 9600 baud, 8 data bits, no parity, two stop bits:
// "connect" and the display's model in the answer, then "whmi-wris", then the file in 4096-byte
// blocks, one block per acknowledgement (0x05, or the five bytes 08 00 00 0E 00). Every command
// ends with three 0xFF bytes. Nothing in the program constructs it.
//
// Threads: run() works on the uploader's own thread and owns the port. The object belongs to the
// thread that created it, which must run an event loop: each acknowledgement (CommandMarkBit,
// emitted by run) reaches Slot_UpadteLCD there as a queued call and queues the next block.
// The lock guards the send queue and the chunk index between the two.
//
// run() ends when no port opens, when the display does not complete the handshake within the
// handshake limit, when the screen file is not the size the upload command announces, when an
// acknowledgement does not come within the acknowledgement limit, when the port goes away,
// on Stop(), or after the display acknowledged the last block. outcome() tells which.
class ModbusThread final : public QThread {
    Q_OBJECT
public:
    static constexpr int kChunkBytes = 1024;
    static constexpr int kChunksPerBlock = 4;
    // The size that the upload command (type 8) announces to the display.
    static constexpr int kAnnouncedFileBytes = 1017228;
    static constexpr int kPortCount = 9;  // "COM1".."COM9"

    enum class Outcome {
        Running,            // not ended yet (or not started)
        NoPort,             // no port of the list opened
        HandshakeTimedOut,  // no answer with the model within the handshake limit
        FileRefused,        // no screen file, or not of the announced size: nothing was sent
        NotAcknowledged,    // a block (or the upload command) was not acknowledged in time
        PortGone,           // the port went away
        Stopped,            // Stop() was called
        Completed,          // the display acknowledged the last block
    };

    // value: stored, read by nothing. programFolder: the folder holding file/LCD/DASH_KX5.bin
    // (empty: the application's folder). Reads the screen file.
    ModbusThread(int value, QObject* parent, const QString& programFolder = QString());
    // Stops run() and waits for it.
    ~ModbusThread() override;

    // The ports that stand for COM1..COM9, in that order (names past the ninth are not used, and
    // missing ones count as failed opens). Default: the system's serial ports, sorted.
    // Set before start().
    void setPortNames(const QStringList& names);
    // Handshake limit (from each "connect") and acknowledgement limit (from the last write or
    // acknowledgement), in ms; defaults 5000 and 10000. Set before start().
    void setTimeouts(int handshakeMs, int acknowledgementMs);
    // Ends run() after the current pass. Any thread.
    void Stop();

    Outcome outcome() const { return m_outcome; }
    // Views for tests; any thread.
    bool hasScreenFile() const;
    QByteArrayList chunks() const;
    int chunkIndex() const;
    QByteArrayList pendingWrites() const;

signals:
    // The display acknowledged; emitted by run().
    void CommandMarkBit();

public slots:
    // The command of type 0..8 followed by three 0xFF bytes; an empty array for other types.
    QByteArray Command_init(int type);
    // Appends value to the send queue.
    void WriteData(QByteArray& value);
    // Queues the next block: up to four chunks.
    void Slot_UpadteLCD();
    // Reads the screen file into the screen file member and 1024-byte chunks; a file that does
    // not open leaves no screen file and the chunk list as it was.
    void Slot_ReadLCDFile();
    // The screen file cut into 8-byte chunks; an empty list (and no screen file) when it does
    // not open. Touches neither the chunk list nor the index. Nothing calls it.
    QByteArrayList Slot_ReadLCDFile_USB();

protected:
    void run() override;

private:
    QString screenFilePath() const;
    // Opens the first port from index `from` on; counts failed opens. False: run must end.
    bool openFrom(serial::SerialPort& port, int from, int* current, int* failedOpens) const;
    void setUpPort(serial::SerialPort& port);
    // One polling pass: writes the first queued array, then reads at most 1024 waiting bytes
    // into *reply (waiting up to waitMs when nothing is queued). False when the port is gone.
    bool pass(serial::SerialPort& port, QByteArray* reply, bool* wrote, bool* read);

    int m_value;
    QString m_programFolder;
    mutable QMutex m_lock;  // guards m_sendQueue and m_chunkIndex
    std::unique_ptr<QByteArray> m_screenFile;
    QByteArrayList m_sendQueue;
    QByteArrayList m_chunks;
    int m_chunkIndex = 0;
    QStringList m_portNames;
    int m_handshakeMs = 5000;
    int m_acknowledgementMs = 10000;
    std::atomic<bool> m_stop{false};
    std::atomic<Outcome> m_outcome{Outcome::Running};
};
