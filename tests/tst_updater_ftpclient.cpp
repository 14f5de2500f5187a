// The raw FTP client and its thread: against a real FTP server (pyftpdlib) for login, passive
// transfers and errors, and against a scripted server in this process for the protocol's corner
// cases (a 150 and its 226 in one receive, an over-long reply, a passive reply naming another
// address, uploads).

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ftpclient.h"
#include "ftpthread.h"
#include "serversettings.h"
#include "updater_testsupport.h"

#include <chrono>

namespace {

// The captured output is searched for kPassword to show that it is never printed.
const QString kUser = QStringLiteral("raw-client");
const QString kPassword = QStringLiteral("Pw-raw-client-913");

// Bytes with every value, line ends among them, so that a text-mode transfer would show.
QByteArray binaryBytes(int length) {
    // Because 7 is odd, i*7 mod 256 takes every byte value within any 256 consecutive i, so bytes
    // 13 and 10 both occur. For example, i = 1 gives 7, and i = 256 gives (1792 + 1) & 0xFF = 1.
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) {
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

// A listening socket on 127.0.0.1 with a port of the system's choice; closed on destruction.
class Listener final {
public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A zeroed address has port 0, so bind lets the system choose a free port; getsockname
        // then reads that port back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            // If socket, bind, listen or getsockname fails, m_port stays 0.
            m_port = ntohs(address.sin_port);
        }
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return m_port; }
    // A connection within waitMs, or -1.
    int accept(int waitMs) {
        pollfd entry{m_fd, POLLIN, 0};
        // poll returns 0 on timeout and -1 on error, and both become -1 here. With waitMs 0 the
        // call only reports a connection that is already queued.
        if (::poll(&entry, 1, waitMs) != 1) {
            return -1;
        }
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// False when the peer is gone.
bool sendAll(int fd, const QByteArray& bytes) {
    // send may take part of the buffer, so the loop resumes from the first unsent byte.
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

// How LIST and RETR send their data.
enum class Delivery {
    Whole,    // at once
    Trickle,  // one byte every 50 ms, far below any real server
    Steady,   // 50 bytes every 100 ms: above a floor of 100 B/s, below the real one
    Endless,  // the data again and again, at full speed, for up to 30 s
};

// An FTP server that answers from a script, for one control connection, on its own thread.
// PASV opens a data listener and answers with `passiveAddress` and its real port; LIST and RETR
// send their data as `delivery` says and close the data connection before their final reply;
// STOR records what arrives.
class ScriptedServer final {
public:
    // The fields below configure the server and must be set before start(), because serve() reads
    // them from the server thread.
    QByteArray greeting = "220 scripted\r\n";  // empty: the server never greets
    // Only this address part is scripted. The port in the 227 reply is always the real one of the
    // new data listener.
    QByteArray passiveAddress = "127,0,0,1";
    QByteArray listData = "listing\r\n";
    QByteArray retrData;
    Delivery delivery = Delivery::Whole;
    // 150 and 226 in one send, after the data connection is closed.
    bool transferRepliesInOnePiece = false;
    // Replies by command verb; a verb without one gets "200 ok".
    QMap<QByteArray, QByteArray> replies{{"USER", "331 send password\r\n"},
                                         {"PASS", "230 logged in\r\n"},
                                         {"SIZE", "213 10\r\n"},
                                         {"QUIT", "221 bye\r\n"}};

    // Joining first keeps the thread from outliving the object it uses, and a std::thread
    // destroyed while joinable would call std::terminate.
    ~ScriptedServer() { join(); }

    // m_control listens from construction onward, so the port is valid before start(), and a
    // client that connects early is queued until serve() accepts it.
    int port() const { return m_control.port(); }
    void start() {
        m_thread = std::thread([this] { serve(); });
    }
    void join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // What the server saw; read after join().
    QByteArrayList commands;
    QByteArray stored;
    int connections = 0;
    bool dataCutOff = false;  // the client closed a data connection before all was sent

private:
    // False when the client closed the connection first.
    bool deliver(int data, const QByteArray& bytes) {
        // Whole sends once; Endless repeats until 30 s pass or a send fails; Trickle and Steady
        // send paced chunks.
        if (delivery == Delivery::Whole) {
            return sendAll(data, bytes);
        }
        QElapsedTimer elapsed;
        elapsed.start();
        if (delivery == Delivery::Endless) {
            while (elapsed.elapsed() < 30000) {
                if (!sendAll(data, bytes)) {
                    return false;
                }
            }
            return true;
        }
        // Trickle sends 600 bytes as 600 one-byte chunks at 50 ms each, which takes 30 s. Steady
        // sends 15000 bytes as 300 chunks of 50 bytes at 100 ms each, also 30 s.
        const int chunk = delivery == Delivery::Trickle ? 1 : 50;
        const auto pause = std::chrono::milliseconds(delivery == Delivery::Trickle ? 50 : 100);
        for (int at = 0; at < bytes.size(); at += chunk) {
            // A failed send means the client closed the data connection early, which the caller
            // records as dataCutOff.
            if (!sendAll(data, bytes.mid(at, chunk))) {
                return false;
            }
            std::this_thread::sleep_for(pause);
        }
        return true;
    }

    void serve() {
        // Only one control connection is served; if none arrives within 5 s, the thread ends with
        // nothing recorded.
        const int control = m_control.accept(5000);
        if (control < 0) {
            return;
        }
        ++connections;
        if (!greeting.isEmpty()) {
            sendAll(control, greeting);
        }
        std::unique_ptr<Listener> dataListener;
        int data = -1;
        QByteArray pending;
        char buffer[4096];
        for (;;) {
            pollfd entry{control, POLLIN, 0};
            // Five seconds without a command, or a closed connection, ends the session.
            if (::poll(&entry, 1, 5000) != 1) {
                break;
            }
            const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            // Bytes accumulate until a CRLF arrives, so a command split across receives is still
            // read whole, and several commands in one receive are each handled.
            pending.append(buffer, int(n));
            int end;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                commands << line;
                // The verb is the text before the first space, or the whole line when there is no
                // space, as with "PASV".
                const QByteArray verb =
                    line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' '));
                if (verb == "PASV") {
                    // Each PASV replaces the earlier data listener, whose destructor closes its
                    // socket.
                    dataListener = std::make_unique<Listener>();
                    const int p = dataListener->port();
                    // The port goes out as high and low bytes; for example, port 50000 becomes
                    // 195,80, since 195*256 + 80 = 50000.
                    sendAll(control, "227 Entering Passive Mode (" + passiveAddress + "," +
                                         QByteArray::number(p / 256) + "," +
                                         QByteArray::number(p % 256) + ").\r\n");
                    // The reply is sent before the accept, so the client can connect; the control
                    // connection is not read while the server waits here.
                    data = dataListener->accept(5000);
                } else if (verb == "LIST" || verb == "RETR") {
                    const QByteArray first = "150 opening\r\n";
                    const QByteArray last = "226 done\r\n";
                    if (!transferRepliesInOnePiece) {
                        sendAll(control, first);
                    }
                    if (!deliver(data, verb == "RETR" ? retrData : listData)) {
                        dataCutOff = true;
                    }
                    ::close(data);
                    data = -1;
                    // In one-piece mode the 150 and the 226 leave in a single send after the data
                    // is closed, so both can arrive in one receive.
                    sendAll(control, transferRepliesInOnePiece ? first + last : last);
                } else if (verb == "STOR") {
                    sendAll(control, "150 go ahead\r\n");
                    ssize_t got;
                    // An upload ends only when the client closes the data connection.
                    while ((got = ::recv(data, buffer, sizeof buffer, 0)) > 0) {
                        stored.append(buffer, int(got));
                    }
                    ::close(data);
                    data = -1;
                    sendAll(control, "226 stored\r\n");
                } else {
                    sendAll(control, replies.value(verb, "200 ok\r\n"));
                    if (verb == "QUIT") {
                        ::close(control);
                        return;
                    }
                }
            }
        }
        if (data >= 0) {
            ::close(data);
        }
        ::close(control);
    }

