#pragma once
// What both programs' device links share: finding and opening their device, and following
// arrivals and removals. GUI thread.

#include <QObject>

#include <functional>

#include "hid.h"

namespace hid {

struct OpenedDevice {
    bool found = false;     // an interface with the identifiers is present
    HandlePtr readHandle;   // null when it could not be opened
    HandlePtr writeHandle;  // null when it could not be opened
    // The longest feature report with its identifier byte; 0 when unknown.
    int featureReportLength = 0;
};

// The first present interface with these identifiers wins; its read and write handles are
// opened independently (either may fail). The feature-report length is read through the read
// handle, as the driver's preparsed data is, or through the write handle when there is no read
// handle.
OpenedDevice openFirst(quint16 vendorId, quint16 productId);

// Calls handler with every arrival and removal, on the GUI thread, for as long as context
// lives; call it once per context. False when the platform cannot report device changes:
// plug and unplug are then not followed.
bool followDeviceChanges(QObject* context, std::function<void(DeviceChange*)> handler);

}  // namespace hid
