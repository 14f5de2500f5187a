// Single instance with real processes: each peer is a singleinstance_peer program (see there for
// its output lines and commands). Every test uses its own key, and all peers of a run share a
// private runtime folder, so parallel runs never meet.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Drives the single-instance behaviour through separate peer processes and judges it only by their
// output lines and by the local socket they share. Peer wraps one QProcess: it starts the program
// with a key, sends it commands on stdin and scans its stdout for prefixed lines. The test class
// gives each test a fresh key in init, then starts, kills or quits peers in the order its scenario
// needs. Where a test plays one side itself, it speaks the wire format directly: a four-byte
// big-endian length from frameHeader, then the payload, answered by one 0x06 byte. This wait limit
// also bounds every process end and socket wait.
constexpr int kLineWaitMs = 60000;  // generous: a slow machine must never fail a test

class Peer final {
public:
    // Setting XDG_RUNTIME_DIR makes the peer's lock and socket files land in the test's temporary
    // folder, and the offscreen platform lets it make windows without a display. Stderr is
    // forwarded to the test's own stderr while stdout stays readable for next(). start does not
    // block; a peer that fails to start shows up later as next() reporting it ended.
    Peer(const QString& runtimeFolder, const QString& key, const QStringList& options = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SINGLEINSTANCE_PEER), QStringList{key} + options);
    }

    // Kills only when the peer has not ended within the wait limit, so a hung peer cannot outlive
    // its test; the second wait reaps the killed process.
    ~Peer() {
        // Closing stdin makes the peer quit normally.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kLineWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kLineWaitMs);
        }
    }

    // The rest of the next output line that starts with `prefix`; earlier lines are passed over.
    // On failure, a text naming what went wrong, so that the comparison that follows reads well.
    QString next(const QString& prefix) {
        // One deadline covers the whole search, not each line, so a peer that keeps printing other
        // lines still gives up after kLineWaitMs.
        const QDeadlineTimer deadline(kLineWaitMs);
        for (;;) {
            while (m_process.canReadLine()) {
                QByteArray line = m_process.readLine();
                // Drops the line's trailing newline before the prefix test.
                line.chop(1);
                // Skipped lines are kept too, so a failure text shows all output read so far.
                m_transcript += line + '\n';
                const QString text = QString::fromUtf8(line);
                if (text.startsWith(prefix)) {
                    // For prefix "role " and the line "role primary" this returns "primary".
                    return text.mid(prefix.size());
                }
            }
            // Buffered lines are drained before this check, so a peer that printed its line and
            // then ended is still read correctly.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return QStringLiteral("<no line \"%1\"; peer %2; output so far: %3>")
                    .arg(prefix,
                         m_process.state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                   : QStringLiteral("silent"),
                         QString::fromUtf8(m_transcript));
            }
            // Clamped to at least 1 ms so the timeout passed is always a positive bound; the
            // result is ignored because the loop checks the buffer, deadline and state again.
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    // Does not wait for the bytes to leave; later waits in next() or the destructor let QProcess
    // send them.
    void command(const QString& line) { m_process.write(line.toUtf8() + '\n'); }

    // SIGKILL: no destructor runs, so the lock file and the socket file stay behind.
    void killHard() {
        m_process.kill();
        // A failing QVERIFY returns only from this helper; the calling test goes on, already
        // marked failed.
        QVERIFY(m_process.waitForFinished(kLineWaitMs));
    }

    // A normal end through the peer's "quit" command.
    void quit() {
        command(QStringLiteral("quit"));
        QVERIFY(m_process.waitForFinished(kLineWaitMs));
        // The exit code is not checked, only that the peer ended on its own and did not crash or
        // get killed.
        QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
    }

private:
    QProcess m_process;
    QByteArray m_transcript;
};

// Four-byte big-endian length prefix: frameHeader(6) gives 00 00 00 06, and 0xFFFFFFFF gives four
// 0xFF bytes.
QByteArray frameHeader(quint32 length) {
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, header.data());
    return header;
}

}  // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void laterStartMessagesTheRunningOne_data();
    void laterStartMessagesTheRunningOne();
    void killedPrimaryDoesNotBlockTheNextStart();
    void sendWithoutPrimaryGivesUp_data();
    void sendWithoutPrimaryGivesUp();
    void simultaneousStartsYieldOnePrimary_data();
    void simultaneousStartsYieldOnePrimary();
    void secondaryWaitsForAPrimaryStillStarting();
    void frameInPiecesIsAcknowledgedWhenComplete();
    void oversizedFrameIsDroppedAndServingGoesOn();

