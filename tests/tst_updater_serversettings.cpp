/*
 * Tests how ServerSettings is read from updater.ini in the program folder and from the
 * TORVAKE_FTP_* environment variables, which take precedence over the file, how it checks port,
 * timeout and host values, and how url() builds an ftp address. Each test uses a fresh
 * QTemporaryDir as the program folder and calls ServerSettings::load on it. init and cleanup unset
 * every variable in kVariables, so no value from the shell or from an earlier test or data row
 * reaches a load.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "serversettings.h"

namespace {

// Every variable the tests set. clearEnvironment unsets only these names, so a variable a new test
// sets must be listed here too, or it stays set for the following tests.
const char* const kVariables[] = {"TORVAKE_FTP_HOST", "TORVAKE_FTP_USER", "TORVAKE_FTP_PASSWORD",
                                  "TORVAKE_FTP_PORT", "TORVAKE_FTP_TIMEOUT"};

void clearEnvironment() {
    for (const char* name : kVariables) {
        qunsetenv(name);
    }
}

// Writes each key of values into the Server group of the file that ServerSettings::iniPath names
// for appDir, so the test and the loader always use the same location. Keys are stored exactly as
// given, such as Host or Port.
void writeIni(const QString& appDir, const QMap<QString, QString>& values) {
    QSettings ini(ServerSettings::iniPath(appDir), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        ini.setValue(it.key(), it.value());
    }
    ini.endGroup();
    // Flushes to disk now, so a load that follows at once finds the file.
    ini.sync();
}

}  // namespace

class TestServerSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noFileNoHostDefaultPort();
    void readsIniBesideProgram();
    void environmentOverridesFile();
    void numbers_data();
    void numbers();
    void hosts_data();
    void hosts();
    void urlCarriesNoLogin_data();
    void urlCarriesNoLogin();
};

// Runs before each test function and before each data row, so every load starts with none of the
// variables set.
void TestServerSettings::init() {
    clearEnvironment();
}

void TestServerSettings::cleanup() {
    clearEnvironment();
}

// With an empty folder and no variables the defaults hold: no host, empty user and password, port
// 21 and a 20-second timeout. url() returns an empty string because there is no host to put in it.
void TestServerSettings::noFileNoHostDefaultPort() {
    QTemporaryDir appDir;
    const ServerSettings settings = ServerSettings::load(appDir.path());
    QVERIFY(!settings.hasHost());
    QVERIFY(settings.user.isEmpty());
    QVERIFY(settings.password.isEmpty());  // no built-in credentials
    QCOMPARE(settings.port, 21);
    QCOMPARE(settings.timeoutSeconds, 20);
    QVERIFY(settings.url(QStringLiteral("XTB0550/XTB0550.txt")).isEmpty());
    QCOMPARE(ServerSettings::iniPath(appDir.path()),
             appDir.path() + QStringLiteral("/updater.ini"));
}

void TestServerSettings::readsIniBesideProgram() {
    QTemporaryDir appDir;
    // The password holds a colon, an at sign and a slash, which separate parts of a URL; loading
    // must return it unchanged.
    writeIni(appDir.path(), {{"Host", "ftp.example.com"},
                             {"User", "torvake"},
                             {"Password", "pa:ss@word/1"},
                             {"Port", "2121"},
                             {"Timeout", "7"}});
    const ServerSettings settings = ServerSettings::load(appDir.path());
    QCOMPARE(settings.host, QStringLiteral("ftp.example.com"));
    QCOMPARE(settings.user, QStringLiteral("torvake"));
    QCOMPARE(settings.password, QStringLiteral("pa:ss@word/1"));
    QCOMPARE(settings.port, 2121);
    QCOMPARE(settings.timeoutSeconds, 7);
}

void TestServerSettings::environmentOverridesFile() {
    QTemporaryDir appDir;
    writeIni(appDir.path(), {{"Host", "ftp.example.com"},
                             {"User", "torvake"},
                             {"Password", "from-file"},
                             {"Port", "2121"}});
    // Only host, password and port are overridden, so the user must still come from the file; each
    // key is overridden separately.
    qputenv("TORVAKE_FTP_HOST", "127.0.0.1");
    qputenv("TORVAKE_FTP_PASSWORD", "from-env");
    qputenv("TORVAKE_FTP_PORT", "40021");
    const ServerSettings settings = ServerSettings::load(appDir.path());
    QCOMPARE(settings.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.user, QStringLiteral("torvake"));  // not overridden
    QCOMPARE(settings.password, QStringLiteral("from-env"));
    QCOMPARE(settings.port, 40021);
    // Set but empty still overrides: a test can force an anonymous login.
    qputenv("TORVAKE_FTP_USER", "");
    QVERIFY(ServerSettings::load(appDir.path()).user.isEmpty());
}

// Both numbers are set through the environment in every row. Blanks around a number are accepted.
// Empty text, zero, negative values, letters, hexadecimal and values out of range fall back to
// port 21 and timeout 20, for example port 65536 together with timeout 601.
void TestServerSettings::numbers_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("expectedPort");
    QTest::addColumn<int>("expectedTimeout");
    QTest::newRow("plain numbers") << "2121"
                                   << "5" << 2121 << 5;
    QTest::newRow("blanks around numbers") << " 990 "
                                           << " 30 " << 990 << 30;
    QTest::newRow("empty texts keep the defaults") << ""
                                                   << "" << 21 << 20;
    QTest::newRow("port 0 keeps 21") << "0"
                                     << "0" << 21 << 20;
    QTest::newRow("port above 65535 keeps 21") << "65536"
                                               << "601" << 21 << 20;
    QTest::newRow("negative numbers keep the defaults") << "-21"
                                                        << "-1" << 21 << 20;
    QTest::newRow("text keeps the defaults") << "ftp"
                                             << "soon" << 21 << 20;
    // Hexadecimal is not parsed. The timeout column is the one that shows this, since 0x10 read as
    // hexadecimal would give 16 rather than the expected 20.
    QTest::newRow("hexadecimal keeps the defaults") << "0x15"
                                                    << "0x10" << 21 << 20;
}

void TestServerSettings::numbers() {
    QFETCH(QString, port);
    QFETCH(QString, timeout);
    QFETCH(int, expectedPort);
    QFETCH(int, expectedTimeout);
    QTemporaryDir appDir;
    qputenv("TORVAKE_FTP_PORT", port.toUtf8());
    qputenv("TORVAKE_FTP_TIMEOUT", timeout.toUtf8());
    const ServerSettings settings = ServerSettings::load(appDir.path());
    QCOMPARE(settings.port, expectedPort);
    QCOMPARE(settings.timeoutSeconds, expectedTimeout);
}

// A host is kept only when it is a bare name or address, after surrounding blanks are trimmed. A
// host carrying a login, a path, a port or a line break is refused as a whole and comes back
// empty; it is never cut down to its valid part.
void TestServerSettings::hosts_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("kept");
    QTest::newRow("IPv4 address") << "192.168.1.20"
                                  << "192.168.1.20";
    QTest::newRow("host name") << "update.example.com"
                               << "update.example.com";
    QTest::newRow("blanks are trimmed") << " 10.0.0.1 "
                                        << "10.0.0.1";
    QTest::newRow("login inside the host is refused") << "user:pw@10.0.0.1"
                                                      << "";
    QTest::newRow("path inside the host is refused") << "10.0.0.1/evil"
                                                     << "";
    QTest::newRow("port inside the host is refused") << "10.0.0.1:2121"
                                                     << "";
    QTest::newRow("line break inside the host is refused") << "10.0.0.1\r\nQUIT"
                                                           << "";
}

void TestServerSettings::hosts() {
    QFETCH(QString, host);
    QFETCH(QString, kept);
    QTemporaryDir appDir;
    qputenv("TORVAKE_FTP_HOST", host.toUtf8());
    QCOMPARE(ServerSettings::load(appDir.path()).host, kept);
}

void TestServerSettings::urlCarriesNoLogin_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("listing: one slash after the authority")
        << "127.0.0.1" << 2121 << "XTB0550/XTB0550.txt"
        << "ftp://127.0.0.1:2121/XTB0550/XTB0550.txt";
    QTest::newRow("image: two slashes after the authority")
        << "127.0.0.1" << 21 << "/XTB0550/5999.bin"
        << "ftp://127.0.0.1:21//XTB0550/5999.bin";
    QTest::newRow("blank and percent are encoded") << "ftp.example.com" << 21 << "a b/100%.txt"
                                                   << "ftp://ftp.example.com:21/a%20b/100%25.txt";
    QTest::newRow("IPv6 address in brackets") << "::1" << 2121 << "x.txt"
                                              << "ftp://[::1]:2121/x.txt";
}

// User and password get distinctive values so that the last two checks can show that url() leaves
// both of them out.
void TestServerSettings::urlCarriesNoLogin() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QString, url);
    ServerSettings settings;
    settings.host = host;
    settings.port = port;
    settings.user = QStringLiteral("torvake");
    settings.password = QStringLiteral("s3cr3t-Pa55");
    QCOMPARE(settings.url(path), url);
    QVERIFY(!settings.url(path).contains(QStringLiteral("s3cr3t")));
    QVERIFY(!settings.url(path).contains(QStringLiteral("torvake")));
}

// No application object is created; loading settings and building URLs run without one.
QTEST_APPLESS_MAIN(TestServerSettings)
#include "tst_updater_serversettings.moc"
