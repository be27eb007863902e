#include "platform/async/call_context.h"

namespace platform {
namespace {
thread_local std::shared_ptr<const std::map<std::string, std::string>> tCurrent;
}

CallContext CallContext::current() {
    CallContext c;
    c.values_ = tCurrent;
    return c;
}

CallContext CallContext::with(const std::string& key, std::string value) const {
    auto next = values_ ? std::make_shared<std::map<std::string, std::string>>(*values_)
                        : std::make_shared<std::map<std::string, std::string>>();
    (*next)[key] = std::move(value);
    CallContext c;
    c.values_ = std::move(next);
    return c;
}

bool CallContext::has(const std::string& key) const {
    return values_ && values_->count(key) > 0;
}

std::optional<std::string> CallContext::get(const std::string& key) const {
    if (!values_) return std::nullopt;
    auto it = values_->find(key);
    if (it == values_->end()) return std::nullopt;
    return it->second;
}

CallContext::Scope::Scope(CallContext ctx) : saved_(std::move(tCurrent)) {
    tCurrent = std::move(ctx.values_);
}

CallContext::Scope::~Scope() { tCurrent = std::move(saved_); }

}  // namespace platform