private:
    // One folder for the whole run, removed with the test object; separate keys keep the tests
    // apart inside it.
    QTemporaryDir m_runtimeFolder;
    QString m_key;
    // Only ever grows, and init runs once per data row, so every row gets a key no earlier row
    // used.
    int m_keyCounter = 0;
};

void TestSingleInstance::initTestCase() {
    QVERIFY(m_runtimeFolder.isValid());
}

void TestSingleInstance::init() {
    m_key = QStringLiteral("tst_singleinstance_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(++m_keyCounter);
}

void TestSingleInstance::laterStartMessagesTheRunningOne_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("notice raises a normal window") << QStringLiteral("raise_window_noop") << false;
    QTest::newRow("notice restores a minimised window")
        << QStringLiteral("raise_window_noop") << true;
    QTest::newRow("chinese text arrives intact")
        << QStringLiteral("相同软件正在运行中......") << false;
    // A null QString makes the command end in "send 30000 " with nothing after the space, checking
    // a zero-length message still arrives and raises.
    QTest::newRow("empty text still raises") << QString() << true;
}

void TestSingleInstance::laterStartMessagesTheRunningOne() {
    QFETCH(QString, message);
    QFETCH(bool, minimized);

    // The option asks the peer to start minimised, which the ready line then reports as
    // minimized=1.
    Peer first(m_runtimeFolder.path(), m_key,
               minimized ? QStringList{QStringLiteral("--minimized")} : QStringList{});
    QCOMPARE(first.next(QStringLiteral("role ")), QStringLiteral("primary"));
    // Another window holds the focus at start, so activation is what the test observes.
    QCOMPARE(first.next(QStringLiteral("ready ")),
             QStringLiteral("active=0 minimized=%1").arg(minimized ? 1 : 0));

    Peer second(m_runtimeFolder.path(), m_key);
    QCOMPARE(second.next(QStringLiteral("role ")), QStringLiteral("secondary"));
    // The number after send is the secondary's wait budget; the rest of the line, spaces included,
    // is the message, as "after the kill" elsewhere shows.
    second.command(QStringLiteral("send 30000 ") + message);
    QCOMPARE(second.next(QStringLiteral("sent ")), QStringLiteral("1"));

    // The primary reports the message before the window state, so the lines are read in that
    // order.
    QCOMPARE(first.next(QStringLiteral("message ")), message);
    QCOMPARE(first.next(QStringLiteral("window ")), QStringLiteral("active=1 minimized=0"));
}

void TestSingleInstance::killedPrimaryDoesNotBlockTheNextStart() {
    QString lockFile;
    QString socketFile;
    {
        Peer killed(m_runtimeFolder.path(), m_key);
        QCOMPARE(killed.next(QStringLiteral("role ")), QStringLiteral("primary"));
        lockFile = killed.next(QStringLiteral("lock "));
        socketFile = killed.next(QStringLiteral("server "));
        killed.next(QStringLiteral("ready "));
        // Killed inside the scope, so the destructor finds a finished process and returns at once.
        killed.killHard();
    }
    // Checked after the scope, so the stale files are really present when the next peer starts.
    QVERIFY2(QFileInfo::exists(lockFile), "a killed primary leaves its lock file");
    QVERIFY2(QFileInfo::exists(socketFile), "a killed primary leaves its socket file");

    // Must become primary despite the stale lock and socket file left by the kill.
    Peer next(m_runtimeFolder.path(), m_key);
    QCOMPARE(next.next(QStringLiteral("role ")), QStringLiteral("primary"));
    next.next(QStringLiteral("ready "));

    Peer secondary(m_runtimeFolder.path(), m_key);
    QCOMPARE(secondary.next(QStringLiteral("role ")), QStringLiteral("secondary"));
    secondary.command(QStringLiteral("send 30000 after the kill"));
    QCOMPARE(secondary.next(QStringLiteral("sent ")), QStringLiteral("1"));
    QCOMPARE(next.next(QStringLiteral("message ")), QStringLiteral("after the kill"));
}

void TestSingleInstance::sendWithoutPrimaryGivesUp_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("primary killed, its files left behind") << true;
    QTest::newRow("primary ended normally, its files removed") << false;
}

