// The serial screen uploader: its commands and chunking, and whole uploads to a Nextion display
// played by tests/nextionpeer.py on a pseudo-terminal.

#include <QProcess>
#include <QtTest>

#include <memory>

#include "modbusthread.h"
#include "updater_testsupport.h"

namespace {

using updatertest::readFile;
using updatertest::writeFile;
using Outcome = ModbusThread::Outcome;

// Three 0xFF bytes end every command below; the size is given explicitly so the literal is taken
// byte for byte.
const QByteArray kFF("\xFF\xFF\xFF", 3);

// A repeatable pattern that differs in each kibibyte; for example byte 1025 is (31775 + 1) & 0xFF
// = 32.
QByteArray screenBytes(int length) {
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) {
        bytes[i] = char((i * 31 + i / 1024) & 0xFF);
    }
    return bytes;
}

// The display on a pty; what it got is in <prefix>.commands and <prefix>.data.
class NextionPeer final {
public:
    // Destroying the peer stops its process, so a failed test does not leave the script running.
    ~NextionPeer() { stop(); }
    // Starts the peer script with the file prefix and the row's options, then waits for its first
    // output line, which must be a /dev/ path to the slave pty; otherwise the script's stderr
    // becomes the error.
    bool start(const QString& prefix, const QStringList& options, QString* error) {
        m_prefix = prefix;
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(TORVAKE_SOURCE_DIR "/tests/nextionpeer.py"), prefix} +
                options);
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        // Polls in 200 ms steps until a line is ready or the process exits; there is no other time
        // limit.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
        }
        m_slave = QString::fromLocal8Bit(m_process.readLine().trimmed());
        if (!m_slave.startsWith(QLatin1String("/dev/"))) {
            *error = QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        return true;
    }
    void stop() {
        // Closes the script's stdin and waits up to 5 s for it to end, then kills it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    QString slave() const { return m_slave; }
    QByteArrayList commands() const {
        // The file is split on newlines and empty entries are dropped, so a trailing newline does
        // not add an empty command.
        QByteArrayList lines = readFile(m_prefix + ".commands").split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    QByteArray data() const { return readFile(m_prefix + ".data"); }

private:
    QProcess m_process;
    QString m_prefix;
    QString m_slave;
};

}  // namespace

class TestUpdaterSerial : public QObject {
    Q_OBJECT
private slots:
    void init();

    void commands_data();
    void commands();
    void fileIsCutIntoChunksOfKibibytes();
    void acknowledgementQueuesOneBlockOfFourChunks();
    void missingFileGivesNoChunks();
    void usbChunksAreEightBytes();

    void upload_data();
    void upload();
    void noPortEndsAfterTheNinthFailedOpen();

private:
    QTemporaryDir m_sandbox;
    QString m_program;
};

// Runs before each test function and gives it its own cleared directory in the sandbox, so no
// files carry over between functions.
void TestUpdaterSerial::init() {
    QVERIFY(m_sandbox.isValid());
    m_program = m_sandbox.filePath(QTest::currentTestFunction());
    QDir(m_program).removeRecursively();
    QVERIFY(QDir().mkpath(m_program));
}

void TestUpdaterSerial::commands_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("0 the unlock text") << 0 << QByteArray("LVDQFVKYZPSQADFOBDPWDMAH") + kFF;
    QTest::newRow("1 connect") << 1 << QByteArray("connect") + kFF;
    QTest::newRow("2 runmod") << 2 << QByteArray("runmod=2") + kFF;
    QTest::newRow("3 print mystop") << 3 << QByteArray("print \"mystop_yesABC\"") + kFF;
    QTest::newRow("4 get sleep") << 4 << QByteArray("get sleep") + kFF;
    QTest::newRow("5 get dim") << 5 << QByteArray("get dim") + kFF;
    QTest::newRow("6 print ABC") << 6 << QByteArray("print \"ABC\"") + kFF;
    QTest::newRow("7 zero") << 7 << QByteArray("0") + kFF;
    QTest::newRow("8 upload with the fixed size")
        << 8 << QByteArray("whmi-wris 1017228,9600,1") + kFF;
    // Types outside 0..8 give an empty command.
    QTest::newRow("9 nothing") << 9 << QByteArray();
    QTest::newRow("-1 nothing") << -1 << QByteArray();
}