    Listener m_control;
    std::thread m_thread;
};

ServerSettings localSettings(int port) {
    ServerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.user = kUser;
    settings.password = kPassword;
    settings.port = port;
    // A short time-out keeps the failing logins quick.
    settings.timeoutSeconds = 3;
    return settings;
}

// Sets the same host, user and port on a bare FtpClient; the password can be replaced to test a
// refused login.
void configure(FtpClient* client, int port, const QString& password = kPassword) {
    client->SetServerInfo(QStringLiteral("127.0.0.1"), kUser, password);
    client->SetServerPort(port);
    client->SetTimeout(3000);
}

}  // namespace

// Needed so that Delivery can be a data column in transfersAreBounded_data.
Q_DECLARE_METATYPE(Delivery)

class TestUpdaterFtpClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void replyCode_data();
    void replyCode();
    void passivePort_data();
    void passivePort();
    void sizeReply_data();
    void sizeReply();

    void downloadsBinaryFileWhole();
    void missingFileHasNoSizeAndIsNotFetched();
    void wrongPasswordStopsTheLogin();
    void hostMustBeDottedIpv4_data();
    void hostMustBeDottedIpv4();
    void closedPortFailsLogin();
    void nameLeadingOutsideTheFolderIsDropped();

    void loginStopsAtTheFirstFailure_data();
    void loginStopsAtTheFirstFailure();
    void passwordOnlyWhenAsked_data();
    void passwordOnlyWhenAsked();
    void transfersAreBounded_data();
    void transfersAreBounded();
    void transferRepliesInOnePieceAreSplit();
    void replyOfThousandBytesIsRefused();
    void passiveAddressOfTheReplyIsIgnored();
    void shortTransferIsNotKept();
    void uploadUsesTheNameAfterTheLastSlash_data();
    void uploadUsesTheNameAfterTheLastSlash();
    void commandWithLineBreakIsRefused();

    void threadFetchesUntilStopped();
    void threadFetchWithoutNamesOpensNoConnection_data();
    void threadFetchWithoutNamesOpensNoConnection();

