#pragma once
// Serial ports for the screen uploader, the stand-in for the Windows serial API (CreateFileA on
// "COMn", SetupComm, SetCommTimeouts, Get/SetCommState, PurgeComm, ClearCommError, ReadFile,
// WriteFile). QSerialPort underneath, used in its blocking form, so it works on a thread without
// an event loop.
//
// Every wait takes a limit in milliseconds. A pseudo-terminal works as a port (handy for tests):
// the modem-line calls it cannot do are passed over.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSerialPort;

namespace serial {

enum class Parity { None, Even, Odd };
enum class StopBits { One, Two };

struct LineSettings {
    qint32 baudRate = 9600;
    int dataBits = 8;  // 5..8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

// What a wait for incoming bytes ended with.
enum class WaitResult {
    Data,        // bytes are waiting (bytesWaiting() > 0)
    NothingYet,  // nothing arrived within the limit
    Gone,        // the port went away (unplugged, the peer of a pty closed)
    Error,       // the port is not open, or failed otherwise
};

// One serial port. Create, use and destroy it on one thread.
class SerialPort final {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The system's serial ports (device paths), sorted; pseudo-terminals are not among them.
    static QStringList availablePortNames();

    // Opens the port `name` (a device path such as /dev/ttyUSB0) for reading and writing,
    // exclusively. False when it does not exist, is in use or cannot be opened; a port held
    // before is closed first.
    bool open(const QString& name);
    bool isOpen() const;
    void close();

    // Line settings with no flow control of any kind (no RTS/CTS, no XON/XOFF) and RTS off.
    bool configure(const LineSettings& settings);
    // Drops everything not yet sent or read, in both directions.
    void purge();

    // Writes all of `data`, waiting at most timeoutMs for it to leave. True when all left.
    bool write(const QByteArray& data, int timeoutMs);
    // Waits at most timeoutMs (0: only looks) for incoming bytes.
    WaitResult waitForData(int timeoutMs);
    qint64 bytesWaiting() const;
    // At most maxBytes of what is waiting; never waits.
    QByteArray read(qint64 maxBytes);

    QString errorText() const;

private:
    std::unique_ptr<QSerialPort> m_port;
};

}  // namespace serial
