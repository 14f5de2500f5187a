#pragma once
// Plug and unplug of HID interfaces from uevents, delivered as DeviceChange
// messages on the thread that created the monitor (the GUI thread).

#include "hid.h"

#include <QByteArray>

#include <memory>

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;

namespace hid {

class UdevMonitor final {
public:
    // Listens to the netlink source `source`, "udev" or "kernel" (ueventSource() chooses).
    // Null when the monitor cannot be made. notifier is not owned and must outlive the
    // monitor; context must too.
    static std::unique_ptr<UdevMonitor> create(udev* context, Notifier* notifier,
                                               const QByteArray& source);
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // HID_ID of a device of subsystem "hid", read from its uevent file in sysfs; empty when
    // unavailable.
    static QByteArray sysfsHidId(udev_device* hidDevice);

private:
    struct MonitorDeleter {
        void operator()(udev_monitor* monitor) const;
    };
    using MonitorPtr = std::unique_ptr<udev_monitor, MonitorDeleter>;

    UdevMonitor(MonitorPtr monitor, Notifier* notifier);
    void receive();

    MonitorPtr m_monitor;
    Notifier* m_notifier;
    std::unique_ptr<QSocketNotifier> m_socketNotifier;
};

}  // namespace hid
