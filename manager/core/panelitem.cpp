#include "manager/core/panelitem.h"

#include <mutex>
#include <unordered_map>

namespace {

// The live items by serial. Function-local, so that static items find it
// made.
struct Registry {
    std::mutex mutex;
    uint64_t last = 0;
    std::unordered_map<uint64_t, CPanelItem*> items;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

CPanelItem::CPanelItem() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    m_serial = ++r.last;
    r.items.emplace(m_serial, this);
}

CPanelItem::~CPanelItem() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.items.erase(m_serial);
}

CPanelItem* CPanelItem::FromSerial(uint64_t serial) {
    if (serial == 0) {
        return nullptr;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.items.find(serial);
    return it == r.items.end() ? nullptr : it->second;
}
