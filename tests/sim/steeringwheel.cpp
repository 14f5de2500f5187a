/*
 * Builds the steering wheel as an updatable device without the extra replies.
 */
#include "steeringwheel.h"

namespace sim {

SteeringWheel::SteeringWheel() : UpdatableDevice(proto::kSteeringWheelProductId, false) {}

}  // namespace sim
