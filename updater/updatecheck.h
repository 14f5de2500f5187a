#pragma once

#include "serversettings.h"

#include <QString>
#include <QStringList>

// The server side of the update check: from the device's firmware version to the model folder,
// the folder's listing on the update server and, when the server has a newer firmware, the
// downloaded image in the local download folder <appDir>/file/<model>/. Blocking; runs on the
// worker thread. Touches no widget: the window turns the Result into messages and widget changes.
//
// A listing counts as read only when its first line is a decimal version: 1 to 9 digits and
// nothing else. Anything else, like a missing or empty listing, is "could not be read"
// (message 4), so no text from the server ever becomes part of a local path. Versions compare
// as numbers. An image is offered only when it arrived whole and has a valid image structure.
// Downloads are bounded as ftpdownload says (a listing at kMaxListingBytes, an image at
// kMaxImageBytes); a transfer ended by a bound fails like any other.
class UpdateCheck final {
public:
    enum class Outcome {
        NoModel,            // the version lies in no model range: message 1
        ListingUnreadable,  // the listing was not fetched, is empty or not a version: message 4
        UpToDate,           // the server has nothing newer: message 3 when `power`
        ImageDownloaded,    // a newer image is ready at imagePath: message 5
        ImageListingUnreadable,  // newer, but fetching the listing again failed: message 4
        ImageFailed,             // newer, but the image did not arrive whole: message 6
        ImageRefused,            // newer, but the downloaded file is no image: message 6
    };

    struct Result {
        Outcome outcome = Outcome::NoModel;
        int message = -1;       // number of the check's message to show; -1: none
        QString deviceVersion;  // the firmware version as decimal text
        QString serverVersion;  // the listing's first line; empty unless the listing was read
        QString imagePath;      // local path of the image; empty unless ImageDownloaded
    };

    UpdateCheck(const ServerSettings& settings, const QString& appDir);

    // Steps from the model choice to the version label. `power` false suppresses message 3.
    Result run(quint16 firmwareVersion, bool power);

    // Fetches the listing at serverPath into <appDir>/file/<savePath>, reads it by lines and
    // deletes it. 0 with *lines set when its first line is a version; -1 otherwise (*lines
    // untouched).
    int loadListing(const QString& serverPath, const QString& savePath, QStringList* lines);

    // Fetches the listing again and downloads "/<model>/<version>.<suffix>" into the model
    // folder. The model is the first seven characters of listingPath.
    Result loadImage(const QString& listingPath, const QString& suffix = QStringLiteral("bin"));

    // Creates <appDir>/file and one subfolder per model code.
    void createFolders() const;

    // <appDir>/file
    QString downloadFolder() const;

    // Reads a UTF-8 text file by lines, each ended by LF, CR LF or CR alone (without terminators;
    // empty lines kept). 0 or -1.
    static int readTxtFile(const QString& path, QStringList* lines);
    // 1 to 9 decimal digits and nothing else.
    static bool isVersionText(const QString& text);
    // True when the server's version (a version text) is above the device's, as numbers.
    static bool isNewer(quint16 deviceVersion, const QString& serverVersion);
    // The base build (product 0x0522) refuses firmware 4999 and below; other builds never.
    static bool refusedByGate(int productId, quint16 firmwareVersion);

private:
    ServerSettings m_settings;
    QString m_appDir;
};