private:
    updatertest::FtpServer m_server;
    QTemporaryDir m_sandbox;
    // m_root is the folder the real server serves; m_local is the download target, which init()
    // empties before every test.
    QString m_root;
    QString m_local;
};

void TestUpdaterFtpClient::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    m_root = m_sandbox.filePath("server");
    m_local = m_sandbox.filePath("local");
    QVERIFY(QDir().mkpath(m_root));
    // fw.bin is 70000 bytes, which takes many receives, and the nested 5999.bin is the file the
    // thread test fetches.
    updatertest::writeFile(m_root + "/fw.bin", binaryBytes(70000));
    updatertest::writeFile(m_root + "/XTB0550/5999.bin", binaryBytes(3000));
    QString error;
    // Without the server, every test that relies on it is meaningless, so a failed start stops the
    // whole run with the server's error.
    QVERIFY2(m_server.start(m_root, kUser, kPassword, &error), qPrintable(error));
}

void TestUpdaterFtpClient::init() {
    QDir(m_local).removeRecursively();
    QVERIFY(QDir().mkpath(m_local));
}

void TestUpdaterFtpClient::replyCode_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::newRow("single line") << QByteArray("230 Login successful.\r\n") << 230;
    // Only the code of the first line is read, even when the reply continues on a later line.
    QTest::newRow("first line of a multi-line greeting")
        << QByteArray("220-Welcome\r\n220 ready\r\n") << 220;
    QTest::newRow("no number") << QByteArray("hello there\r\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestUpdaterFtpClient::replyCode() {
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QCOMPARE(FtpClient::parseReplyCode(reply), code);
}

