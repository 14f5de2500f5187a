#pragma once
// An in-process HID bus for tests: devices the test plugs and unplugs at any moment, handles
// that behave like the hidraw ones (blocking reads that wake on data, interrupt, close and
// unplug), arrival and removal messages posted to the GUI thread like window messages, and a
// record of every feature report the host sends.
//
// Threads: the bus and its notifier belong to the thread that creates the bus (the GUI thread
// of the test). plug(), unplug(), the fault switches and SimulatedDevice::sendInput() may be
// called from any thread. The bus must outlive every call made on it.

#include "hid.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace hid {

class SimulatedBus;
class SimulatedHandle;

// One device on the simulated bus: its identity, the interface path it is opened by, its
// feature-report length, its fault switches and the record of the feature reports it got.
// Usable as it is for a device that only listens (e.g. another vendor's device); subclasses
// (the simulated wheel base, ...) answer reports by overriding featureReport() and push input
// reports with sendInput().
//
// Held by std::shared_ptr: the test and, while plugged, the bus and every open handle share it.
class SimulatedDevice : public std::enable_shared_from_this<SimulatedDevice> {
public:
    // One feature report as the device received it.
    struct FeatureRecord {
        qint64 timeNs = 0;     // std::chrono::steady_clock (CLOCK_MONOTONIC), nanoseconds;
                               // the same clock in every process of the machine
        QByteArray bytes;      // the whole report as sent, byte 0 = report identifier
        bool accepted = true;  // false: refused by the fault switch, setFeature returned false
    };

    // The interface path is the default one for the identifiers (see defaultInterfacePath()).
    SimulatedDevice(quint16 vendorId, quint16 productId);
    virtual ~SimulatedDevice();

    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    quint16 vendorId() const { return m_vendorId; }
    quint16 productId() const { return m_productId; }

    // Path of the HID interface in the Windows form, e.g.
    // "\\?\HID#VID_0483&PID_0522&MI_00#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}".
    // Set it before plugging; the path is compared case-insensitively by open() and attributes().
    QString interfacePath() const;
    void setInterfacePath(const QString& path);

    // "\\?\HID#VID_%04X&PID_%04X&MI_00#7&<instance>&0&0000#{4d1e55b2-...}" with upper-case
    // identifiers; instance is a lower-case hexadecimal number, unique within the process.
    static QString defaultInterfacePath(quint16 vendorId, quint16 productId, int instance);

    // The USB-device path the first of several arrival messages carries:
    // "\\?\USB#VID_%04X&PID_%04X#TVK<instance>#{a5dcbf10-6530-11d2-901f-00c04fb951ed}".
    QString usbDevicePath() const;

    // Longest feature report including the identifier byte; 64 by default. Reports sent with
    // another length are still accepted and recorded as sent (tests check the length).
    int featureReportLength() const;
    void setFeatureReportLength(int length);

    // --- Fault switches (any thread; take effect at the next operation) ---

    // setFeature() and write() return false; the report is recorded with accepted = false.
    void setRefuseFeatureReports(bool refuse);
    // Handle::featureReportLength() of every handle returns false with a reason, as the hidraw
    // handle does for a report descriptor it cannot read or use.
    void setRefuseDescriptor(bool refuse);
    // open(path, Access::Write) returns null.
    void setNoWriteHandle(bool fail);
    // open(path, Access::Read) returns null.
    void setNoReadHandle(bool fail);
    // Every open(), of either access, returns null with errno EACCES until `ms` milliseconds
    // after each plug, as a hidraw node does until udevd has given the user access to it.
    // kOpensAlwaysDenied: every open fails (a node without an access rule); 0 (the default):
    // none.
    void setOpensDeniedFor(int ms);
    static constexpr int kOpensAlwaysDenied = -1;
    // Messages per plug and per unplug, at least 1 (default 1). With n >= 2 the first message
    // carries usbDevicePath() (the USB device arrives before its HID interface), the following
    // n - 1 carry interfacePath(). Removal sends the same list.
    void setArrivalMessages(int count);
    int arrivalMessages() const;

    // Unplugs the device from its bus now, as SimulatedBus::unplug() does. False when it is not
    // plugged.
    bool unplug();

    bool isPlugged() const;

    // --- Device to host ---

    // Queues one input report on every read handle open on the device now, in order; any
    // length (20 bytes in the protocol; other lengths for bad-input tests). Each handle keeps at
    // most kInputQueueLimit reports and drops the oldest beyond that, as the HID driver's ring
    // buffer does. Returns the number of read handles that received it (0 when unplugged or
    // when nothing reads). Any thread.
    int sendInput(const QByteArray& report);
    static constexpr int kInputQueueLimit = 512;

