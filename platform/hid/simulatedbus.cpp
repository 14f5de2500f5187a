/*
 * Provides an in-memory Backend whose devices are plugged and unplugged by calls instead of
 * hardware. SimulatedBus holds the plugged SimulatedDevice list; open makes a SimulatedHandle that
 * owns its device by shared pointer, while the device keeps only weak pointers to its handles.
 * sendInput queues reports on every live read handle, whose read waits on a condition variable,
 * and setFeature reaches receiveFeature, which records each report with a monotonic time and may
 * append it to a file. plug and unplug set the device's bus pointer, end its handles and queue
 * DeviceChange messages to the notifier's thread; locks go bus, device, handle.
 */
#include "simulatedbus.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>

namespace hid {

namespace {

// Plug times and record stamps both use this clock, so opensDenied and recorded times compare
// directly.
qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pre-incremented in the constructor, so the first device gets instance 1.
std::atomic<int> g_nextInstance{0};

}  // namespace

// One open handle. Read handles own a queue of input reports that the device fills.
class SimulatedHandle final : public Handle {
public:
    // The shared pointer keeps the device alive as long as any handle is, even after the bus has
    // dropped it.
    SimulatedHandle(SimulatedDevicePtr device, Access access)
        : m_device(std::move(device)), m_access(access) {}

    bool featureReportLength(int* length, QString* why) override {
        if (!isLive())
            return false;
        if (m_device->m_refuseDescriptor) {
            if (why)
                *why = QStringLiteral("the report descriptor cannot be read");
            return false;
        }
        *length = m_device->featureReportLength();
        return true;
    }

    bool setFeature(const QByteArray& report) override {
        if (!isLive())
            return false;
        return m_device->receiveFeature(report);
    }

    // Records nothing; it only reports whether the device currently refuses feature reports.
    bool write(const QByteArray& data) override {
        if (m_access != Access::Write || data.isEmpty() || !isLive())
            return false;
        return !m_device->m_refuseFeatureReports.load();
    }

    ReadStatus read(QByteArray* report, int maxLength, int timeoutMs) override {
        if (m_access != Access::Read || maxLength <= 0)
            return ReadStatus::Error;
        // Computed even for a negative timeout but used only when timeoutMs >= 0; with 0 the first
        // wait_until times out at once and gives Timeout unless something arrived.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_closed || m_gone)
                return ReadStatus::Gone;
            // A stop request goes before queued data, so a reader that is told to stop does
            // not first drain a fast report stream.
            if (m_interrupted) {
                m_interrupted = false;
                return ReadStatus::Interrupted;
            }
            if (!m_queue.empty()) {
                // Like hidraw, a report longer than the buffer is cut to the buffer.
                *report = m_queue.front().left(maxLength);
                m_queue.pop_front();
                return ReadStatus::Data;
            }
            if (timeoutMs < 0) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (m_closed || m_gone || m_interrupted || !m_queue.empty())
                    continue;
                return ReadStatus::Timeout;
            }
        }
    }

    void interrupt() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A flag, not a count: several interrupts before a read give one Interrupted.
            m_interrupted = true;
        }
        m_wake.notify_all();
    }

    void close() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            // Queued reports are dropped, and read returns Gone from now on even if more data is
            // pushed.
            m_queue.clear();
        }
        m_wake.notify_all();
    }

    Access access() const { return m_access; }

    // Called by the device under its own lock, which fits the bus, device, handle lock order.
    bool isLive() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_closed && !m_gone;
    }

    // Device side: false once the handle is closed or gone.
    bool push(const QByteArray& report) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closed || m_gone)
                return false;
            m_queue.push_back(report);
            // The oldest reports go first, so a full queue keeps the newest kInputQueueLimit
            // reports.
            while (m_queue.size() > size_t(SimulatedDevice::kInputQueueLimit))
                m_queue.pop_front();
        }
        m_wake.notify_all();
        return true;
    }

    void end() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Marks the handle gone from the device side; push is refused and read returns Gone
            // afterward.
            m_gone = true;
            m_queue.clear();
        }
        m_wake.notify_all();
    }

