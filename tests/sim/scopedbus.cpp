#include "scopedbus.h"

namespace sim {

ScopedBus::ScopedBus() {
    auto bus = std::make_unique<hid::SimulatedBus>();
    m_bus = bus.get();
    m_previous = hid::setBackend(std::move(bus));
}

ScopedBus::~ScopedBus() {
    // Destroys the bus; devices still plugged become unplugged without messages.
    hid::setBackend(std::move(m_previous));
}

}  // namespace sim
