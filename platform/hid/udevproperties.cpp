/*
 * Text helpers behind the uevent monitor. deviceChangeFromUevent() picks the event kind from
 * subsystem and action, parses HID_ID with parseHidId(), and builds the name with interfaceName(),
 * using the HID device's sysfs name as the instance part.
 */
#include "udevproperties.h"

#include <QFileInfo>
#include <QList>

#include <cctype>

namespace hid {

namespace {

// Only hexadecimal digits pass, at most 8, so the value fits in 32 bits: "00000483" gives 0x483,
// while "0x483" or " 483" is refused.
bool parseHex(const QByteArray& text, quint32* out) {
    if (text.isEmpty() || text.size() > 8)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    bool ok = false;
    *out = text.toUInt(&ok, 16);
    return ok;
}

}  // namespace

bool parseHidId(const QByteArray& value, Attributes* out) {
    // Trimming drops the file's trailing newline: "0003:00000483:00000522\n" splits into three
    // parts, giving vendor 0x0483 and product 0x0522; the bus part is checked but not kept.
    const QList<QByteArray> parts = value.trimmed().split(':');
    if (parts.size() != 3)
        return false;
    quint32 bus = 0, vendor = 0, product = 0;
    if (!parseHex(parts[0], &bus) || !parseHex(parts[1], &vendor) || !parseHex(parts[2], &product))
        return false;
    // "0001FFFF" parses but does not fit in 16 bits, so it is refused.
    if (vendor > 0xFFFF || product > 0xFFFF)
        return false;
    out->vendorId = quint16(vendor);
    out->productId = quint16(product);
    return true;
}

QByteArray ueventValue(const QByteArray& uevent, const QByteArray& key) {
    // The '=' in the prefix stops key "HID" from matching a "HID_ID=" line; the first matching
    // line wins.
    const QByteArray prefix = key + '=';
    for (const QByteArray& line : uevent.split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QByteArray();
}

QString interfaceName(const Attributes& ids, const QString& instance) {
    // Zero-padded to four digits: 0xabc gives "0ABC".
    const auto hex4 = [](quint16 v) {
        return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("\\\\?\\HID#VID_%1&PID_%2#%3#{4d1e55b2-f16f-11cf-88cb-001111000030}")
        .arg(hex4(ids.vendorId), hex4(ids.productId), instance);
}

QByteArray ueventSource(const QString& udevRunFolder) {
    // Any kind of file: libudev only asks whether the name exists.
    return QFileInfo::exists(udevRunFolder + QStringLiteral("/control"))
               ? QByteArrayLiteral("udev")
               : QByteArrayLiteral("kernel");
}

bool deviceChangeFromUevent(const Uevent& event, DeviceChange* out) {
    quint32 type = 0;
    if (event.subsystem == "hidraw" && event.action == "add")
        type = DeviceChange::Arrival;
    else if (event.subsystem == "hid" && event.action == "remove")
        type = DeviceChange::RemoveComplete;
    else
        return false;
    Attributes ids;
    // Example: ids 0483/0522 and sysname "0003:0483:0522.0001" give the name
    // "\\?\HID#VID_0483&PID_0522#0003:0483:0522.0001#{...}".
    if (event.hidSysname.isEmpty() || !parseHidId(event.hidId, &ids))
        return false;
    out->event = type;
    out->deviceType = DeviceChange::DeviceInterfaceType;
    out->name = interfaceName(ids, event.hidSysname);
    return true;
}

}  // namespace hid
