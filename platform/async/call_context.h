#pragma once
// Call-scoped context that follows an asynchronous call chain.
//
// Choice: an implicit "zone". Whatever context is current when a task, timer,
// microtask or continuation is scheduled is captured and restored when it runs,
// so a marker set around a call (for example the shadow-call marker) is seen by
// every interceptor that call reaches, across co_await and then().
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class CallContext {
public:
    CallContext() = default;

    static CallContext current();

    // A copy of this context with `key` set to `value`.
    CallContext with(const std::string& key, std::string value = "1") const;
    bool has(const std::string& key) const;
    std::optional<std::string> get(const std::string& key) const;
    bool empty() const { return !values_ || values_->empty(); }

    // Makes `ctx` current for the life of the scope.
    class Scope {
    public:
        explicit Scope(CallContext ctx);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const std::map<std::string, std::string>> saved_;
    };

private:
    friend class Scope;
    std::shared_ptr<const std::map<std::string, std::string>> values_;
};

}  // namespace platform
