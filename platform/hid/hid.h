#pragma once
// The HID access the programs need, in place of the Windows HID class driver, SetupAPI,
// overlapped file I/O on device paths and device-change notifications.
//
// One backend is in force at a time: the Linux hidraw + libudev backend by default, or a
// backend a test installs (the simulated bus) before it builds a window.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace hid {

struct Attributes {
    quint16 vendorId = 0;
    quint16 productId = 0;
};

enum class Access {
    Read,   // input reports (the overlapped read handle on Windows)
    Write,  // feature reports and plain writes
};

enum class ReadStatus {
    Data,         // a report was read
    Timeout,      // nothing arrived within the wait
    Interrupted,  // interrupt() was called; the interruption is consumed
    Gone,         // the device went away or the handle was closed
    Error,        // any other failure
};

// An open handle on one HID interface. Thread-safety: read() runs on one thread (the reader)
// while interrupt() and close() may be called from any other; everything else on the GUI thread.
class Handle {
public:
    virtual ~Handle() = default;

    // The longest feature report in bytes including the report identifier byte, as Windows
    // reports it in FeatureReportByteLength for the interface of the top-level collection that
    // holds the command report (feature report 0x80); the longest of the whole device when it
    // has no such report; 0 when it has no feature report at all. Returns false when the
    // capabilities cannot be read, or when the length is more than one request can carry (the
    // device cannot be used). On false, *why (when given) says what is wrong with the device's
    // report descriptor, for the debug output; it stays empty when there is nothing to say about
    // the device (the node answers no HID request, it is gone). Nothing is written here: a
    // caller that tries a device again and again names it once.
    virtual bool featureReportLength(int* length, QString* why = nullptr) = 0;

    // Sends one feature report (byte 0 is the report identifier). True when accepted.
    virtual bool setFeature(const QByteArray& report) = 0;

    // Plain write of an output report; true when all bytes were written.
    virtual bool write(const QByteArray& data) = 0;

    // Waits for one input report of at most maxLength bytes without using the processor.
    // timeoutMs < 0 waits until data, interrupt(), close() or device loss.
    // On Data, *report holds the bytes read (may be shorter than maxLength).
    virtual ReadStatus read(QByteArray* report, int maxLength, int timeoutMs) = 0;

    // Wakes a read() in progress, or makes the next read() return Interrupted at once.
    virtual void interrupt() = 0;

    // Ends the handle: a read() in progress or later returns Gone. Idempotent.
    virtual void close() = 0;
};

using HandlePtr = std::shared_ptr<Handle>;

// A device-interface arrival or removal, as WM_DEVICECHANGE carries it on Windows.
struct DeviceChange {
    enum Event : quint32 {
        Arrival = 0x8000,         // DBT_DEVICEARRIVAL
        RemoveComplete = 0x8004,  // DBT_DEVICEREMOVECOMPLETE
    };
    static constexpr quint32 DeviceInterfaceType = 5;  // DBT_DEVTYP_DEVICEINTERFACE
    quint32 event = Arrival;
    quint32 deviceType = DeviceInterfaceType;
    // Interface path in the Windows form, e.g. "\\?\HID#VID_0483&PID_0522#...".
    QString name;
};

// The eventType under which a DeviceChange reaches a window's nativeEvent(); `message`
// then points to a DeviceChange.
constexpr const char* kDeviceChangeEventType = "torvake_devicechange";

// Emits deviceChanged() on the GUI thread for every arrival and removal of a HID interface.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void deviceChanged(const hid::DeviceChange& change);
};

class Backend {
public:
    virtual ~Backend() = default;

    // Paths of the HID interfaces present now, in enumeration order.
    virtual QStringList presentInterfaces() = 0;

    // Attributes through a probe handle without access rights; false when unavailable.
    virtual bool attributes(const QString& path, Attributes* out) = 0;

    // Opens a handle; null on failure, with errno set to the reason (EACCES: the user has no
    // access to the node).
    virtual HandlePtr open(const QString& path, Access access) = 0;

    // Starts following arrivals and removals (idempotent). Returns false when that is not
    // possible; the notifier then never emits. The notifier lives as long as the backend.
    virtual bool startNotifications() = 0;
    virtual Notifier* notifier() = 0;
};

// The backend in force; creates the default (hidraw) backend on first use.
Backend& backend();

// Installs a backend (tests: the simulated bus) and returns the previous one. Call on the
// GUI thread before any window opens a device.
std::unique_ptr<Backend> setBackend(std::unique_ptr<Backend> backend);

std::unique_ptr<Backend> createHidrawBackend();

}  // namespace hid

Q_DECLARE_METATYPE(hid::DeviceChange)
