/*
 * Tests UpdateCheck: which version texts it accepts, how it compares versions as numbers, the gate
 * on old base firmware, how it splits listing files into lines, and whole runs that read a model's
 * listing on an FTP server, compare it with the device version and download the image into
 * file/<model> under the app folder. Four local servers from updater_testsupport serve one shared
 * root folder and differ only in the options passed to start, so a row chooses a server just by
 * setting its port. initTestCase starts them once. init clears the app and server folders before
 * every row. Runs then check the outcome, the message number and that no file except a downloaded
 * image is left anywhere.
 */
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "updatecheck.h"
#include "updater_testsupport.h"

namespace {

using updatertest::filesUnder;
using updatertest::readFile;
using updatertest::writeFile;

// The login every local server accepts. settings() sends it, so runs log in unless a test changes
// it. The password is also searched for in captured output, which it must never reach.
const QString kUser = QStringLiteral("torvake");
const QString kPassword = QStringLiteral("s3cr3t-Pa55");

// A structurally valid image: DSP 200 bytes, ARM 400 bytes.
QByteArray goodImage() {
    // 616 bytes are the 16 bytes before the index loop plus 200 and 400. The first four bytes hold
    // the DSP length 200, big-endian. Every later byte holds its own index cut to a char, so the
    // data is not uniform and a changed copy would show in the comparisons.
    QByteArray bytes(616, '\0');
    qToBigEndian<quint32>(200, bytes.data());
    for (int i = 16; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

// A structurally valid image of `size` bytes (a multiple of 8, at least 32).
QByteArray imageOfSize(int size) {
    // Only the first four bytes are set, giving a DSP length of 8; everything else is filler. The
    // size limit rows use this to build images of exactly 16 MiB or 8 bytes more.
    QByteArray bytes(size, '\x5a');
    qToBigEndian<quint32>(8, bytes.data());
    return bytes;
}

// A listing of `size` bytes whose first line is `version`.
QByteArray listingOfSize(const QByteArray& version, int size) {
    // Appends lines of nines, at most 63 digits plus a newline, until size is reached. Each line
    // is capped by the bytes still missing, so the result is exactly size bytes. Example: version
    // 5999 and size 10 give 5 bytes first, then qMin(63, 10 - 5 - 1) = 4 nines and a newline, 10
    // bytes in all.
    QByteArray bytes = version + '\n';
    while (bytes.size() < size) {
        bytes += QByteArray(qMin(63, size - bytes.size() - 1), '9') + '\n';
    }
    return bytes;
}

// The DSP length runs past the end of the file.
QByteArray brokenImage() {
    // A DSP length of 4000 lies far beyond the 616 bytes of the image.
    QByteArray bytes = goodImage();
    qToBigEndian<quint32>(4000, bytes.data());
    return bytes;
}

using Outcome = UpdateCheck::Outcome;

// The local server that serves a row's files.
enum class Server {
    Plain,
    Trickling,    // a few dozen bytes a second
    WithoutSize,  // does not answer SIZE: only the download's own count can refuse a large file
    BreakingOff,  // every transfer over 100 bytes breaks off after them
};

}  // namespace

// Lets Outcome and Server be used as QTest data columns and read with QFETCH.
Q_DECLARE_METATYPE(UpdateCheck::Outcome)
Q_DECLARE_METATYPE(Server)

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void versionText_data();
    void versionText();
    void newerComparesNumbers_data();
    void newerComparesNumbers();
    void gateRefusesOldBaseFirmwareOnly_data();
    void gateRefusesOldBaseFirmwareOnly();
    void createFoldersMakesEveryModelFolder();
    void readTxtFileLineEnds_data();
    void readTxtFileLineEnds();
    void check_data();
    void check();
    void upToDateWithoutPowerRaisesNoMessage();
    void imageWithoutListingIsMessageFour();
    void serverDownIsMessageFourAndQuiet_data();
    void serverDownIsMessageFourAndQuiet();
    void boundedTransfers_data();
    void boundedTransfers();

private:
    ServerSettings settings() const;

    // Holds the server and app folders and any loose file a test writes, such as lines.txt. The
    // whole tree is counted at the end of check.
    QTemporaryDir m_sandbox;
    QString m_serverRoot;
    QString m_appDir;
    updatertest::FtpServer m_server;
    updatertest::FtpServer m_trickler;  // the same files at a few dozen bytes a second
    updatertest::FtpServer m_noSize;    // the same files without SIZE
    updatertest::FtpServer m_breaker;   // the same files, every transfer cut after 100 bytes
};

// Points at the plain server with the accepted login and a 5-second timeout. Tests that need
// another server, a wrong password or a shorter timeout change a copy of this value.
ServerSettings TestUpdateCheck::settings() const {
    ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_server.port();
    s.user = kUser;
    s.password = kPassword;
    s.timeoutSeconds = 5;
    return s;
}

// The arguments after the error pointer choose each server's behaviour: a rate of 64 for the
// trickler, SizeCommand::Refused for m_noSize, and a cut after 100 bytes for m_breaker. Each start
// must succeed, or every later test would fail for the wrong reason.
void TestUpdateCheck::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    m_serverRoot = m_sandbox.filePath(QStringLiteral("server"));
    m_appDir = m_sandbox.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_serverRoot));
    QString error;
    QVERIFY2(m_server.start(m_serverRoot, kUser, kPassword, &error), qPrintable(error));
    QVERIFY2(m_trickler.start(m_serverRoot, kUser, kPassword, &error, 64), qPrintable(error));
    QVERIFY2(m_noSize.start(m_serverRoot, kUser, kPassword, &error, 0,
                            updatertest::SizeCommand::Refused),
             qPrintable(error));
    QVERIFY2(m_breaker.start(m_serverRoot, kUser, kPassword, &error, 0,
                             updatertest::SizeCommand::Answered, 100),
             qPrintable(error));
}