void TestUpdaterFtpClient::passivePort_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("port");
    QTest::newRow("other address, port 21")
        << QByteArray("227 Entering Passive Mode (10,0,0,5,0,21).\r\n") << 21;
    // Only the last two numbers form the port: 195*256 + 80 = 50000. The address numbers are not
    // used.
    QTest::newRow("high and low byte")
        << QByteArray("227 Entering Passive Mode (127,0,0,1,195,80).\r\n") << 195 * 256 + 80;
    // Parsing stops at the closing parenthesis, so the port is 5*256 + 6 = 1286 and the 7 is
    // ignored.
    QTest::newRow("digits after the parenthesis are not read")
        << QByteArray("227 (1,2,3,4,5,6),7") << 5 * 256 + 6;
    // A port byte above 255 makes the whole reply invalid, giving -1.
    QTest::newRow("byte above 255") << QByteArray("227 (1,2,3,4,300,6)") << -1;
    QTest::newRow("no port") << QByteArray("500 what?\r\n") << -1;
}

void TestUpdaterFtpClient::passivePort() {
    QFETCH(QByteArray, reply);
    QFETCH(int, port);
    QCOMPARE(FtpClient::parsePassivePort(reply), port);
}

void TestUpdaterFtpClient::sizeReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("size");
    QTest::newRow("one mebibyte") << QByteArray("213 1048576\r\n") << qint64(1048576);
    // The size is the number after the first space; text there or a missing space gives -1.
    QTest::newRow("not a number") << QByteArray("213 big\r\n") << qint64(-1);
    QTest::newRow("no space") << QByteArray("213\r\n") << qint64(-1);
}

void TestUpdaterFtpClient::sizeReply() {
    QFETCH(QByteArray, reply);
    QFETCH(qint64, size);
    QCOMPARE(FtpClient::parseSize(reply), size);
}

void TestUpdaterFtpClient::downloadsBinaryFileWhole() {
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, m_server.port());
        QCOMPARE(client.Login(), 0);
        QCOMPARE(client.GetFileSize("fw.bin"), qint64(70000));
        // The return conventions differ: Login gives 0 on success, while DownloadFile and Quit
        // give 1.
        QCOMPARE(client.DownloadFile("fw.bin", m_local.toUtf8()), 1);
        QCOMPARE(client.Quit(), 1);
    }
    const QByteArray output = capture.finish();
    QCOMPARE(updatertest::readFile(m_local + "/fw.bin"), binaryBytes(70000));
    // Only the file itself is written to the target folder, with no temporary files left behind.
    QCOMPARE(updatertest::filesUnder(m_local), QStringList{"fw.bin"});
    QVERIFY(output.contains("USER " + kUser.toUtf8()));
    // The user name is printed but the password is not.
    QVERIFY2(!output.contains(kPassword.toUtf8()), output.constData());
}

void TestUpdaterFtpClient::missingFileHasNoSizeAndIsNotFetched() {
    FtpThread thread(nullptr);
    thread.SetServerSettings(localSettings(m_server.port()));
    updatertest::OutputCapture capture;
    // FetchFile returns false, and no file, not even an empty one, is created for a name the
    // server lacks.
    QVERIFY(!thread.FetchFile("nothing.bin", m_local));
    capture.finish();
    QVERIFY(updatertest::filesUnder(m_local).isEmpty());
}

void TestUpdaterFtpClient::wrongPasswordStopsTheLogin() {
    updatertest::OutputCapture capture;
    FtpClient client;
    configure(&client, m_server.port(), QStringLiteral("not-the-password"));
    QCOMPARE(client.Login(), -1);
    // After a failed login, later calls fail as well.
    QCOMPARE(client.GetFileSize("fw.bin"), qint64(-1));
    const QByteArray output = capture.finish();
    // The server's 530 refusal appears in the output, but the rejected password does not.
    QVERIFY(output.contains("530"));
    QVERIFY(!output.contains("not-the-password"));
}

