/*
 * Builds the update server's settings from an optional INI file and then from environment
 * variables, where each variable that is set replaces the file's value. load() gathers port and
 * time-out as text so that both sources pass through one range check. It clears any host that is
 * neither a plain name nor an IPv6 address. url() then joins host, port and a percent-encoded path
 * into an FTP address that never holds the user or password.
 */
#include "serversettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

// Accepts trimmed decimal text within low..high and otherwise returns fallback: for the port, "
// 8021 " gives 8021, while "0", "70000", "21x" or empty text give 21.
int boundedNumber(const QString& text, int low, int high, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= low && value <= high ? value : fallback;
}

// An environment variable that is set (even to an empty text) overrides the file.
bool overrideFrom(const char* name, QString* value) {
    if (!qEnvironmentVariableIsSet(name)) {
        return false;
    }
    *value = qEnvironmentVariable(name);
    return true;
}

bool isIpv6(const QString& host) {
    QHostAddress address;
    return host.contains(QLatin1Char(':')) && address.setAddress(host) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
}

// A host name, an IPv4 address or an IPv6 address; nothing that could carry a login, a port
// or a path into the URL.
bool isValidHost(const QString& host) {
    // Matches 1 to 253 letters, digits, dots and hyphens that start and end with a letter or
    // digit, so dotted IPv4 text matches too; text with '@', '/', ':' or a space never does.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    return name.match(host).hasMatch() || isIpv6(host);
}

}  // namespace

QString ServerSettings::iniPath(const QString& appDir) {
    return QDir(appDir).filePath(QStringLiteral("updater.ini"));
}

ServerSettings ServerSettings::load(const QString& appDir) {
    ServerSettings settings;
    QString portText;
    QString timeoutText;

    const QString path = iniPath(appDir);
    if (QFileInfo::exists(path)) {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Server"));
        settings.host = ini.value(QStringLiteral("Host")).toString();
        settings.user = ini.value(QStringLiteral("User")).toString();
        settings.password = ini.value(QStringLiteral("Password")).toString();
        portText = ini.value(QStringLiteral("Port")).toString();
        timeoutText = ini.value(QStringLiteral("Timeout")).toString();
    }
    // A host variable that is set but empty blanks the file's host, and the empty host then fails
    // the check below, which leaves no host at all.
    overrideFrom("TORVAKE_FTP_HOST", &settings.host);
    overrideFrom("TORVAKE_FTP_USER", &settings.user);
    overrideFrom("TORVAKE_FTP_PASSWORD", &settings.password);
    overrideFrom("TORVAKE_FTP_PORT", &portText);
    overrideFrom("TORVAKE_FTP_TIMEOUT", &timeoutText);

    settings.port = boundedNumber(portText, 1, 65535, kDefaultPort);
    settings.timeoutSeconds = boundedNumber(timeoutText, 1, 600, kDefaultTimeoutSeconds);
    settings.host = settings.host.trimmed();
    // A host that would change the URL's meaning ("user@evil", "a/b", "x:1") is refused.
    if (!isValidHost(settings.host)) {
        settings.host.clear();
    }
    return settings;
}

QString ServerSettings::url(const QString& serverPath) const {
    if (host.isEmpty()) {
        return QString();
    }
    const QString name = isIpv6(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("ftp://") + name + QLatin1Char(':') + QString::number(port) +
           QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(serverPath, "/"));
}