    // Number of read handles open on the device now (not closed, not gone).
    int openReadHandles() const;

    // --- Record of received feature reports (thread-safe) ---

    QVector<FeatureRecord> featureReports() const;
    int featureReportCount() const;
    void clearFeatureReports();

    // Also appends each received report to a file, one line each, flushed at once:
    // "<timeNs> <lower-case hex bytes>" followed by " refused" when it was refused.
    // An empty path stops writing. Returns false when the file cannot be opened.
    bool setRecordFile(const QString& path);
    // Reads such a file back; lines that do not parse are skipped.
    static QVector<FeatureRecord> readRecordFile(const QString& path);

protected:
    // Called for each accepted feature report, on the thread that called setFeature() (the
    // host's GUI thread), after the report is recorded. The default does nothing.
    virtual void featureReport(const QByteArray& report);
    // Called after the device was plugged / unplugged, on the thread that did it. The default
    // does nothing.
    virtual void plugged() {}
    virtual void unplugged() {}

private:
    friend class SimulatedBus;
    friend class SimulatedHandle;

    // Records the report and runs featureReport(); false when refused.
    bool receiveFeature(const QByteArray& report);
    // The open() refused now by setOpensDeniedFor().
    bool opensDenied() const;
    // False when the device is no longer plugged into that bus.
    bool attachHandle(const SimulatedBus* bus, const std::shared_ptr<SimulatedHandle>& handle);
    void endHandles();
    QStringList announcedPaths() const;

    const quint16 m_vendorId;
    const quint16 m_productId;
    const int m_instance;

    std::atomic<int> m_featureReportLength{64};
    std::atomic<bool> m_refuseFeatureReports{false};
    std::atomic<bool> m_refuseDescriptor{false};
    std::atomic<bool> m_noWriteHandle{false};
    std::atomic<bool> m_noReadHandle{false};
    std::atomic<int> m_opensDeniedMs{0};
    std::atomic<qint64> m_pluggedAtNs{0};
    std::atomic<int> m_arrivalMessages{1};

    mutable std::mutex m_mutex;  // guards everything below
    QString m_interfacePath;
    SimulatedBus* m_bus = nullptr;
    std::vector<std::weak_ptr<SimulatedHandle>> m_handles;
    QVector<FeatureRecord> m_records;
    std::unique_ptr<QFile> m_recordFile;
};

using SimulatedDevicePtr = std::shared_ptr<SimulatedDevice>;

class SimulatedBus final : public Backend {
public:
    // Create on the GUI thread; the notifier lives there.
    SimulatedBus();
    // Unplugs every device without messages; their open handles become gone.
    ~SimulatedBus() override;

    // Backend
    QStringList presentInterfaces() override;  // interface paths in plug order
    bool attributes(const QString& path, Attributes* out) override;
    // Null with errno ENOENT when no device has the path, EACCES while its opens are denied,
    // EIO for a handle that a fault switch withholds.
    HandlePtr open(const QString& path, Access access) override;
    bool startNotifications() override;
    Notifier* notifier() override;

    // Plugs a device: it becomes present at once, and its arrival messages are posted to the
    // notifier (delivered later by the GUI thread's event loop). With announce = false no
    // message is posted: a device that is present when the program starts announces nothing.
    // False when the device is already plugged into a bus. Any thread.
    bool plug(const SimulatedDevicePtr& device, bool announce = true);
    // Unplugs a device: it leaves the list at once, every handle open on it becomes gone
    // (read() returns Gone, setFeature() false), and its removal messages are posted. False
    // when it is not plugged here. Any thread.
    bool unplug(SimulatedDevice& device);
    bool unplug(const SimulatedDevicePtr& device) { return device && unplug(*device); }

    // Fault switch: startNotifications() fails (returns false) and no message is ever posted.
    void setNotificationsAvailable(bool available);
    bool notificationsStarted() const;

    // Devices plugged now, in plug order.
    QVector<SimulatedDevicePtr> devices() const;

private:
    SimulatedDevicePtr find(const QString& path) const;
    void post(DeviceChange::Event event, const QStringList& paths);

    std::unique_ptr<Notifier> m_notifier;
    mutable std::mutex m_mutex;  // guards m_devices
    QVector<SimulatedDevicePtr> m_devices;
    std::atomic<bool> m_notificationsAvailable{true};
    std::atomic<bool> m_notificationsStarted{false};
};

}  // namespace hid