void TestUpdaterFtpClient::hostMustBeDottedIpv4_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("host name") << QStringLiteral("localhost");
    // A shortened dotted form is refused as well, not only names and IPv6.
    QTest::newRow("short form") << QStringLiteral("127.1");
    QTest::newRow("IPv6") << QStringLiteral("::1");
    QTest::newRow("empty") << QString();
}

void TestUpdaterFtpClient::hostMustBeDottedIpv4() {
    QFETCH(QString, host);
    updatertest::OutputCapture capture;
    FtpClient client;
    client.SetServerInfo(host, kUser, kPassword);
    client.SetServerPort(m_server.port());
    QCOMPARE(client.Login(), -1);
    QVERIFY(capture.finish().contains("not a dotted IPv4 address"));
}

void TestUpdaterFtpClient::closedPortFailsLogin() {
    updatertest::OutputCapture capture;
    FtpClient client;
    configure(&client, updatertest::closedPort());
    QCOMPARE(client.Login(), -1);
    QCOMPARE(client.GetFileSize("fw.bin"), qint64(-1));
    QVERIFY(capture.finish().contains("Control Socket Connecting Failed: "));
}

void TestUpdaterFtpClient::nameLeadingOutsideTheFolderIsDropped() {
    updatertest::OutputCapture capture;
    FtpClient client;
    configure(&client, m_server.port());
    QCOMPARE(client.Login(), 0);
    const QString inner = m_local + "/inner";
    QVERIFY(QDir().mkpath(inner));
    // "../fw.bin" would land in m_local, outside inner; it is refused with -1.
    QCOMPARE(client.DownloadFile("../fw.bin", inner.toUtf8()), -1);
    // The control connection is still in step: the next transfer works.
    QCOMPARE(client.DownloadFile("fw.bin", inner.toUtf8()), 1);
    capture.finish();
    // Only the second download produced a file, and it sits inside inner.
    QCOMPARE(updatertest::filesUnder(m_local), QStringList{"inner/fw.bin"});
}

void TestUpdaterFtpClient::loginStopsAtTheFirstFailure_data() {
    QTest::addColumn<QByteArray>("greeting");
    // Each row lists exactly the commands the server should see, showing that login stops at the
    // first refused step.
    QTest::addColumn<QByteArray>("verb");  // the command the server refuses; empty: none
    QTest::addColumn<QByteArrayList>("commands");
    const QByteArray user = "USER " + kUser.toUtf8();
    const QByteArray pass = "PASS " + kPassword.toUtf8();
    // An empty greeting makes the scripted server stay silent until the client's 1000 time-out
    // ends the login.
    QTest::newRow("no greeting within the time-out")
        << QByteArray() << QByteArray() << QByteArrayList{};
    QTest::newRow("greeting with another code")
        << QByteArray("421 too many users\r\n") << QByteArray() << QByteArrayList{};
    QTest::newRow("user name refused: the password is never sent")
        << QByteArray("220 hi\r\n") << QByteArray("USER") << QByteArrayList{user};
    QTest::newRow("password refused")
        << QByteArray("220 hi\r\n") << QByteArray("PASS") << QByteArrayList{user, pass};
    QTest::newRow("binary type refused")
        << QByteArray("220 hi\r\n") << QByteArray("TYPE") << QByteArrayList{user, pass, "TYPE I"};
}