void TestUpdaterSerial::commands() {
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    ModbusThread uploader(0, nullptr, m_program);
    QCOMPARE(uploader.Command_init(type), command);
}

void TestUpdaterSerial::fileIsCutIntoChunksOfKibibytes() {
    // 2500 bytes are cut into 1024, 1024 and 452.
    const QByteArray bytes = screenBytes(2500);
    writeFile(m_program + "/file/LCD/DASH_KX5.bin", bytes);
    ModbusThread uploader(0, nullptr, m_program);
    QVERIFY(uploader.hasScreenFile());
    QCOMPARE(uploader.chunks(),
             (QByteArrayList{bytes.mid(0, 1024), bytes.mid(1024, 1024), bytes.mid(2048)}));
}

void TestUpdaterSerial::acknowledgementQueuesOneBlockOfFourChunks() {
    // 9 x 1024 + 10 bytes make 10 chunks: 9 full ones and a last one of 10 bytes.
    const QByteArray bytes = screenBytes(9 * 1024 + 10);
    writeFile(m_program + "/file/LCD/DASH_KX5.bin", bytes);
    ModbusThread uploader(0, nullptr, m_program);
    QByteArray first = "first";
    uploader.WriteData(first);
    // An acknowledgement queues the next four chunks after any earlier write, so the index goes 0
    // to 4.
    uploader.Slot_UpadteLCD();
    QCOMPARE(uploader.chunkIndex(), 4);
    QCOMPARE(uploader.pendingWrites(),
             (QByteArrayList{"first", bytes.mid(0, 1024), bytes.mid(1024, 1024),
                             bytes.mid(2048, 1024), bytes.mid(3072, 1024)}));
    uploader.Slot_UpadteLCD();
    uploader.Slot_UpadteLCD();
    // The third call has only two chunks left, so the index stops at 10.
    QCOMPARE(uploader.chunkIndex(), 10);
    QCOMPARE(uploader.pendingWrites().last(), bytes.mid(9 * 1024));
    uploader.Slot_UpadteLCD();
    QCOMPARE(uploader.chunkIndex(), 10);
    // A call after the last chunk queues nothing: "first" plus 10 chunks makes 11 writes.
    QCOMPARE(uploader.pendingWrites().size(), 11);
}

void TestUpdaterSerial::missingFileGivesNoChunks() {
    ModbusThread uploader(0, nullptr, m_program);
    QVERIFY(!uploader.hasScreenFile());
    QVERIFY(uploader.chunks().isEmpty());
    uploader.Slot_UpadteLCD();
    QVERIFY(uploader.pendingWrites().isEmpty());
}

void TestUpdaterSerial::usbChunksAreEightBytes() {
    const QByteArray bytes = screenBytes(2500);
    writeFile(m_program + "/file/LCD/DASH_KX5.bin", bytes);
    ModbusThread uploader(0, nullptr, m_program);
    const QByteArrayList pieces = uploader.Slot_ReadLCDFile_USB();
    // 2500 / 8 = 312.5, so 313 pieces, and the last holds 2500 - 312 x 8 = 4 bytes; the kibibyte
    // chunks stay at 3.
    QCOMPARE(pieces.size(), 313);
    QCOMPARE(pieces.first(), bytes.left(8));
    QCOMPARE(pieces.last(), bytes.right(4));
    QCOMPARE(uploader.chunks().size(), 3);
}

