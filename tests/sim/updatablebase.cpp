/*
 * Builds the updater's wheel base as an updatable device with the extra replies.
 */
#include "updatablebase.h"

namespace sim {

UpdatableBase::UpdatableBase() : UpdatableDevice(proto::kWheelBaseProductId, true) {}

}  // namespace sim