void TestUpdaterFtpClient::loginStopsAtTheFirstFailure() {
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArrayList, commands);
    ScriptedServer server;
    server.greeting = greeting;
    if (!verb.isEmpty()) {
        server.replies[verb] = "530 refused\r\n";
    }
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        // One second is well below the server's 5 s idle limit, so the client gives up first and
        // the server then sees the connection close.
        client.SetTimeout(1000);
        QCOMPARE(client.Login(), -1);
        // The control connection is closed: what follows fails without a word to the server.
        QCOMPARE(client.GetFileSize("x.bin"), qint64(-1));
        QCOMPARE(client.DownloadFile("x.bin", m_local.toUtf8()), -1);
    }
    // The server thread ends once the client closes the connection, so join() returns and the
    // recorded commands are complete.
    server.join();
    const QByteArray output = capture.finish();
    QCOMPARE(server.commands, commands);
    QVERIFY(output.contains("login stopped"));
    QVERIFY2(!output.contains(kPassword.toUtf8()), output.constData());
    // The later download attempt created no file.
    QVERIFY(updatertest::filesUnder(m_local).isEmpty());
}

void TestUpdaterFtpClient::passwordOnlyWhenAsked_data() {
    QTest::addColumn<QByteArray>("userReply");
    QTest::addColumn<QByteArrayList>("login");
    const QByteArray user = "USER " + kUser.toUtf8();
    const QByteArray pass = "PASS " + kPassword.toUtf8();
    QTest::newRow("331 to USER: the password follows")
        << QByteArray("331 send password\r\n") << QByteArrayList{user, pass};
    QTest::newRow("230 to USER: logged in, the password is never sent")
        << QByteArray("230 logged in\r\n") << QByteArrayList{user};
}

void TestUpdaterFtpClient::passwordOnlyWhenAsked() {
    QFETCH(QByteArray, userReply);
    QFETCH(QByteArrayList, login);
    ScriptedServer server;
    server.replies["USER"] = userReply;
    // Ten bytes match the default "213 10" reply to SIZE, so the download counts as complete.
    server.retrData = binaryBytes(10);
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        QCOMPARE(client.DownloadFile("x.bin", m_local.toUtf8()), 1);
        client.Quit();
    }
    server.join();
    const QByteArray output = capture.finish();
    const QByteArrayList afterLogin{"TYPE I",     "PASV",       "LIST -al", "PASV",
                                    "SIZE x.bin", "RETR x.bin", "QUIT"};
    QCOMPARE(server.commands, login + afterLogin);
    QVERIFY2(!output.contains("login stopped"), output.constData());
    QVERIFY2(!output.contains("state code error!"), output.constData());
    QCOMPARE(updatertest::readFile(m_local + "/x.bin"), binaryBytes(10));
}

void TestUpdaterFtpClient::transfersAreBounded_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<QByteArray>("data");
    // 600 bytes at one byte every 50 ms would take 30 s.
    const QByteArray slow = binaryBytes(600);
    QTest::newRow("a trickling listing is cut off")
        << QByteArray("LIST") << Delivery::Trickle << QByteArray(600, 'l');
    // A 4096-byte block sent over and over never ends on its own within 30 s.
    QTest::newRow("an endless listing is cut off")
        << QByteArray("LIST") << Delivery::Endless << QByteArray(4096, 'l');
    QTest::newRow("a trickling download is cut off and leaves no file")
        << QByteArray("RETR") << Delivery::Trickle << slow;
    // 15000 bytes at about 500 B/s would take 30 s.
    QTest::newRow("a download at half the speed floor is cut off and leaves no file")
        << QByteArray("RETR") << Delivery::Steady << binaryBytes(15000);
    QTest::newRow("an endless download is cut off and leaves no file")
        << QByteArray("RETR") << Delivery::Endless << binaryBytes(65536);
}

