#pragma once

#include <QString>

// Where the update server is and how to log in. Read from the INI file "updater.ini" beside the
// program (group "Server": Host, User, Password, Port, Timeout); each value can be overridden by
// an environment variable (TORVAKE_FTP_HOST, TORVAKE_FTP_USER, TORVAKE_FTP_PASSWORD,
// TORVAKE_FTP_PORT, TORVAKE_FTP_TIMEOUT), which tests use to point at their own server.
// There are no built-in credentials: without a host no download is attempted.
// The password is never written to any output; url() never carries the login.
// Plain value type, any thread.
struct ServerSettings {
    static constexpr int kDefaultPort = 21;
    static constexpr int kDefaultTimeoutSeconds = 20;

    QString host;      // host name or IP address; empty when not configured or not a valid host
    QString user;      // empty: anonymous login
    QString password;  // never printed
    int port = kDefaultPort;  // 1..65535
    // Connect and response limit, and the period over which a transfer must keep up its speed
    // floor; 1..600.
    int timeoutSeconds = kDefaultTimeoutSeconds;

    // Reads <appDir>/updater.ini, then applies the environment overrides. A port or time-out
    // that is not a number in range keeps its default; a host QUrl rejects is dropped.
    static ServerSettings load(const QString& appDir);
    static QString iniPath(const QString& appDir);

    bool hasHost() const { return !host.isEmpty(); }

    // "ftp://<host>:<port>/" followed by the server path, percent-encoded except for "/"; an
    // image path that begins with "/" therefore gives two slashes after the authority.
    // Carries no user name or password, so it may be shown. Empty without a host.
    QString url(const QString& serverPath) const;
};