// Runs before every row. It removes loose files in the sandbox root, such as the one
// readTxtFileLineEnds writes, then empties the app and server folders and has createFolders make
// the model folders again. Empty folders do not count as files in filesUnder, so a row that fails
// leaves the expected empty list.
void TestUpdateCheck::init() {
    for (const QString& stray : QDir(m_sandbox.path()).entryList(QDir::Files | QDir::Hidden)) {
        QFile::remove(m_sandbox.filePath(stray));
    }
    QDir(m_appDir).removeRecursively();
    QDir(m_serverRoot).removeRecursively();
    QVERIFY(QDir().mkpath(m_serverRoot));
    QVERIFY(QDir().mkpath(m_appDir));
    UpdateCheck(settings(), m_appDir).createFolders();
}

void TestUpdateCheck::cleanupTestCase() {
    m_server.stop();
    m_trickler.stop();
    m_noSize.stop();
    m_breaker.stop();
}

// Accepted texts consist only of ASCII digits, up to nine of them; the rows run from four to nine
// digits, leading zeros included. Rejected rows cover ten digits, empty text, a letter, path text,
// blanks, a sign and digits from another script.
void TestUpdateCheck::versionText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four digits") << "5999" << true;
    QTest::newRow("five digits") << "10000" << true;
    QTest::newRow("nine digits") << "123456789" << true;
    QTest::newRow("leading zeros") << "05999" << true;
    QTest::newRow("ten digits are too long") << "1234567890" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letter inside") << "59a9" << false;
    QTest::newRow("path") << "../../x" << false;
    QTest::newRow("leading blank") << " 5999" << false;
    QTest::newRow("trailing blank") << "5999 " << false;
    QTest::newRow("sign") << "+5999" << false;
    // These characters are decimal digits to Unicode and to QChar::isDigit, so a check based on
    // isDigit would accept them.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0665\u0669\u0669\u0669") << false;
}

void TestUpdateCheck::versionText() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(UpdateCheck::isVersionText(text), accepted);
}

// The server text is taken as a number. For example, 10000 is above 5000 although it sorts before
// it as text, and 05001 counts as 5001. A text that fails isVersionText is never newer, whatever
// the device version is.
void TestUpdateCheck::newerComparesNumbers_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newer");
    QTest::newRow("5999 on the server, 5000 on the device") << 5000 << "5999" << true;
    QTest::newRow("same version") << 5000 << "5000" << false;
    QTest::newRow("older on the server") << 5500 << "5000" << false;
    QTest::newRow("10000 is above 5000 although it sorts before it as text")
        << 5000 << "10000" << true;
    QTest::newRow("999 is below 5000 although it sorts after it as text") << 5000 << "999" << false;
    QTest::newRow("leading zeros count as the number") << 5000 << "05001" << true;
    QTest::newRow("not a version is never newer") << 5000 << "9x" << false;
}

void TestUpdateCheck::newerComparesNumbers() {
    QFETCH(int, device);
    QFETCH(QString, server);
    QFETCH(bool, newer);
    QCOMPARE(UpdateCheck::isNewer(static_cast<quint16>(device), server), newer);
}

