/*
 * Decides from the device's firmware version whether the update server offers something newer, and
 * fetches it. run() picks the model and reads its listing through loadListing, then compares the
 * listing's first line with the device version as numbers. When the server's version is newer,
 * run() calls loadImage, which reads the listing again, then downloads and checks the image. Each
 * listing is downloaded, read and deleted at once. Only a digits-only first line is accepted, so
 * the only server text that reaches a local path is a version.
 */
#include "updatecheck.h"

#include "firmwareimage.h"
#include "ftpdownload.h"
#include "modeltable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

constexpr int kMaxVersionDigits = 9;  // fits an int, far above any real version
constexpr int kModelCodeLength = 7;
constexpr int kBaseProductId = 0x0522;
constexpr int kLowestBaseFirmware = 5000;

}  // namespace

UpdateCheck::UpdateCheck(const ServerSettings& settings, const QString& appDir)
    : m_settings(settings), m_appDir(appDir) {}

QString UpdateCheck::downloadFolder() const {
    return m_appDir + QStringLiteral("/file");
}

// mkpath creates missing parent folders and succeeds on folders that already exist, so calling
// this again changes nothing.
void UpdateCheck::createFolders() const {
    QDir().mkpath(downloadFolder());
    for (const QString& code : modeltable::modelCodes()) {
        QDir().mkpath(downloadFolder() + QLatin1Char('/') + code);
    }
}

bool UpdateCheck::isVersionText(const QString& text) {
    // Only ASCII '0' to '9' pass, checked one character at a time, and the length cap makes
    // "999999999" the largest accepted value.
    if (text.isEmpty() || text.size() > kMaxVersionDigits) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool UpdateCheck::isNewer(quint16 deviceVersion, const QString& serverVersion) {
    // Versions compare as integers, so "06000" equals 6000: device 5999 against "6000" is newer,
    // but against "05999" it is not.
    return isVersionText(serverVersion) && serverVersion.toLongLong() > deviceVersion;
}

bool UpdateCheck::refusedByGate(int productId, quint16 firmwareVersion) {
    // For example, product 0x0522 with firmware 4999 is refused and with 5000 accepted; any other
    // product is never refused.
    return productId == kBaseProductId && firmwareVersion < kLowestBaseFirmware;
}

int UpdateCheck::readTxtFile(const QString& path, QStringList* lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Opened without the text flag, which would drop every carriage return: a listing written
    // with CR line ends ("5999\r6000\r") would read as one line 59996000.
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    // CR LF is tried before a lone CR, so one CR LF line end splits only once: "6000\r\n" gives
    // ["6000", ""].
    QStringList read = stream.readAll().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The last line end ends a line; it does not start an empty one.
    if (read.last().isEmpty()) {
        read.removeLast();
    }
    *lines += read;
    return 0;
}

int UpdateCheck::loadListing(const QString& serverPath, const QString& savePath,
                             QStringList* lines) {
    const QString base = downloadFolder() + QLatin1Char('/');
    const QString target = ftpdownload::localTarget(serverPath, base);
    if (!target.isEmpty()) {
        // Makes sure the target's parent folder exists before the download writes into it.
        QDir().mkpath(QFileInfo(target).path());
    }
    // The result is not needed: reading the file decides, and a failed download (an oversize
    // listing among them) leaves none.
    ftpdownload::download(m_settings, serverPath, base, ftpdownload::kMaxListingBytes);

    const QString local = ftpdownload::localTarget(savePath, base);
    QStringList read;
    if (local.isEmpty() || readTxtFile(local, &read) != 0) {
        return -1;
    }
    // The file is deleted before its content is checked, so neither an accepted nor a refused
    // listing is left for a later check to read.
    QFile::remove(local);
    if (read.isEmpty() || !isVersionText(read.first())) {
        if (!read.isEmpty()) {
            qDebug() << "listing refused: its first line is not a version";
        }
        return -1;
    }
    *lines = read;
    return 0;
}

UpdateCheck::Result UpdateCheck::loadImage(const QString& listingPath, const QString& suffix) {
    Result result;
    QStringList lines;
    if (loadListing(listingPath, listingPath, &lines) != 0) {
        result.outcome = Outcome::ListingUnreadable;
        result.message = 4;
        return result;
    }
    result.serverVersion = lines.first();

    const QString base = downloadFolder() + QLatin1Char('/');
    const QString model = listingPath.left(kModelCodeLength);
    // The version is digits only, so version "6000" with suffix "bin" gives "/<first seven
    // characters of listingPath>/6000.bin".
    const QString serverPath = QStringLiteral("/%1/%2.%3").arg(model, lines.first(), suffix);
    const int rc = ftpdownload::download(m_settings, serverPath, base, ftpdownload::kMaxImageBytes);
    const QString local = ftpdownload::localTarget(serverPath, base);
    if (rc != 0 || local.isEmpty() || !QFile::exists(local)) {
        result.outcome = Outcome::ImageFailed;
        result.message = 6;
        return result;
    }
    // No checksum exists; at least never offer a file that the upload would refuse.
    if (!FirmwareImage::fromFile(local).isValid()) {
        qDebug() << "downloaded image refused:" << m_settings.url(serverPath);
        // The file is removed so that a refused image is never found later in the model folder.
        QFile::remove(local);
        result.outcome = Outcome::ImageRefused;
        result.message = 6;
        return result;
    }
    result.outcome = Outcome::ImageDownloaded;
    result.message = 5;
    result.imagePath = local;
    return result;
}

UpdateCheck::Result UpdateCheck::run(quint16 firmwareVersion, bool power) {
    Result result;
    result.deviceVersion = QString::number(firmwareVersion);

    ModelFolder model;
    if (!modeltable::modelForVersion(firmwareVersion, &model)) {
        result.outcome = Outcome::NoModel;
        result.message = 1;
        return result;
    }

    QStringList lines;
    if (loadListing(model.listingPath, model.listingPath, &lines) != 0) {
        result.outcome = Outcome::ListingUnreadable;
        result.message = 4;
        return result;
    }
    const QString serverVersion = lines.first();

    if (isNewer(firmwareVersion, serverVersion)) {
        const Result image = loadImage(model.listingPath);
        // A failure of the second listing read is kept apart from a failure of the first; both
        // carry message 4.
        result.outcome = image.outcome == Outcome::ListingUnreadable
                             ? Outcome::ImageListingUnreadable
                             : image.outcome;
        result.message = image.message;
        result.imagePath = image.imagePath;
    } else {
        result.outcome = Outcome::UpToDate;
        result.message = power ? 3 : -1;
    }
    // The label shows the first listing's version, as the check read it.
    result.serverVersion = serverVersion;
    return result;
}
