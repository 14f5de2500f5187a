#pragma once

#include "serversettings.h"

#include <QString>

// Downloads one server file into one local file over FTP with libcurl's easy interface.
// Blocking; runs on the calling thread (the updater's worker). One download at a time per
// process: libcurl is initialised and cleaned up around every call.
//
// The file lands at cleanPath(localBase + "/" + serverPath) and never outside localBase. It is
// written under a temporary name (target + ".part") and renamed on success, so the target
// exists after the call only when the transfer succeeded; an older file of that name is removed
// first. A server that sends no data creates no file (result 0 nonetheless).
// Every transfer is bounded, so a broken or hostile server cannot hold the worker or fill the
// disk: a dead or silent server ends the call after about settings.timeoutSeconds (connect and
// server-response time-outs); a transfer that stays below kMinBytesPerSecond for that many
// seconds, that runs longer than kMaxTransferSeconds in all, or that passes maxBytes is
// aborted. An aborted transfer is a failed one: no file is left.
// A failure writes one line "curl told us <code>: <url>" to stderr; the URL carries no login.
namespace ftpdownload {

// Any firmware server delivers faster than this.
constexpr qint64 kMinBytesPerSecond = 1024;
// Longest time one transfer may take, however steadily it runs.
constexpr int kMaxTransferSeconds = 600;
// Larger than any real listing (its first line is all that is used) and any real image.
constexpr qint64 kMaxListingBytes = 64 * 1024;
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;

// libcurl's result code: 0 = success. A server path that would leave localBase, holds a ".."
// element or control characters, or settings without a host give CURLE_URL_MALFORMAT (3)
// without any network traffic; a file that cannot be written gives CURLE_WRITE_ERROR (23); a
// file larger than maxBytes gives CURLE_FILESIZE_EXCEEDED (63); a transfer below the speed floor
// or over the total time gives CURLE_OPERATION_TIMEDOUT (28).
int download(const ServerSettings& settings, const QString& serverPath, const QString& localBase,
             qint64 maxBytes = kMaxImageBytes);

// The local file a download of serverPath into localBase writes; empty when the path is refused.
QString localTarget(const QString& serverPath, const QString& localBase);

}  // namespace ftpdownload