// Only product 0x0522 with a version below 5000 is refused. Version 5000 on the same product
// passes, and product 0x0524 or any other product passes whatever its version.
void TestUpdateCheck::gateRefusesOldBaseFirmwareOnly_data() {
    QTest::addColumn<int>("productId");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("refused");
    QTest::newRow("base 4999 refused") << 0x0522 << 4999 << true;
    QTest::newRow("base 0 refused") << 0x0522 << 0 << true;
    QTest::newRow("base 5000 checked") << 0x0522 << 5000 << false;
    QTest::newRow("wheel 1500 never gated") << 0x0524 << 1500 << false;
    QTest::newRow("other product never gated") << 0x0600 << 10 << false;
}

void TestUpdateCheck::gateRefusesOldBaseFirmwareOnly() {
    QFETCH(int, productId);
    QFETCH(int, version);
    QFETCH(bool, refused);
    QCOMPARE(UpdateCheck::refusedByGate(productId, static_cast<quint16>(version)), refused);
}

// init has already run createFolders, so this only lists the folders under file/. The list is
// sorted by name and must match exactly, so any missing or extra folder fails.
void TestUpdateCheck::createFoldersMakesEveryModelFolder() {
    const QStringList folders = QDir(m_appDir + QStringLiteral("/file"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(folders, QStringList({"XTB0110", "XTB0220", "XTB0330", "XTB0332", "XTB0334", "XTB0336",
                                   "XTB0338", "XTB0440", "XTB0550", "XTB0660"}));
}

// Lines end at LF, at CR LF or at a lone CR, and a CR followed by LF counts as one break. Empty
// lines are kept, text without a final terminator still gives a last line, and an empty file gives
// no lines. Example: the bytes CR LF, CR, CR LF, LF, 5999 contain four breaks, which gives four
// empty lines and then 5999.
void TestUpdateCheck::readTxtFileLineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LF") << QByteArray("5999\n6000\n") << QStringList{"5999", "6000"};
    QTest::newRow("CR LF") << QByteArray("5999\r\n6000\r\n") << QStringList{"5999", "6000"};
    QTest::newRow("CR alone") << QByteArray("5999\r6000\r") << QStringList{"5999", "6000"};
    QTest::newRow("mixed") << QByteArray("1\r2\n3\r\n4") << QStringList{"1", "2", "3", "4"};
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\r\n\n5999") << QStringList{"", "", "", "", "5999"};
    QTest::newRow("no terminator at the end") << QByteArray("5999") << QStringList{"5999"};
    QTest::newRow("empty file") << QByteArray("") << QStringList{};
    QTest::newRow("UTF-8 text") << QByteArray("\xe7\x89\x88\r\xe6\x9c\xac")
                                << QStringList{QStringLiteral("版"), QStringLiteral("本")};
}

// read starts with one entry so the final comparison shows that readTxtFile appends lines and
// keeps what was there. A file that does not exist returns -1.
void TestUpdateCheck::readTxtFileLineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = m_sandbox.filePath(QStringLiteral("lines.txt"));
    writeFile(path, bytes);
    QStringList read{QStringLiteral("kept")};
    QCOMPARE(UpdateCheck::readTxtFile(path, &read), 0);
    QCOMPARE(read, QStringList{QStringLiteral("kept")} + lines);
    QCOMPARE(UpdateCheck::readTxtFile(path + QStringLiteral(".none"), &read), -1);
}

