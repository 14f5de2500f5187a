#include "hid.h"

#include <QMetaType>

namespace hid {

namespace {

std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> instance;
    return instance;
}

void registerTypes() {
    // Queued connections to deviceChanged() need the type known to the meta-type system.
    static const int id = qRegisterMetaType<hid::DeviceChange>("hid::DeviceChange");
    Q_UNUSED(id);
}

}  // namespace

Backend& backend() {
    registerTypes();
    auto& instance = current();
    if (!instance)
        instance = createHidrawBackend();
    return *instance;
}

std::unique_ptr<Backend> setBackend(std::unique_ptr<Backend> backend) {
    registerTypes();
    auto& instance = current();
    std::unique_ptr<Backend> previous = std::move(instance);
    instance = std::move(backend);
    return previous;
}

}  // namespace hid
