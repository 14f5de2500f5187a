/*
 * Finds the device through the backend in force, reports why it could not be opened and opens it
 * again just after arrival. openFirst is the shared step: ArrivalOpener calls it on every attempt,
 * and its result is what reportOpenFailure reads.
 */
#include "devicelink.h"

#include <QDebug>

#include <cerrno>
#include <cstring>

namespace hid {

// Only the first matching interface is tried; a later match is never opened, even when the first
// fails to open.
OpenedDevice openFirst(quint16 vendorId, quint16 productId) {
    OpenedDevice device;
    Backend& bus = backend();
    for (const QString& candidate : bus.presentInterfaces()) {
        Attributes attributes;
        if (!bus.attributes(candidate, &attributes))
            continue;
        if (attributes.vendorId != vendorId || attributes.productId != productId)
            continue;
        device.found = true;
        device.path = candidate;
        // errno is saved right after each open, before the next call can overwrite it.
        device.readHandle = bus.open(candidate, Access::Read);
        if (!device.readHandle)
            device.readError = errno;
        device.writeHandle = bus.open(candidate, Access::Write);
        if (!device.writeHandle)
            device.writeError = errno;
        break;
    }
    if (device.found) {
        int length = 0;
        // With neither handle open the length stays 0.
        const HandlePtr& source = device.readHandle ? device.readHandle : device.writeHandle;
        if (source && source->featureReportLength(&length, &device.descriptorError))
            device.featureReportLength = length;
    }
    return device;
}

bool OpenedDevice::accessDenied() const {
    // Both EACCES and EPERM count as missing access.
    const auto denied = [](int error) { return error == EACCES || error == EPERM; };
    return found && ((!readHandle && denied(readError)) || (!writeHandle && denied(writeError)));
}

void reportOpenFailure(const OpenedDevice& device) {
    if (device.found && !device.descriptorError.isEmpty())
        qDebug().noquote()
            << QStringLiteral("hid: %1: %2").arg(device.path, device.descriptorError);
    // Nothing more is written when the device was not found or both handles opened.
    if (!device.found || (device.readHandle && device.writeHandle))
        return;
    QString which;
    if (!device.readHandle && device.writeHandle)
        which = QStringLiteral(" for reading");
    else if (device.readHandle && !device.writeHandle)
        which = QStringLiteral(" for writing");
    // With the read handle open, the failure is the write one. When both failed, `which` stays
    // empty and the read errno is named.
    const int error = device.readHandle ? device.writeError : device.readError;
    QString line = QStringLiteral("hid: cannot open %1%2: %3")
                       .arg(device.path, which, QString::fromLocal8Bit(std::strerror(error)));
    if (device.accessDenied())
        line += QStringLiteral(
            "; udev/70-torvake.rules gives the logged-in user access (see "
            "\"Access to the devices\" in README.md)");
    qDebug().noquote() << line;
}

ArrivalOpener::ArrivalOpener(quint16 vendorId, quint16 productId)
    : m_vendorId(vendorId), m_productId(productId) {
    m_retry.setInterval(kRetryIntervalMs);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { attempt(); });
}

void ArrivalOpener::start(std::function<void(const OpenedDevice&)> decided) {
    m_retry.stop();
    m_decided = std::move(decided);
    // Each start gets a full kRetryLimitMs, counted from its own first attempt.
    m_sinceFirst.start();
    attempt();
}

void ArrivalOpener::cancel() {
    m_retry.stop();
    m_decided = nullptr;
}

void ArrivalOpener::attempt() {
    if (!m_decided)
        return;
    const OpenedDevice device = openFirst(m_vendorId, m_productId);
    // With 100 ms between tries and a 2000 ms limit, about twenty attempts are made before the
    // last result is passed on, open or not.
    if (!device.isOpen() && !m_sinceFirst.hasExpired(kRetryLimitMs)) {
        // Checking isActive keeps a running timer from being restarted on every tick.
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    // Taken first: the decision may start or cancel another attempt.
    const auto decided = std::move(m_decided);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly;
    // attempt() relies on it being empty.
    m_decided = nullptr;
    decided(device);
}

bool followDeviceChanges(QObject* context, std::function<void(DeviceChange*)> handler) {
    Backend& bus = backend();
    QObject::connect(bus.notifier(), &Notifier::deviceChanged, context,
                     [handler](const DeviceChange& change) {
                         // The handler gets a pointer to a copy, so it cannot change the signal's
                         // own argument.
                         DeviceChange message = change;
                         handler(&message);
                     });
    // The connection stays in place even when this returns false; the notifier then never emits.
    return bus.startNotifications();
}

}  // namespace hid