// Each row lays out one model folder on the server: a listing named after the model, and
// optionally an image. message is the number the run reports. serverVersion stays empty whenever
// no usable version was read.
void TestUpdateCheck::check_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("model");       // folder of the listing on the server
    QTest::addColumn<QByteArray>("listing");  // null: no listing on the server
    QTest::addColumn<QString>("imageName");   // empty: no image on the server
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("serverVersion");

    // A null array marks a row with no listing on the server. QByteArray("") is not null, so an
    // empty listing is still written as a file.
    const QByteArray none;
    QTest::newRow("listing 5999 for XTB0550 downloads the image into file/XTB0550")
        << 5000 << "XTB0550" << QByteArray("5999\n5000\n") << "5999.bin" << goodImage()
        << Outcome::ImageDownloaded << 5 << "5999";
    QTest::newRow("listing with CRLF line ends")
        << 5000 << "XTB0550" << QByteArray("5999\r\n") << "5999.bin" << goodImage()
        << Outcome::ImageDownloaded << 5 << "5999";
    QTest::newRow("listing with CR-only line ends reads its first line")
        << 5000 << "XTB0550" << QByteArray("5999\r6000\r") << "5999.bin" << goodImage()
        << Outcome::ImageDownloaded << 5 << "5999";
    QTest::newRow("wheel 1500 uses XTB0110")
        << 1500 << "XTB0110" << QByteArray("1600") << "1600.bin" << goodImage()
        << Outcome::ImageDownloaded << 5 << "1600";
    QTest::newRow("10000 is newer than 5000")
        << 5000 << "XTB0550" << QByteArray("10000\n") << "10000.bin" << goodImage()
        << Outcome::ImageDownloaded << 5 << "10000";
    // The image is on the server but is not fetched because it is not newer; the run reports
    // message 3 and keeps no file.
    QTest::newRow("same version on the server")
        << 5000 << "XTB0550" << QByteArray("5000\n") << "5000.bin" << goodImage()
        << Outcome::UpToDate << 3 << "5000";
    QTest::newRow("older version on the server") << 5500 << "XTB0550" << QByteArray("5400\n") << ""
                                                 << none << Outcome::UpToDate << 3 << "5400";
    // The device version falls in no model range, so the run reports message 1 and serverVersion
    // stays empty, although a listing exists.
    QTest::newRow("version 999 lies in no model range")
        << 999 << "XTB0110" << QByteArray("1000\n") << "" << none << Outcome::NoModel << 1 << "";
    QTest::newRow("version 7000 lies in no model range")
        << 7000 << "XTB0660" << QByteArray("7001\n") << "" << none << Outcome::NoModel << 1 << "";
    QTest::newRow("listing missing")
        << 5000 << "XTB0550" << none << "" << none << Outcome::ListingUnreadable << 4 << "";
    QTest::newRow("listing empty") << 5000 << "XTB0550" << QByteArray("") << "" << none
                                   << Outcome::ListingUnreadable << 4 << "";
    QTest::newRow("first line empty") << 5000 << "XTB0550" << QByteArray("\n5999\n") << "" << none
                                      << Outcome::ListingUnreadable << 4 << "";
    // Served at the server's root, where the path would lead.
    QTest::newRow("first line is a path")
        << 5000 << "XTB0550" << QByteArray("../../x\n") << "../x.bin" << goodImage()
        << Outcome::ListingUnreadable << 4 << "";
    QTest::newRow("first line 59a9") << 5000 << "XTB0550" << QByteArray("59a9\n") << "59a9.bin"
                                     << goodImage() << Outcome::ListingUnreadable << 4 << "";
    QTest::newRow("first line with a blank")
        << 5000 << "XTB0550" << QByteArray("5999 \n") << "5999 .bin" << goodImage()
        << Outcome::ListingUnreadable << 4 << "";
    QTest::newRow("first line too long")
        << 5000 << "XTB0550" << QByteArray("99999999999999999999\n") << "" << none
        << Outcome::ListingUnreadable << 4 << "";
    // The listing names 5999 but there is no 5999.bin, so the download fails. The server version
    // is still reported.
    QTest::newRow("image missing on the server: message 6")
        << 5000 << "XTB0550" << QByteArray("5999\n") << "" << none << Outcome::ImageFailed << 6
        << "5999";
    // The image downloads but its header is rejected. The outcome differs from a failed download,
    // yet the message is the same 6 and no file is kept.
    QTest::newRow("image with a broken header is refused: message 6")
        << 5000 << "XTB0550" << QByteArray("5999\n") << "5999.bin" << brokenImage()
        << Outcome::ImageRefused << 6 << "5999";
}

