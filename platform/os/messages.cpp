// Placeholder until the endpoint layer is built: every call fails.
#include "os/messages.h"

namespace os {

struct MessageEndpoint::Impl {
    std::string className;
};

MessageEndpoint::MessageEndpoint() : m_impl(std::make_unique<Impl>()) {}
MessageEndpoint::~MessageEndpoint() = default;
bool MessageEndpoint::Register(const std::string&, const std::string&, MessageHandlers) {
    return false;
}
void MessageEndpoint::Unregister() {}
bool MessageEndpoint::IsRegistered() const {
    return false;
}
const std::string& MessageEndpoint::ClassName() const {
    return m_impl->className;
}
int MessageEndpoint::Pump(int) {
    return 0;
}
void MessageEndpoint::SetDispatcher(std::function<void(std::function<void()>)>) {}

bool FindWindowByClass(const std::string&) {
    return false;
}
bool PostMessageToClass(const std::string&, uint32_t, WPARAM, LPARAM) {
    return false;
}
SendResult SendCopyData(const std::string&, uintptr_t, const std::string&, int, LRESULT*) {
    return SendResult::kNotFound;
}
bool ActivateWindowByClass(const std::string&) {
    return false;
}
bool PrepareEndpoint(const std::string&, PreparedEndpoint& out) {
    out = PreparedEndpoint();
    return false;
}
bool PostMessageSignalSafe(const PreparedEndpoint&, uint32_t, WPARAM, LPARAM) {
    return false;
}

}  // namespace os
