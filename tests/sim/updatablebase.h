#pragma once
// The wheel base (0x0483:0x0522) as the base_updater sees it: replies 0x01, 0x02, 0x04 and the
// version reply on the read request, and the bootloader upload; see updatabledevice.h and
// bootloader.h. (The configurator's wheel base with settings and state reports is
// sim::WheelBase.) Hold it in a std::shared_ptr and plug it into a hid::SimulatedBus.

#include "updatabledevice.h"

namespace sim {

class UpdatableBase final : public UpdatableDevice {
public:
    // Product proto::kWheelBaseProductId.
    UpdatableBase();
};

}  // namespace sim
