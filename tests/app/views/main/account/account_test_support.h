#pragma once
// What the account card tests share: the error-reporting service started
// with a transport that keeps nothing (so the interface breadcrumbs can be
// read back from its scope), and current-member controllers that answer a
// given member, stay loading, or fail.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/future.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"

namespace quorvane::accounttest {

class DiscardingTransport : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

// Error reporting on for the life of the object; call start() on the test loop.
class RecordedBreadcrumbs {
public:
    void start() {
        SentryService::Settings s;
        s.dsn = "https://public@127.0.0.1:9/1";
        s.packageInfo = [] { return SentryService::PackageInfo{"1.0.0", "1"}; };
        s.transport = std::make_shared<DiscardingTransport>();
        SentryService::init({}, s).ignore();
    }
    ~RecordedBreadcrumbs() { platform::sentry::Sentry::close(); }

    // The messages of the "ui" breadcrumbs recorded so far, oldest first.
    std::vector<std::string> ui() const {
        std::vector<std::string> out;
        platform::sentry::Sentry::configureScope([&](platform::sentry::Scope& scope) {
            for (const auto& crumb : scope.breadcrumbs())
                if (crumb.category == "ui" && crumb.message) out.push_back(*crumb.message);
        });
        return out;
    }
};

// A current-member controller whose load ends as the test says.
class ScriptedMemberController : public CurrentUserController {
public:
    enum class Ends { member, never, failure };
    ScriptedMemberController(Ends ends, std::optional<UserModel> member) : ends_(ends), member_(std::move(member)) {}
    platform::Future<std::optional<UserModel>> build() override {
        switch (ends_) {
            case Ends::member: return platform::Future<std::optional<UserModel>>::ready(member_);
            case Ends::never: return pending_.future();
            case Ends::failure: break;
        }
        return platform::Future<std::optional<UserModel>>::failed(
            std::make_exception_ptr(std::runtime_error("the member could not be loaded")));
    }

private:
    Ends ends_;
    std::optional<UserModel> member_;
    platform::Promise<std::optional<UserModel>> pending_;
};

inline platform::ProviderOverride memberIs(std::optional<UserModel> member) {
    return currentUserControllerProvider.overrideWith([member] {
        return std::make_shared<ScriptedMemberController>(ScriptedMemberController::Ends::member, member);
    });
}
inline platform::ProviderOverride memberLoads(ScriptedMemberController::Ends ends) {
    return currentUserControllerProvider.overrideWith(
        [ends] { return std::make_shared<ScriptedMemberController>(ends, std::nullopt); });
}

}  // namespace quorvane::accounttest