void TestUpdaterFtpClient::transfersAreBounded() {
    QFETCH(QByteArray, verb);
    QFETCH(Delivery, delivery);
    QFETCH(QByteArray, data);
    ScriptedServer server;
    // With no usable size, the client cannot stop at an announced length, so only its time and
    // speed limits can end the transfer.
    server.replies["SIZE"] = "550 no size here\r\n";  // only the bounds end the transfer
    server.delivery = delivery;
    if (verb == "LIST") {
        server.listData = data;
    } else {
        server.retrData = data;
    }
    server.start();
    updatertest::OutputCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    {
        FtpClient client;
        configure(&client, server.port());
        client.SetTimeout(1000);
        // Login lists the login folder, the listing under test.
        QCOMPARE(client.Login(), 0);
        if (verb == "RETR") {
            QCOMPARE(client.DownloadFile("x.bin", m_local.toUtf8()), -1);
        }
        client.Quit();
    }
    // Measured before join(), so the time counts only the client's work. The server stops on its
    // next failed send once the client has closed.
    const qint64 seconds = elapsed.elapsed() / 1000;
    server.join();
    const QByteArray output = capture.finish();
    // dataCutOff shows that the client, not the server, closed the data connection before
    // everything was sent.
    QVERIFY(server.dataCutOff);
    QVERIFY2(output.contains("transfer cut off"), output.constData());
    // Without the bounds the transfer would run 30 s or more.
    QVERIFY2(seconds < 15, qPrintable(QString::number(seconds)));
    // A cut-off download leaves no partial file.
    QVERIFY(updatertest::filesUnder(m_local).isEmpty());
}

void TestUpdaterFtpClient::transferRepliesInOnePieceAreSplit() {
    ScriptedServer server;
    server.transferRepliesInOnePiece = true;
    server.retrData = "0123456789";
    server.start();
    updatertest::OutputCapture capture;
    FtpClient client;
    configure(&client, server.port());
    QCOMPARE(client.Login(), 0);
    QCOMPARE(client.EnterPassiveMode(), 0);
    // The low-level calls are used so that each reply read can be checked by itself.
    QVERIFY(client.SendCommand("RETR x.bin") == 0);
    // The 150 is read with its 226 behind it; the 226 is served without a receive.
    QCOMPARE(client.ReadReply(150), 0);
    QVERIFY(client.lastReply().startsWith("150"));
    // The 226 is taken from the bytes already received with the 150, so the test shows the reply
    // is split rather than lost.
    QCOMPARE(client.ReadReply(226), 0);
    QCOMPARE(client.lastReply(), QByteArray("226 done\r\n"));
    client.Quit();
    server.join();
    capture.finish();
}

void TestUpdaterFtpClient::replyOfThousandBytesIsRefused() {
    ScriptedServer server;
    // A reply of 4 + 1200 + 2 = 1206 bytes exceeds the client's reply limit; the test expects the
    // exact message the client prints.
    server.replies["SIZE"] = "213 " + QByteArray(1200, '7') + "\r\n";
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        QCOMPARE(client.GetFileSize("x.bin"), qint64(-1));
    }
    server.join();
    QVERIFY(capture.finish().contains("ERROR! Too long information too receive!"));
}

void TestUpdaterFtpClient::passiveAddressOfTheReplyIsIgnored() {
    ScriptedServer server;
    server.passiveAddress = "10,0,0,5";
    server.retrData = binaryBytes(10);
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        // Reaching the data port at all means it went to the control server's address.
        QCOMPARE(client.DownloadFile("x.bin", m_local.toUtf8()), 1);
        client.Quit();
    }
    server.join();
    capture.finish();
    QCOMPARE(updatertest::readFile(m_local + "/x.bin"), binaryBytes(10));
}

void TestUpdaterFtpClient::shortTransferIsNotKept() {
    ScriptedServer server;
    server.replies["SIZE"] = "213 1000\r\n";
    // 400 of the 1000 announced bytes arrive before the data connection closes normally, and the
    // test expects the file to be discarded.
    server.retrData = binaryBytes(400);  // the server announced 1000
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        QCOMPARE(client.DownloadFile("x.bin", m_local.toUtf8()), -1);
        client.Quit();
    }
    server.join();
    capture.finish();
    QVERIFY(updatertest::filesUnder(m_local).isEmpty());
}

void TestUpdaterFtpClient::uploadUsesTheNameAfterTheLastSlash_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("path with folders")
        << QStringLiteral("data/fw.bin") << QByteArray("STOR fw.bin");
    QTest::newRow("path without a slash") << QStringLiteral("fw.bin") << QByteArray("STOR fw.bin");
}

