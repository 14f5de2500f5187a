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
// A dead or silent server ends the call after about settings.timeoutSeconds: connect time-out,
// server-response time-out, and a low-speed limit of 1 byte/s over that many seconds.
// A failure writes one line "curl told us <code>: <url>" to stderr; the URL carries no login.
namespace ftpdownload {

// libcurl's result code: 0 = success. A server path that would leave localBase, holds a ".."
// element or control characters, or settings without a host give CURLE_URL_MALFORMAT (3)
// without any network traffic; a file that cannot be written gives CURLE_WRITE_ERROR (23).
int download(const ServerSettings& settings, const QString& serverPath, const QString& localBase);

// The local file a download of serverPath into localBase writes; empty when the path is refused.
QString localTarget(const QString& serverPath, const QString& localBase);

}  // namespace ftpdownload
