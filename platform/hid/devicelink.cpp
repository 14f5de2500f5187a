#include "devicelink.h"

namespace hid {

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
        device.readHandle = bus.open(candidate, Access::Read);
        device.writeHandle = bus.open(candidate, Access::Write);
        break;
    }
    if (device.found) {
        int length = 0;
        if (device.readHandle && device.readHandle->featureReportLength(&length))
            device.featureReportLength = length;
        else if (device.writeHandle && device.writeHandle->featureReportLength(&length))
            device.featureReportLength = length;
    }
    return device;
}

bool followDeviceChanges(QObject* context, std::function<void(DeviceChange*)> handler) {
    Backend& bus = backend();
    QObject::connect(bus.notifier(), &Notifier::deviceChanged, context,
                     [handler](const DeviceChange& change) {
                         DeviceChange message = change;
                         handler(&message);
                     });
    return bus.startNotifications();
}

}  // namespace hid