private:
    const SimulatedDevicePtr m_device;
    const Access m_access;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    bool m_interrupted = false;
    bool m_closed = false;
    bool m_gone = false;
};

// --- SimulatedDevice ---

SimulatedDevice::SimulatedDevice(quint16 vendorId, quint16 productId)
    : m_vendorId(vendorId), m_productId(productId), m_instance(++g_nextInstance) {
    m_interfacePath = defaultInterfacePath(vendorId, productId, m_instance);
}

SimulatedDevice::~SimulatedDevice() = default;

QString SimulatedDevice::defaultInterfacePath(quint16 vendorId, quint16 productId, int instance) {
    // Instance ids count up from 0x1a2b so that every device's path has the usual look.
    return QString::asprintf(
        "\\\\?\\HID#VID_%04X&PID_%04X&MI_00#7&%x&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        vendorId, productId, 0x1a2a + instance);
}

// The instance number is printed here as four decimal digits, while the interface path prints it
// offset and in hex.
QString SimulatedDevice::usbDevicePath() const {
    return QString::asprintf(
        "\\\\?\\USB#VID_%04X&PID_%04X#TVK%04d#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", m_vendorId,
        m_productId, m_instance);
}

QString SimulatedDevice::interfacePath() const {
    // Guarded because setInterfacePath may run on another thread while find reads the path.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interfacePath;
}

void SimulatedDevice::setInterfacePath(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interfacePath = path;
}

int SimulatedDevice::featureReportLength() const {
    return m_featureReportLength.load();
}

void SimulatedDevice::setFeatureReportLength(int length) {
    m_featureReportLength = length;
}

void SimulatedDevice::setRefuseFeatureReports(bool refuse) {
    m_refuseFeatureReports = refuse;
}

void SimulatedDevice::setRefuseDescriptor(bool refuse) {
    m_refuseDescriptor = refuse;
}

void SimulatedDevice::setNoWriteHandle(bool fail) {
    m_noWriteHandle = fail;
}

void SimulatedDevice::setNoReadHandle(bool fail) {
    m_noReadHandle = fail;
}

void SimulatedDevice::setOpensDeniedFor(int ms) {
    m_opensDeniedMs = ms;
}

// 0 never denies, a negative value always does, and a positive one denies opens until that many ms
// after the last plug: with 500 ms, an open 200 ms after plug finds 200e6 < 500e6 ns and is
// denied.
bool SimulatedDevice::opensDenied() const {
    const int ms = m_opensDeniedMs.load();
    if (ms == 0)
        return false;
    if (ms < 0)
        return true;
    return monotonicNs() - m_pluggedAtNs.load() < qint64(ms) * 1000000;
}

void SimulatedDevice::setArrivalMessages(int count) {
    // Clamped to at least one, so every arrival announces the interface path.
    m_arrivalMessages = qMax(1, count);
}

int SimulatedDevice::arrivalMessages() const {
    return m_arrivalMessages.load();
}

// With count 1 only the interface path is announced; with count 3 the USB device path comes first,
// then the interface path twice.
QStringList SimulatedDevice::announcedPaths() const {
    const int count = m_arrivalMessages.load();
    QStringList paths;
    if (count >= 2)
        paths << usbDevicePath();
    const QString hidPath = interfacePath();
    while (paths.size() < count)
        paths << hidPath;
    return paths;
}

// The bus pointer is copied and the device lock dropped before calling the bus, because the bus
// locks itself before the device; holding the device lock here would invert that order.
bool SimulatedDevice::unplug() {
    SimulatedBus* bus;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bus = m_bus;
    }
    return bus && bus->unplug(*this);
}

bool SimulatedDevice::isPlugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bus != nullptr;
}

int SimulatedDevice::sendInput(const QByteArray& report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int reached = 0;
    // Expired or no longer live handles are pruned on the way; write handles stay but receive
    // nothing.
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        auto handle = it->lock();
        if (!handle || !handle->isLive()) {
            it = m_handles.erase(it);
            continue;
        }
        if (handle->access() == Access::Read && handle->push(report))
            ++reached;
        ++it;
    }
    return reached;
}

