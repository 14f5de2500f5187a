/*
 * Turns netlink uevents into DeviceChange messages emitted through a Notifier. create() builds a
 * libudev monitor that only passes the hidraw and hid subsystems, enables it and checks its
 * descriptor; the constructor then watches that descriptor with a QSocketNotifier whose activation
 * runs receive(). receive() drains every queued device, reduces each to a Uevent (action,
 * subsystem, the HID device's sysfs name and HID_ID) and lets deviceChangeFromUevent() decide
 * whether a message is emitted.
 */
#include "udevmonitor.h"

#include "udevproperties.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>

namespace hid {

namespace {

using UdevDevicePtr = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;

// libudev gives null for an absent value; an empty array then simply matches none of the
// comparisons in receive().
QByteArray text(const char* value) {
    return value ? QByteArray(value) : QByteArray();
}

}  // namespace

void UdevMonitor::MonitorDeleter::operator()(udev_monitor* monitor) const {
    udev_monitor_unref(monitor);
}

std::unique_ptr<UdevMonitor> UdevMonitor::create(udev* context, Notifier* notifier,
                                                 const QByteArray& source) {
    if (!context || !notifier)
        return nullptr;
    MonitorPtr monitor(udev_monitor_new_from_netlink(context, source.constData()));
    if (!monitor)
        return nullptr;
    // The hidraw node tells of arrivals, the HID device of removals; nothing else is wanted.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hid", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0 || udev_monitor_get_fd(monitor.get()) < 0)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<UdevMonitor>(new UdevMonitor(std::move(monitor), notifier));
}

UdevMonitor::UdevMonitor(MonitorPtr monitor, Notifier* notifier)
    : m_monitor(std::move(monitor)),
      m_notifier(notifier),
      m_socketNotifier(std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor.get()),
                                                         QSocketNotifier::Read)) {
    // With m_notifier as context the lambda runs on the notifier's thread; the socket notifier is
    // owned by this object, so it and its connection end with it.
    QObject::connect(m_socketNotifier.get(), &QSocketNotifier::activated, m_notifier,
                     [this] { receive(); });
}

UdevMonitor::~UdevMonitor() = default;

QByteArray UdevMonitor::sysfsHidId(udev_device* hidDevice) {
    const char* syspath = hidDevice ? udev_device_get_syspath(hidDevice) : nullptr;
    if (!syspath)
        return QByteArray();
    // Up to 64 KiB of the file are read; a key lying beyond that is not found.
    QFile file(QFile::decodeName(syspath) + QStringLiteral("/uevent"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return ueventValue(file.read(64 * 1024), "HID_ID");
}

void UdevMonitor::receive() {
    // The socket is non-blocking: take every queued event, then wait for the next wake-up.
    for (;;) {
        // Null when nothing is queued or on a receive error; either ends the loop.
        UdevDevicePtr device(udev_monitor_receive_device(m_monitor.get()), &udev_device_unref);
        if (!device)
            return;
        Uevent event;
        event.action = text(udev_device_get_action(device.get()));
        event.subsystem = text(udev_device_get_subsystem(device.get()));
        if (event.subsystem == "hid") {
            // The event's own HID_ID: on removal sysfs no longer has the device.
            event.hidSysname = QFile::decodeName(udev_device_get_sysname(device.get()));
            event.hidId = text(udev_device_get_property_value(device.get(), "HID_ID"));
        } else if (event.subsystem == "hidraw" && event.action == "add") {
            // Owned by device.
            udev_device* parent =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
            // Without a hid parent the sysfs name stays empty and deviceChangeFromUevent() drops
            // the event.
            if (parent) {
                event.hidSysname = QFile::decodeName(udev_device_get_sysname(parent));
                event.hidId = sysfsHidId(parent);
            }
        }
        DeviceChange change;
        // Events of other actions or subsystems still reach here and are filtered there.
        if (deviceChangeFromUevent(event, &change))
            emit m_notifier->deviceChanged(change);
    }
}

}  // namespace hid