void TestUpdateCheck::check() {
    QFETCH(int, device);
    QFETCH(QString, model);
    QFETCH(QByteArray, listing);
    QFETCH(QString, imageName);
    QFETCH(QByteArray, image);
    QFETCH(Outcome, outcome);
    QFETCH(int, message);
    QFETCH(QString, serverVersion);

    // The listing goes to <model>/<model>.txt and the image sits beside it under the name the row
    // gives.
    const QString folder = m_serverRoot + QLatin1Char('/') + model;
    QVERIFY(QDir().mkpath(folder));
    if (!listing.isNull()) {
        writeFile(folder + QLatin1Char('/') + model + QStringLiteral(".txt"), listing);
    }
    if (!imageName.isEmpty()) {
        writeFile(folder + QLatin1Char('/') + imageName, image);
    }
    // A record of the server's files before the run, so the run can be shown to write and delete
    // nothing there.
    const QStringList serverFiles = filesUnder(m_serverRoot);

    const UpdateCheck::Result result =
        UpdateCheck(settings(), m_appDir).run(static_cast<quint16>(device), true);

    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.message, message);
    QCOMPARE(result.deviceVersion, QString::number(device));
    QCOMPARE(result.serverVersion, serverVersion);

    // Listings are deleted once read; only a good image stays, in its model folder.
    QStringList expected;
    if (outcome == Outcome::ImageDownloaded) {
        const QString relative = QStringLiteral("file/%1/%2").arg(model, imageName);
        expected << relative;
        // Compared as QFileInfo rather than as strings, so two spellings of the same path are
        // equal.
        QCOMPARE(QFileInfo(result.imagePath), QFileInfo(m_appDir + QLatin1Char('/') + relative));
        QCOMPARE(readFile(result.imagePath), image);
    } else {
        QVERIFY(result.imagePath.isEmpty());
    }
    QCOMPARE(filesUnder(m_appDir), expected);
    // Nothing was written anywhere else either.
    QCOMPARE(filesUnder(m_serverRoot), serverFiles);
    // The sandbox total must be the server files plus at most the image, so no temporary or
    // partial file is left anywhere, the sandbox root included.
    QCOMPARE(filesUnder(m_sandbox.path()).size(), serverFiles.size() + expected.size());
}

// With false as the second argument, an up-to-date device gets message -1 instead of 3; the
// outcome and server version stay the same.
void TestUpdateCheck::upToDateWithoutPowerRaisesNoMessage() {
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), "5000\n");
    const UpdateCheck::Result result = UpdateCheck(settings(), m_appDir).run(5000, false);
    QCOMPARE(result.outcome, Outcome::UpToDate);
    QCOMPARE(result.message, -1);
    QCOMPARE(result.serverVersion, QStringLiteral("5000"));
}

// loadImage is given the listing's path on the server. With no listing there, it fails as
// ListingUnreadable with message 4 and leaves no file.
void TestUpdateCheck::imageWithoutListingIsMessageFour() {
    const UpdateCheck::Result result =
        UpdateCheck(settings(), m_appDir).loadImage(QStringLiteral("XTB0550/XTB0550.txt"));
    QCOMPARE(result.outcome, Outcome::ListingUnreadable);
    QCOMPARE(result.message, 4);
    QCOMPARE(filesUnder(m_appDir), QStringList());
}

void TestUpdateCheck::serverDownIsMessageFourAndQuiet_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("server down") << "down";
    QTest::newRow("wrong password") << "password";
    QTest::newRow("server reachable, check succeeds") << "none";
}

// The down row uses a port nothing listens on, and the password row adds -old so the login fails.
// Both must end in message 4, print the listing URL and keep the password out of the output. The
// none row shows that a normal run still works while output is captured.
void TestUpdateCheck::serverDownIsMessageFourAndQuiet() {
    QFETCH(QString, failure);
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), "5999\n");
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), goodImage());
    ServerSettings s = settings();
    if (failure == QLatin1String("down")) {
        s.port = updatertest::closedPort();
    } else if (failure == QLatin1String("password")) {
        s.password = kPassword + QStringLiteral("-old");
    }

    updatertest::OutputCapture capture;
    qDebug() << "capture check";  // the handler is in place
    const UpdateCheck::Result result = UpdateCheck(s, m_appDir).run(5000, true);
    const QByteArray output = capture.finish();

    QVERIFY2(output.contains("capture check"), output);
    // Checked before the early return, so a successful run must not print the password either.
    QVERIFY2(!output.contains(kPassword.toUtf8()), output);
    if (failure == QLatin1String("none")) {
        QCOMPARE(result.outcome, Outcome::ImageDownloaded);
        return;
    }
    QCOMPARE(result.outcome, Outcome::ListingUnreadable);
    QCOMPARE(result.message, 4);
    // The printed URL is the one url() builds, with host and port only and no login.
    QVERIFY2(output.contains(
                 QStringLiteral("ftp://127.0.0.1:%1/XTB0550/XTB0550.txt").arg(s.port).toUtf8()),
             output);
    QCOMPARE(filesUnder(m_appDir), QStringList());
}

