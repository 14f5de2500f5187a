#pragma once
// Pure helpers of the libudev side of the hidraw backend: reading the kernel's HID_ID,
// building interface paths in the Windows form, choosing the uevent source and which events
// become device-change messages. No device or libudev involved, so they are tested alone.

#include "hid.h"

#include <QByteArray>
#include <QString>

namespace hid {

// Parses the kernel's HID_ID value "bus:vendor:product" in hexadecimal, as in
// "0003:00000483:00000522". False (and *out unchanged) when malformed or when vendor or
// product does not fit in 16 bits.
bool parseHidId(const QByteArray& value, Attributes* out);

// The value of `key` in the text of a sysfs uevent file (lines "KEY=value"); empty when
// the key is absent.
QByteArray ueventValue(const QByteArray& uevent, const QByteArray& key);

// The interface path of a HID interface in the Windows form, vendor and product in upper-case
// hexadecimal: "\\?\HID#VID_0483&PID_0522#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}".
QString interfaceName(const Attributes& ids, const QString& instance);

// The netlink source a uevent monitor listens to. "udev" when udevd runs, that is when its
// control socket `control` exists in udevRunFolder (normally /run/udev), as libudev's
// udev_queue_get_udev_is_active() decides: udevd sends an event once it has applied its rules,
// so a new hidraw node already has the user's access. "kernel" where no udevd runs (containers,
// build machines): there the "udev" source never sends anything.
QByteArray ueventSource(const QString& udevRunFolder);

// One kernel uevent as the monitor sees it, reduced to what a message needs.
struct Uevent {
    QByteArray action;     // "add", "remove", "bind", "change", ...
    QByteArray subsystem;  // "hidraw", "hid", ...
    QString hidSysname;    // sysfs name of the HID device, e.g. "0003:0483:0522.0001"
    QByteArray hidId;      // its HID_ID value
};

// One plug of a HID interface gives one arrival (its hidraw node was added, so it can be
// opened at once); one unplug gives one removal (its HID device was removed; the event itself
// carries HID_ID because sysfs is gone by then). True and *out filled for those two events,
// false for every other event or when HID_ID is malformed. The instance part of the name is
// the HID device's sysfs name in both, so an arrival and its removal carry the same name.
bool deviceChangeFromUevent(const Uevent& event, DeviceChange* out);

}  // namespace hid