int SimulatedDevice::openReadHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const auto& weak : m_handles) {
        auto handle = weak.lock();
        if (handle && handle->access() == Access::Read && handle->isLive())
            ++count;
    }
    return count;
}

QVector<SimulatedDevice::FeatureRecord> SimulatedDevice::featureReports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

int SimulatedDevice::featureReportCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

void SimulatedDevice::clearFeatureReports() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

bool SimulatedDevice::setRecordFile(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordFile.reset();
    // An empty path only stops recording; a file that fails to open also leaves recording off.
    if (path.isEmpty())
        return true;
    auto file = std::make_unique<QFile>(path);
    // Unbuffered append, so each record line reaches the file as it is written, after whatever the
    // file already holds.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    m_recordFile = std::move(file);
    return true;
}

QVector<SimulatedDevice::FeatureRecord> SimulatedDevice::readRecordFile(const QString& path) {
    QVector<FeatureRecord> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        // Each line is a decimal time and the report in hex, with a third field "refused" for
        // refused reports; lines of any other shape are skipped.
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() < 2 || fields.size() > 3)
            continue;
        bool ok = false;
        FeatureRecord record;
        record.timeNs = fields[0].toLongLong(&ok);
        if (!ok)
            continue;
        record.bytes = QByteArray::fromHex(fields[1]);
        record.accepted = fields.size() == 2;
        if (!record.accepted && fields[2] != "refused")
            continue;
        records << record;
    }
    return records;
}

// Called outside the lock with each accepted report; does nothing here.
void SimulatedDevice::featureReport(const QByteArray&) {}

bool SimulatedDevice::receiveFeature(const QByteArray& report) {
    FeatureRecord record;
    record.bytes = report;
    // Refused reports are recorded too, with accepted false; only a device off the bus records
    // nothing and returns false.
    record.accepted = !m_refuseFeatureReports.load();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bus)
            return false;
        // Stamped under the lock so that the record's order is the order of the times.
        record.timeNs = monotonicNs();
        m_records << record;
        if (m_recordFile) {
            QByteArray line = QByteArray::number(record.timeNs) + ' ' + report.toHex();
            if (!record.accepted)
                line += " refused";
            m_recordFile->write(line + '\n');
        }
    }
    if (record.accepted)
        featureReport(report);
    return record.accepted;
}

bool SimulatedDevice::attachHandle(const SimulatedBus* bus,
                                   const std::shared_ptr<SimulatedHandle>& handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under the device lock, so a handle cannot attach after an unplug that came between
    // find and attach.
    if (m_bus != bus)
        return false;
    m_handles.push_back(handle);
    return true;
}

// The caller holds the device lock; each handle is ended before the list is dropped, so waiting
// readers wake with Gone.
void SimulatedDevice::endHandles() {
    for (const auto& weak : m_handles) {
        if (auto handle = weak.lock())
            handle->end();
    }
    m_handles.clear();
}

// --- SimulatedBus ---

SimulatedBus::SimulatedBus() : m_notifier(std::make_unique<Notifier>()) {}

// Devices are detached under the locks but told of it only after the locks are released; no
// RemoveComplete messages are posted.
SimulatedBus::~SimulatedBus() {
    QVector<SimulatedDevicePtr> devices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        devices.swap(m_devices);
        for (const auto& device : devices) {
            std::lock_guard<std::mutex> deviceLock(device->m_mutex);
            device->m_bus = nullptr;
            device->endHandles();
        }
    }
    for (const auto& device : devices)
        device->unplugged();
}

QStringList SimulatedBus::presentInterfaces() {
    QStringList paths;
    for (const auto& device : devices())
        paths << device->interfacePath();
    return paths;
}

bool SimulatedBus::attributes(const QString& path, Attributes* out) {
    const auto device = find(path);
    if (!device)
        return false;
    out->vendorId = device->vendorId();
    out->productId = device->productId();
    return true;
}