void TestUpdaterFtpClient::uploadUsesTheNameAfterTheLastSlash() {
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, command);
    updatertest::writeFile(m_local + "/" + relativePath, binaryBytes(2500));
    // A path without "/" is relative to the working folder.
    const QString saved = QDir::currentPath();
    // Both rows use the same file under m_local; the bare name resolves only because m_local is
    // the working folder.
    QDir::setCurrent(m_local);
    ScriptedServer server;
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        // The folder row passes an absolute path; the bare row passes the name alone.
        const QByteArray path = relativePath.contains('/') ? (m_local + "/" + relativePath).toUtf8()
                                                           : relativePath.toUtf8();
        QCOMPARE(client.UploadFile(path), 1);
        client.Quit();
    }
    server.join();
    capture.finish();
    QDir::setCurrent(saved);
    // STOR carries only the part after the last slash, whichever form of path was given.
    QVERIFY2(server.commands.contains(command), server.commands.join(" | ").constData());
    QCOMPARE(server.stored, binaryBytes(2500));
}

void TestUpdaterFtpClient::commandWithLineBreakIsRefused() {
    ScriptedServer server;
    server.start();
    updatertest::OutputCapture capture;
    {
        FtpClient client;
        configure(&client, server.port());
        QCOMPARE(client.Login(), 0);
        // The CRLF in the name would otherwise reach the server as a second command line;
        // GetFileSize refuses the name instead.
        QCOMPARE(client.GetFileSize("x.bin\r\nDELE fw.bin"), qint64(-1));
        client.Quit();
    }
    server.join();
    capture.finish();
    // Only the complete lines the server received are checked, so a DELE that arrived anywhere
    // would be caught.
    for (const QByteArray& line : server.commands) {
        QVERIFY2(!line.startsWith("DELE"), line.constData());
    }
}

void TestUpdaterFtpClient::threadFetchesUntilStopped() {
    FtpThread thread(nullptr);
    thread.SetServerSettings(localSettings(m_server.port()));
    thread.SetFileNames(QStringLiteral("XTB0550/5999.bin"), m_local);
    // The local subfolder is made before the thread starts, and the downloaded file is expected
    // inside it.
    QVERIFY(QDir().mkpath(m_local + "/XTB0550"));
    updatertest::OutputCapture capture;
    thread.start();
    // The thread downloads in the background, so the test polls for the file for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_local + "/XTB0550/5999.bin"), 20000);
    // The thread keeps running until it is told to stop; wait() then confirms that it ends.
    thread.SetRunning(false);
    QVERIFY(thread.wait(20000));
    const QByteArray output = capture.finish();
    QCOMPARE(updatertest::readFile(m_local + "/XTB0550/5999.bin"), binaryBytes(3000));
    QVERIFY(!output.contains(kPassword.toUtf8()));
}

void TestUpdaterFtpClient::threadFetchWithoutNamesOpensNoConnection_data() {
    QTest::addColumn<QString>("serverFile");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no server file") << QString() << QStringLiteral("dl");
    QTest::newRow("no folder") << QStringLiteral("fw.bin") << QString();
}

void TestUpdaterFtpClient::threadFetchWithoutNamesOpensNoConnection() {
    QFETCH(QString, serverFile);
    QFETCH(QString, folder);
    // The listener never accepts, but a connection attempt would still sit in its queue, so
    // accept(0) returning -1 proves that none was made.
    Listener listener;
    FtpThread thread(nullptr);
    thread.SetServerSettings(localSettings(listener.port()));
    // FetchFile returns false for an empty server name or folder before opening any connection.
    QVERIFY(!thread.FetchFile(serverFile, folder));
    QCOMPARE(listener.accept(0), -1);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop the QTRY polling in
// threadFetchesUntilStopped runs.
QTEST_GUILESS_MAIN(TestUpdaterFtpClient)
#include "tst_updater_ftpclient.moc"