void TestSingleInstance::sendWithoutPrimaryGivesUp() {
    QFETCH(bool, killed);

    auto primary = std::make_unique<Peer>(m_runtimeFolder.path(), m_key);
    QCOMPARE(primary->next(QStringLiteral("role ")), QStringLiteral("primary"));
    const QString lockFile = primary->next(QStringLiteral("lock "));
    const QString socketFile = primary->next(QStringLiteral("server "));
    primary->next(QStringLiteral("ready "));

    Peer secondary(m_runtimeFolder.path(), m_key);
    QCOMPARE(secondary.next(QStringLiteral("role ")), QStringLiteral("secondary"));

    if (killed) {
        primary->killHard();
    } else {
        primary->quit();
        QVERIFY2(!QFileInfo::exists(lockFile), "a normal end releases the lock");
        QVERIFY2(!QFileInfo::exists(socketFile), "a normal end removes the socket");
    }
    // By now the process has ended either way, so destroying it here costs no wait.
    primary.reset();

    // A short budget of 1000 ms, since no primary is left to answer and "sent 0" is expected.
    secondary.command(QStringLiteral("send 1000 anyone there"));
    QCOMPARE(secondary.next(QStringLiteral("sent ")), QStringLiteral("0"));
}

void TestSingleInstance::simultaneousStartsYieldOnePrimary_data() {
    QTest::addColumn<bool>("afterKilledPrimary");
    QTest::newRow("empty folder") << false;
    QTest::newRow("stale lock of a killed primary") << true;
}

void TestSingleInstance::simultaneousStartsYieldOnePrimary() {
    QFETCH(bool, afterKilledPrimary);
    constexpr int kPeers = 6;

    // Leaves a stale lock and socket file behind for the racing peers to contend with.
    if (afterKilledPrimary) {
        Peer killed(m_runtimeFolder.path(), m_key);
        QCOMPARE(killed.next(QStringLiteral("role ")), QStringLiteral("primary"));
        killed.next(QStringLiteral("ready "));
        killed.killHard();
    }

    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        // All six are started before any output is read, so their starts overlap.
        peers.push_back(std::make_unique<Peer>(m_runtimeFolder.path(), m_key));
    }
    int primaries = 0;
    Peer* primary = nullptr;
    Peer* secondary = nullptr;
    // A peer whose role line never comes yields the failure text, which fails the secondary
    // comparison.
    for (const auto& peer : peers) {
        const QString role = peer->next(QStringLiteral("role "));
        if (role == QLatin1String("primary")) {
            ++primaries;
            primary = peer.get();
        } else {
            QCOMPARE(role, QStringLiteral("secondary"));
            secondary = peer.get();
        }
    }
    // The other five each passed the secondary check, so both pointers are set from here on.
    QCOMPARE(primaries, 1);

    // The one that won is the one that listens.
    primary->next(QStringLiteral("ready "));
    secondary->command(QStringLiteral("send 30000 to the winner"));
    QCOMPARE(secondary->next(QStringLiteral("sent ")), QStringLiteral("1"));
    QCOMPARE(primary->next(QStringLiteral("message ")), QStringLiteral("to the winner"));
}