HandlePtr SimulatedBus::open(const QString& path, Access access) {
    const auto device = find(path);
    if (!device) {
        errno = ENOENT;
        return nullptr;
    }
    // errno is set as an open would set it: ENOENT for an unknown path, EACCES while opens are
    // denied, EIO when the device is set to give no handle of that access.
    if (device->opensDenied()) {
        errno = EACCES;
        return nullptr;
    }
    if ((access == Access::Write && device->m_noWriteHandle) ||
        (access == Access::Read && device->m_noReadHandle)) {
        errno = EIO;
        return nullptr;
    }
    auto handle = std::make_shared<SimulatedHandle>(device, access);
    if (!device->attachHandle(this, handle)) {
        errno = ENOENT;
        return nullptr;
    }
    return handle;
}

// Fails while notifications are made unavailable; success only lets post deliver messages.
bool SimulatedBus::startNotifications() {
    if (!m_notificationsAvailable)
        return false;
    m_notificationsStarted = true;
    return true;
}

Notifier* SimulatedBus::notifier() {
    return m_notifier.get();
}

bool SimulatedBus::plug(const SimulatedDevicePtr& device, bool announce) {
    if (!device)
        return false;
    {
        // Lock order everywhere: bus, then device, then handle.
        std::lock_guard<std::mutex> lock(m_mutex);
        {
            std::lock_guard<std::mutex> deviceLock(device->m_mutex);
            // A device already plugged, on this bus or another, is refused.
            if (device->m_bus)
                return false;
            device->m_bus = this;
            device->m_pluggedAtNs = monotonicNs();
        }
        m_devices << device;
        // Posted under the bus lock so that the messages of a plug and an unplug made on two
        // threads arrive in the order the two happened.
        if (announce)
            post(DeviceChange::Arrival, device->announcedPaths());
    }
    // Runs after both locks are released, so it may take the bus or device lock itself.
    device->plugged();
    return true;
}

bool SimulatedBus::unplug(SimulatedDevice& device) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        {
            std::lock_guard<std::mutex> deviceLock(device.m_mutex);
            if (device.m_bus != this)
                return false;
            device.m_bus = nullptr;
            device.endHandles();
        }
        for (int i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i].get() == &device) {
                m_devices.remove(i);
                break;
            }
        }
        // Unlike plug, the removal has no announce switch; it is posted for every path
        // announcedPaths() gives now.
        post(DeviceChange::RemoveComplete, device.announcedPaths());
    }
    device.unplugged();
    return true;
}

void SimulatedBus::setNotificationsAvailable(bool available) {
    m_notificationsAvailable = available;
    // Turning notifications off also stops those already started, so post drops messages until
    // startNotifications succeeds again.
    if (!available)
        m_notificationsStarted = false;
}

bool SimulatedBus::notificationsStarted() const {
    return m_notificationsStarted.load();
}

QVector<SimulatedDevicePtr> SimulatedBus::devices() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices;
}

SimulatedDevicePtr SimulatedBus::find(const QString& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& device : m_devices) {
        // The device lock taken inside interfacePath comes after the bus lock, keeping the lock
        // order.
        if (device->interfacePath().compare(path, Qt::CaseInsensitive) == 0)
            return device;
    }
    return nullptr;
}

void SimulatedBus::post(DeviceChange::Event event, const QStringList& paths) {
    // Messages posted before startNotifications are dropped, not kept for later.
    if (!m_notificationsStarted)
        return;
    Notifier* notifier = m_notifier.get();
    // One message per path, so a device set to three arrival messages produces three deviceChanged
    // signals.
    for (const QString& path : paths) {
        DeviceChange change;
        change.event = event;
        change.deviceType = DeviceChange::DeviceInterfaceType;
        change.name = path;
        // Queued like a window message: delivered by the notifier's (GUI) thread event loop,
        // never inside plug() or unplug().
        QMetaObject::invokeMethod(
            notifier, [notifier, change] { emit notifier->deviceChanged(change); },
            Qt::QueuedConnection);
    }
}

}  // namespace hid