// A listing may be at most 64 KiB and an image at most 16 MiB. Each limit is tried at exactly that
// size and just above it, once with a server that announces SIZE and once with m_noSize, where
// only the download's own byte count can refuse the file. Trickling rows serve 20000 bytes at 64
// bytes a second, which would take over five minutes without the time-out.
void TestUpdateCheck::boundedTransfers_data() {
    QTest::addColumn<Server>("server");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("message");

    const int listingLimit = 64 * 1024;
    const int imageLimit = 16 * 1024 * 1024;
    QTest::newRow("a trickling listing ends in message 4")
        << Server::Trickling << listingOfSize("5999", 20000) << goodImage()
        << Outcome::ListingUnreadable << 4;
    QTest::newRow("a trickling image ends in a failed download: message 6")
        << Server::Trickling << QByteArray("5999\n") << imageOfSize(20000) << Outcome::ImageFailed
        << 6;
    QTest::newRow("a listing over 64 KiB ends in message 4")
        << Server::Plain << listingOfSize("5999", listingLimit + 1) << goodImage()
        << Outcome::ListingUnreadable << 4;
    QTest::newRow("a listing of exactly 64 KiB is read")
        << Server::Plain << listingOfSize("5999", listingLimit) << goodImage()
        << Outcome::ImageDownloaded << 5;
    QTest::newRow("an image broken off after 100 bytes ends in a failed download: message 6")
        << Server::BreakingOff << QByteArray("5999\n") << goodImage() << Outcome::ImageFailed << 6;
    // 8 bytes over the limit keeps the size a multiple of 8, as imageOfSize requires.
    QTest::newRow("an image over 16 MiB ends in a failed download: message 6")
        << Server::Plain << QByteArray("5999\n") << imageOfSize(imageLimit + 8)
        << Outcome::ImageFailed << 6;
    QTest::newRow("an image of exactly 16 MiB is downloaded")
        << Server::Plain << QByteArray("5999\n") << imageOfSize(imageLimit)
        << Outcome::ImageDownloaded << 5;
    QTest::newRow("size not announced: a listing over 64 KiB ends in message 4")
        << Server::WithoutSize << listingOfSize("5999", listingLimit + 1) << goodImage()
        << Outcome::ListingUnreadable << 4;
    QTest::newRow("size not announced: a listing of exactly 64 KiB is read")
        << Server::WithoutSize << listingOfSize("5999", listingLimit) << goodImage()
        << Outcome::ImageDownloaded << 5;
    QTest::newRow("size not announced: an image over 16 MiB ends in a failed download: message 6")
        << Server::WithoutSize << QByteArray("5999\n") << imageOfSize(imageLimit + 8)
        << Outcome::ImageFailed << 6;
    QTest::newRow("size not announced: an image of exactly 16 MiB is downloaded")
        << Server::WithoutSize << QByteArray("5999\n") << imageOfSize(imageLimit)
        << Outcome::ImageDownloaded << 5;
}

void TestUpdateCheck::boundedTransfers() {
    QFETCH(Server, server);
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, image);
    QFETCH(Outcome, outcome);
    QFETCH(int, message);
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/XTB0550.txt"), listing);
    writeFile(m_serverRoot + QStringLiteral("/XTB0550/5999.bin"), image);
    ServerSettings s = settings();
    if (server == Server::Trickling) {
        s.port = m_trickler.port();
    } else if (server == Server::WithoutSize) {
        s.port = m_noSize.port();
    } else if (server == Server::BreakingOff) {
        s.port = m_breaker.port();
    }
    // A short time-out keeps the trickling rows quick; it also sets the time bound checked below.
    s.timeoutSeconds = 2;

    updatertest::OutputCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateCheck::Result result = UpdateCheck(s, m_appDir).run(5000, true);
    // Whole seconds, rounded down.
    const qint64 seconds = elapsed.elapsed() / 1000;
    const QByteArray output = capture.finish();

    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.message, message);
    // At the trickling rate the listing alone would take minutes; a check holds its busy dialog
    // only for about the time-out of each transfer (the image check fetches the listing twice).
    QVERIFY2(seconds < 3 * s.timeoutSeconds + 10, qPrintable(QString::number(seconds)));
    if (outcome == Outcome::ImageDownloaded) {
        QCOMPARE(filesUnder(m_appDir), QStringList{"file/XTB0550/5999.bin"});
        QCOMPARE(readFile(result.imagePath), image);
    } else {
        // A failed transfer like any other: its error line, and no file, not even a partial one.
        QVERIFY2(output.contains("curl told us "), output);
        QCOMPARE(filesUnder(m_appDir), QStringList());
        QVERIFY(result.imagePath.isEmpty());
    }
}

// Creates a QCoreApplication without a GUI; unlike the settings test, this one has an application
// object.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updater_updatecheck.moc"