void TestSingleInstance::secondaryWaitsForAPrimaryStillStarting() {
    // Learn where this key's files live, then let the test itself play a primary that holds the
    // lock but listens only after the secondary has begun to send.
    QString lockFile;
    QString socketFile;
    {
        Peer earlier(m_runtimeFolder.path(), m_key);
        QCOMPARE(earlier.next(QStringLiteral("role ")), QStringLiteral("primary"));
        lockFile = earlier.next(QStringLiteral("lock "));
        socketFile = earlier.next(QStringLiteral("server "));
        earlier.quit();
    }
    // The earlier peer's normal quit released this lock, so it is free; holding it makes the test
    // look like a primary that has not yet begun to listen.
    QLockFile lock(lockFile);
    QVERIFY(lock.tryLock(0));

    Peer secondary(m_runtimeFolder.path(), m_key);
    QCOMPARE(secondary.next(QStringLiteral("role ")), QStringLiteral("secondary"));
    // The 60000 ms budget far exceeds the 300 ms pause, so the secondary must keep retrying until
    // the server appears.
    secondary.command(QStringLiteral("send 60000 early bird"));
    QTest::qWait(300);  // not an assertion: makes the secondary's first attempts find nobody

    QLocalServer server;
    // Listens on the very socket path the peer reported; its normal quit removed the old file.
    QVERIFY(server.listen(socketFile));
    QVERIFY(server.waitForNewConnection(kLineWaitMs));
    QLocalSocket* connection = server.nextPendingConnection();
    QVERIFY(connection);
    const QByteArray expected = QByteArrayLiteral("early bird");
    // Waits for the whole frame: 4 header bytes plus 10 for "early bird" makes 14.
    while (connection->bytesAvailable() < 4 + expected.size()) {
        QVERIFY(connection->waitForReadyRead(kLineWaitMs));
    }
    QCOMPARE(connection->readAll(), frameHeader(quint32(expected.size())) + expected);
    // The single 0x06 byte is the acknowledgement the secondary waits for before it reports "sent
    // 1".
    connection->write("\x06", 1);
    QVERIFY(connection->waitForBytesWritten(kLineWaitMs));
    QCOMPARE(secondary.next(QStringLiteral("sent ")), QStringLiteral("1"));
}

void TestSingleInstance::frameInPiecesIsAcknowledgedWhenComplete() {
    Peer primary(m_runtimeFolder.path(), m_key);
    QCOMPARE(primary.next(QStringLiteral("role ")), QStringLiteral("primary"));
    const QString socketFile = primary.next(QStringLiteral("server "));
    primary.next(QStringLiteral("ready "));

    QLocalSocket socket;
    socket.connectToServer(socketFile);
    QVERIFY(socket.waitForConnected(kLineWaitMs));

    // The header promises 6 bytes but only 3 follow, leaving the frame incomplete.
    socket.write(frameHeader(6) + "abc");
    QVERIFY(socket.waitForBytesWritten(kLineWaitMs));
    // 300 ms of silence is taken as proof that no acknowledgement came for the partial frame.
    QVERIFY2(!socket.waitForReadyRead(300), "half a message must not be acknowledged");
    socket.write("def");
    QVERIFY(socket.waitForBytesWritten(kLineWaitMs));
    QVERIFY(socket.waitForReadyRead(kLineWaitMs));
    QCOMPARE(socket.readAll(), QByteArray("\x06"));
    QCOMPARE(primary.next(QStringLiteral("message ")), QStringLiteral("abcdef"));

    // The connection stays usable for a further message.
    socket.write(frameHeader(6) + "second");
    QVERIFY(socket.waitForBytesWritten(kLineWaitMs));
    QVERIFY(socket.waitForReadyRead(kLineWaitMs));
    QCOMPARE(socket.readAll(), QByteArray("\x06"));
    QCOMPARE(primary.next(QStringLiteral("message ")), QStringLiteral("second"));
}

void TestSingleInstance::oversizedFrameIsDroppedAndServingGoesOn() {
    Peer primary(m_runtimeFolder.path(), m_key);
    QCOMPARE(primary.next(QStringLiteral("role ")), QStringLiteral("primary"));
    const QString socketFile = primary.next(QStringLiteral("server "));
    primary.next(QStringLiteral("ready "));

    QLocalSocket socket;
    socket.connectToServer(socketFile);
    QVERIFY(socket.waitForConnected(kLineWaitMs));
    // A length of 0xFFFFFFFF with no payload; the primary must drop this connection without
    // answering.
    socket.write(frameHeader(0xFFFFFFFFu));
    QVERIFY(socket.waitForBytesWritten(kLineWaitMs));
    // The close may already have happened while the write went out, so waiting is needed only
    // while still connected.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        QVERIFY(socket.waitForDisconnected(kLineWaitMs));
    }
    QCOMPARE(socket.readAll(), QByteArray());

    // A fresh secondary checks that the primary kept serving after dropping the bad connection.
    Peer secondary(m_runtimeFolder.path(), m_key);
    QCOMPARE(secondary.next(QStringLiteral("role ")), QStringLiteral("secondary"));
    secondary.command(QStringLiteral("send 30000 still here"));
    QCOMPARE(secondary.next(QStringLiteral("sent ")), QStringLiteral("1"));
    QCOMPARE(primary.next(QStringLiteral("message ")), QStringLiteral("still here"));
}

// The test process itself needs no GUI platform; only the peers make windows, offscreen.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