void TestUpdaterSerial::upload_data() {
    QTest::addColumn<QStringList>("peerOptions");
    QTest::addColumn<int>("fileBytes");  // 0: no screen file
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArrayList>("commands");  // what the display got
    QTest::addColumn<bool>("fileArrives");

    // The real announced size is used for the rows that must complete; the 2500-byte row differs
    // from it and is refused.
    const int full = ModbusThread::kAnnouncedFileBytes;
    const QByteArrayList both{"connect", "whmi-wris 1017228,9600,1"};
    const QByteArrayList handshakeOnly{"connect"};
    QTest::newRow("acknowledged by 0x05: the whole file arrives")
        << QStringList{} << full << int(Outcome::Completed) << both << true;
    QTest::newRow("acknowledged by 08 00 00 0E 00: the whole file arrives")
        << QStringList{"--ack", "08"} << full << int(Outcome::Completed) << both << true;
    QTest::newRow("display message before the model answer: the upload still starts")
        << QStringList{"--prefix", "1affffff"} << full << int(Outcome::Completed) << both << true;
    QTest::newRow("08 followed by other bytes acknowledges nothing")
        << QStringList{"--ack", "bad08"} << full << int(Outcome::NotAcknowledged) << both << false;
    QTest::newRow("another model is never sent the upload command")
        << QStringList{"--answer", "comok 1,30601-0,NX3224T024_011R,142"} << full
        << int(Outcome::HandshakeTimedOut) << handshakeOnly << false;
    QTest::newRow("silent display: the handshake gives up")
        << QStringList{"--silent"} << full << int(Outcome::HandshakeTimedOut) << handshakeOnly
        << false;
    QTest::newRow("file of another size than announced is not sent")
        << QStringList{} << 2500 << int(Outcome::FileRefused) << handshakeOnly << false;
    QTest::newRow("no screen file: nothing is announced")
        << QStringList{} << 0 << int(Outcome::FileRefused) << handshakeOnly << false;
}

void TestUpdaterSerial::upload() {
    QFETCH(QStringList, peerOptions);
    QFETCH(int, fileBytes);
    QFETCH(int, outcome);
    QFETCH(QByteArrayList, commands);
    QFETCH(bool, fileArrives);

    const QByteArray bytes = screenBytes(fileBytes);
    if (fileBytes > 0) {
        writeFile(m_program + "/file/LCD/DASH_KX5.bin", bytes);
    }
    NextionPeer peer;
    QString error;
    // The peer records into <m_program>/display.commands and <m_program>/display.data.
    QVERIFY2(peer.start(m_program + "/display", peerOptions, &error), qPrintable(error));

    ModbusThread uploader(0, nullptr, m_program);
    uploader.setPortNames({peer.slave()});
    uploader.setTimeouts(1500, 1500);
    uploader.start();
    // Acknowledgements reach Slot_UpadteLCD through this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(uploader.isFinished(), 60000);
    // The peer is stopped before its files are read, so it has ended by then.
    peer.stop();

    QCOMPARE(int(uploader.outcome()), outcome);
    QCOMPARE(peer.commands(), commands);
    if (fileArrives) {
        QCOMPARE(peer.data().size(), bytes.size());
        QVERIFY(peer.data() == bytes);
    } else {
        QVERIFY(peer.data().isEmpty());
    }
}

void TestUpdaterSerial::noPortEndsAfterTheNinthFailedOpen() {
    ModbusThread uploader(0, nullptr, m_program);
    // A path that cannot be opened as a port, inside the sandbox.
    uploader.setPortNames({m_program + "/no-such-port"});
    uploader.start();
    // The thread must end by itself within 10 s and report NoPort.
    QVERIFY(uploader.wait(10000));
    QCOMPARE(uploader.outcome(), Outcome::NoPort);
}

// A QCoreApplication is enough here because nothing in this file is a widget.
QTEST_GUILESS_MAIN(TestUpdaterSerial)
#include "tst_updater_serial.moc"
