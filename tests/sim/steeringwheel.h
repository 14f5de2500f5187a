#pragma once
// The simulated steering wheel (0x0483:0x0524): the version reply on the read request and the
// bootloader upload; see updatabledevice.h and bootloader.h. Hold it in a std::shared_ptr and
// plug it into a hid::SimulatedBus.

#include "updatabledevice.h"

namespace sim {

class SteeringWheel final : public UpdatableDevice {
public:
    // Product proto::kSteeringWheelProductId; the read request gets the version reply alone.
    SteeringWheel();
};

}  // namespace sim
