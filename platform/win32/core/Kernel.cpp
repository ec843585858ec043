#include "core/Kernel.h"

namespace win32core {

Kernel& Kernel::instance() {
    // Never destroyed: task threads may still run while the process exits.
    static Kernel* kernel = new Kernel();
    return *kernel;
}

std::shared_ptr<KernelObject> Kernel::findName(const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) {
        return nullptr;
    }
    std::shared_ptr<KernelObject> object = it->second.lock();
    if (!object) {
        names_.erase(it);
    }
    return object;
}

void Kernel::addName(const std::shared_ptr<KernelObject>& object) {
    names_[object->name()] = object;
}

}  // namespace win32core
