/*
 * Fetches one FTP file with libcurl into a temporary ".part" file beside its target and renames it
 * to the target only on success. localTarget checks the server path and maps it under the local
 * folder. download builds the URL, removes any old target and sets up one easy handle with
 * time-outs, a speed floor and a size cap; writeBlock then streams each block into a WriteTarget.
 * writeBlock counts bytes against the cap and opens the file on the first block, so afterwards the
 * WriteTarget's file pointer tells whether anything was written. A CurlGlobal guard brackets each
 * download with libcurl's global init and cleanup.
 */
#include "ftpdownload.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// State shared between download and writeBlock through CURLOPT_WRITEDATA; tooLarge records that
// writeBlock refused a block, so the result can be reported as a size failure instead of a write
// error.
struct WriteTarget {
    QByteArray fileName;  // local 8-bit encoding
    FilePtr file{nullptr, &std::fclose};
    qint64 maxBytes = 0;
    qint64 written = 0;
    bool tooLarge = false;
};

// The file is created on the first block, so a server that sends nothing leaves no file.
size_t writeBlock(char* data, size_t size, size_t count, void* userData) {
    auto* target = static_cast<WriteTarget*>(userData);
    // The test subtracts instead of adding, so written + bytes cannot overflow: with maxBytes 1000
    // and written 900, a 200-byte block gives 200 > 100 and is refused, while a 100-byte block is
    // accepted.
    const qint64 bytes = qint64(size * count);
    // The server need not announce the size, so the count decides.
    if (bytes > target->maxBytes - target->written) {
        target->tooLarge = true;
        return 0;  // not the block size: libcurl aborts the transfer
    }
    target->written += bytes;
    if (!target->file) {
        target->file.reset(std::fopen(target->fileName.constData(), "wb"));
        if (!target->file) {
            return static_cast<size_t>(
                -1);  // not the block size: libcurl aborts with a write error
        }
    }
    // libcurl passes size 1, so the item count fwrite returns is the byte count; a short write
    // returns less than was handed over, which libcurl treats as a write error.
    return std::fwrite(data, size, count, target->file.get());
}

class CurlGlobal final {
public:
    // The init result is kept so cleanup runs only after an init that succeeded, and download
    // skips the transfer when it failed.
    CurlGlobal() : m_rc(curl_global_init(CURL_GLOBAL_ALL)) {}
    ~CurlGlobal() {
        if (m_rc == CURLE_OK) {
            curl_global_cleanup();
        }
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    CURLcode result() const { return m_rc; }

private:
    CURLcode m_rc;
};

void reportFailure(int rc, const QString& url) {
    std::fprintf(stderr, "curl told us %d: %s\n", rc, url.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

namespace ftpdownload {

QString localTarget(const QString& serverPath, const QString& localBase) {
    if (serverPath.isEmpty() || localBase.isEmpty() || serverPath.endsWith(QLatin1Char('/'))) {
        return QString();
    }
    // Control characters (0x00 to 0x1f and 0x7f) and backslashes anywhere in the path are refused.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f\\\\]"));
    if (serverPath.contains(control)) {
        return QString();
    }
    const QStringList elements = serverPath.split(QLatin1Char('/'));
    // Both "." and ".." are refused as elements before cleaning could fold them away.
    if (elements.contains(QStringLiteral("..")) || elements.contains(QStringLiteral("."))) {
        return QString();
    }
    const QString base = QDir::cleanPath(QDir(localBase).absolutePath());
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + serverPath);
    // The prefix includes the trailing "/": base "/tmp/up" and target "/tmp/update/x" do not
    // match, while a bare startsWith(base) would accept the pair.
    if (!target.startsWith(base + QLatin1Char('/'))) {
        return QString();
    }
    return target;
}

int download(const ServerSettings& settings, const QString& serverPath, const QString& localBase,
             qint64 maxBytes) {
    // An empty URL or a refused path ends the call before libcurl is initialised; the message
    // shows the server path when there is no URL to show.
    const QString url = settings.url(serverPath);
    const QString target = localTarget(serverPath, localBase);
    if (url.isEmpty() || target.isEmpty()) {
        reportFailure(CURLE_URL_MALFORMAT, url.isEmpty() ? serverPath : url);
        return CURLE_URL_MALFORMAT;
    }
    // A leftover of an earlier run must not pass for this download's result.
    QFile::remove(target);
    // The partial file sits in the target's folder, so the final rename stays within one folder.
    const QString partial = target + QStringLiteral(".part");

    CurlGlobal global;
    int rc = global.result();
    WriteTarget write;
    write.fileName = QFile::encodeName(partial);
    write.maxBytes = maxBytes;
    if (rc == CURLE_OK) {
        std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), &curl_easy_cleanup);
        if (!handle) {
            rc = CURLE_FAILED_INIT;
        } else {
            CURL* h = handle.get();
            const QByteArray urlBytes = url.toLatin1();
            const QByteArray user = settings.user.toUtf8();
            const QByteArray password = settings.password.toUtf8();
            const long timeout = settings.timeoutSeconds;
            curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
            if (!user.isEmpty()) {
                // Kept out of the URL, so the URL can be shown in messages.
                curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
                curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
            }
#if LIBCURL_VERSION_NUM >= 0x075500
            // Only built against libraries that have this option; with older ones the transfer is
            // not limited to FTP here.
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
#endif
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBlock);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &write);
            // Worker thread: no signals for time-outs.
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
            // One settings value serves three limits: the connect, each server reply, and the
            // window over which the speed floor is measured. With 20 seconds, a transfer that
            // stays below 1024 bytes per second for 20 seconds is aborted.
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
            curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(kMinBytesPerSecond));
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
            curl_easy_setopt(h, CURLOPT_TIMEOUT, long(kMaxTransferSeconds));
            // Refused before any data when the server announces the size.
            curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
            rc = curl_easy_perform(h);
            // libcurl reports a refused block as a write error; tooLarge turns it into the size
            // error the header promises.
            if (write.tooLarge) {
                rc = CURLE_FILESIZE_EXCEEDED;
            }
        }
    }

    // A file is closed, renamed or removed only if writeBlock opened one; when no data arrived
    // there is none, and rc stays as curl_easy_perform gave it.
    if (write.file) {
        // release hands the FILE to fclose here, so the unique_ptr deleter does not close it a
        // second time; a failing close can mean unflushed data, so it fails a download that
        // otherwise succeeded.
        if (std::fclose(write.file.release()) != 0 && rc == CURLE_OK) {
            rc = CURLE_WRITE_ERROR;
        }
        if (rc == CURLE_OK &&
            std::rename(write.fileName.constData(), QFile::encodeName(target).constData()) != 0) {
            rc = CURLE_WRITE_ERROR;
        }
        // Any failure, including one that comes after some blocks were written, removes the
        // partial file; with the target already removed above, neither name holds partial data.
        if (rc != CURLE_OK) {
            QFile::remove(partial);
        }
    }
    if (rc != CURLE_OK) {
        reportFailure(rc, url);
    }
    return rc;
}

}  // namespace ftpdownload
