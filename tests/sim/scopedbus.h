#pragma once
// Installs a simulated HID bus as the backend in force for the lifetime of the object and puts
// the previous backend back afterwards. Create and destroy it on the GUI thread, around the
// windows that use the bus.

#include "hid/simulatedbus.h"

#include <memory>

namespace sim {

class ScopedBus final {
public:
    ScopedBus();
    ~ScopedBus();

    ScopedBus(const ScopedBus&) = delete;
    ScopedBus& operator=(const ScopedBus&) = delete;

    // The bus in force; owned by the backend selection (hid::setBackend) while installed.
    hid::SimulatedBus& bus() const { return *m_bus; }
    hid::SimulatedBus* operator->() const { return m_bus; }

private:
    hid::SimulatedBus* m_bus;
    std::unique_ptr<hid::Backend> m_previous;
};

}  // namespace sim
