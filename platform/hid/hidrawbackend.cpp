// The default backend: hidraw nodes found with libudev, uevents for plug and unplug.

#include "hid.h"
#include "hidrawhandle.h"
#include "udevmonitor.h"
#include "udevproperties.h"

#include <QFile>

#include <libudev.h>
#include <sys/stat.h>

namespace hid {

namespace {

using UdevPtr = std::unique_ptr<udev, decltype(&udev_unref)>;
using UdevDevicePtr = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)>;

// Each method checks m_udev first, so when udev_new fails the backend lists nothing, reports no
// attributes and starts no notifications.
class HidrawBackend final : public Backend {
public:
    HidrawBackend() : m_udev(udev_new(), &udev_unref) {}

    // Lists the device node of every device udev enumerates in the hidraw subsystem; a failed
    // enumeration gives an empty list, and a device whose node cannot be resolved is left out.
    QStringList presentInterfaces() override {
        QStringList paths;
        if (!m_udev)
            return paths;
        UdevEnumeratePtr enumerate(udev_enumerate_new(m_udev.get()), &udev_enumerate_unref);
        if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
            udev_enumerate_scan_devices(enumerate.get()) < 0)
            return paths;
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
            UdevDevicePtr device(
                udev_device_new_from_syspath(m_udev.get(), udev_list_entry_get_name(entry)),
                &udev_device_unref);
            // The node name comes from DEVNAME in sysfs, so no udev database is needed.
            const char* node = device ? udev_device_get_devnode(device.get()) : nullptr;
            if (node)
                paths.append(QFile::decodeName(node));
        }
        return paths;
    }

    // Maps a node path to its hidraw device through the character device number that stat reports,
    // then reads the ids of the parent hid device.
    bool attributes(const QString& path, Attributes* out) override {
        if (!m_udev || !out)
            return false;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) < 0 || !S_ISCHR(info.st_mode))
            return false;
        UdevDevicePtr device(udev_device_new_from_devnum(m_udev.get(), 'c', info.st_rdev),
                             &udev_device_unref);
        // The subsystem check keeps any other character device node from being taken for a hidraw
        // node.
        if (!device || qstrcmp(udev_device_get_subsystem(device.get()), "hidraw") != 0)
            return false;
        // Owned by device.
        udev_device* parent =
            udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
        if (!parent)
            return false;
        return parseHidId(UdevMonitor::sysfsHidId(parent), out);
    }

    HandlePtr open(const QString& path, Access access) override {
        return HidrawHandle::open(path, access);
    }

    // Creates the monitor once and reuses it on later calls; a failed creation is tried again on
    // the next call.
    bool startNotifications() override {
        if (!m_monitor && m_udev)
            m_monitor = UdevMonitor::create(m_udev.get(), &m_notifier,
                                            ueventSource(QStringLiteral("/run/udev")));
        return m_monitor != nullptr;
    }

    // The notifier is a member, so the pointer stays valid as long as the backend lives and exists
    // before notifications start.
    Notifier* notifier() override { return &m_notifier; }

private:
    // Destroyed in reverse order: the monitor before the notifier it emits on and the context.
    UdevPtr m_udev;
    Notifier m_notifier;
    std::unique_ptr<UdevMonitor> m_monitor;
};

}  // namespace

std::unique_ptr<Backend> createHidrawBackend() {
    return std::make_unique<HidrawBackend>();
}

}  // namespace hid
