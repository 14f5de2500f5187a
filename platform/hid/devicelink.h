#pragma once
// What both programs' device links share: finding and opening their device, and following
// arrivals and removals. GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "hid.h"

namespace hid {

struct OpenedDevice {
    bool found = false;     // an interface with the identifiers is present
    QString path;           // its path when found
    HandlePtr readHandle;   // null when it could not be opened
    HandlePtr writeHandle;  // null when it could not be opened
    int readError = 0;      // errno of the failed open of either handle, else 0
    int writeError = 0;
    // The longest feature report with its identifier byte; 0 when unknown.
    int featureReportLength = 0;
    // Why the feature-report length is unknown, when the device's descriptor is to blame.
    QString descriptorError;

    // Found, and both handles open.
    bool isOpen() const { return found && readHandle && writeHandle; }
    // A handle could not be opened because the user has no access to the node (no access rule).
    bool accessDenied() const;
};

// The first present interface with these identifiers wins; its read and write handles are
// opened independently (either may fail). The feature-report length is read through the read
// handle, as the driver's preparsed data is, or through the write handle when there is no read
// handle.
OpenedDevice openFirst(quint16 vendorId, quint16 productId);

// Names what keeps a found device from being used, one line on the debug output each: a
// handle that could not be opened (the node, the reason and, when the user has no access to
// it, the rule file that gives it), and a report descriptor the feature-report length could
// not be had from (the node and the reason). Nothing otherwise. Called once per outcome that
// is taken, so a device tried again and again is named once.
void reportOpenFailure(const OpenedDevice& device);

// Opens a device that has just arrived. The kernel can announce a hidraw node before udevd has
// given the user access to it, so an attempt that does not open both handles is made again
// every kRetryIntervalMs until kRetryLimitMs after the first attempt. GUI thread; destroying
// it drops a pending decision.
class ArrivalOpener final {
public:
    static constexpr int kRetryIntervalMs = 100;
    static constexpr int kRetryLimitMs = 2000;

    ArrivalOpener(quint16 vendorId, quint16 productId);
    ArrivalOpener(const ArrivalOpener&) = delete;
    ArrivalOpener& operator=(const ArrivalOpener&) = delete;

    // Tries at once, then on the timer. `decided` is called once, with the first attempt that
    // opened both handles (from within start() when that is the first one), or with the last
    // attempt when the time is over. Starting again while trying drops the earlier decision.
    void start(std::function<void(const OpenedDevice&)> decided);
    // Stops trying; the pending decision is dropped.
    void cancel();

private:
    void attempt();

    const quint16 m_vendorId;
    const quint16 m_productId;
    QTimer m_retry;
    QElapsedTimer m_sinceFirst;
    std::function<void(const OpenedDevice&)> m_decided;
};

// Calls handler with every arrival and removal, on the GUI thread, for as long as context
// lives; call it once per context. False when the platform cannot report device changes:
// plug and unplug are then not followed.
bool followDeviceChanges(QObject* context, std::function<void(DeviceChange*)> handler);

}  // namespace hid
