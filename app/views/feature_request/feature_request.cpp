#include "app/views/feature_request/feature_request.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/support/feature_request_service.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

FeatureRequestState FeatureRequestState::copyWith(bool loading, std::optional<std::string> error,
                                                  std::optional<std::string> url, std::optional<std::int64_t> number,
                                                  std::optional<SupportTriage> t) const {
    FeatureRequestState next = *this;
    next.isLoading = loading;
    next.error = std::move(error);
    if (url) next.issueUrl = std::move(url);
    if (number) next.issueNumber = number;
    if (t) next.triage = t;
    return next;
}

FeatureRequestState FeatureRequest::build() {
    ref().onDispose([this] { lifetime_.end(); });
    return FeatureRequestState{};
}

Future<std::optional<SupportSubmissionResult>> FeatureRequest::submitFeatureRequest(
    std::optional<std::string> currentWorkaround, std::string featureType, std::string goal, std::string importance,
    std::string priority) {
    return submit(shared_from_this(), std::move(currentWorkaround), std::move(featureType), std::move(goal),
                  std::move(importance), std::move(priority));
}

Future<std::optional<SupportSubmissionResult>> FeatureRequest::submit(std::shared_ptr<FeatureRequest> self,
                                                                      std::optional<std::string> currentWorkaround,
                                                                      std::string featureType, std::string goal,
                                                                      std::string importance, std::string priority) {
    auto alive = self->lifetime_.token();
    self->setState(self->state().copyWith(true));
    std::exception_ptr failure;
    try {
        std::optional<UserModel> member = self->ref().read(currentUserProvider);
        if (!member) {
            auto loading = self->ref().readFuture(currentUserControllerProvider);
            member = co_await std::move(loading);
            if (!alive) co_return std::nullopt;
        }
        if (!member) {
            self->setState(self->state().copyWith(false, std::string("User not available")));
            co_return std::nullopt;
        }
        std::optional<std::string> bearer;
        if (auto prefs = self->ref().read(sharedPreferencesProvider)) bearer = currentBearer(*prefs);
        std::optional<Json> usageContext;
        platform::bestEffort("feature request usage context", [&] {
            usageContext = featureUsageContext(self->ref().notifier(diagnosticsServiceProvider)->snapshot());
        });
        FeatureRequestService service(member->id.value_or("unknown"), member->email.value_or("unknown"),
                                      bearer.value_or(""), self->ref().read(apiConfigProvider));
        auto sending = service.submitFeatureRequest(std::move(currentWorkaround), featureType, goal, importance,
                                                    priority, std::move(usageContext));
        SupportSubmissionResult result = co_await std::move(sending);
        if (!alive) co_return std::nullopt;
        self->setState(self->state().copyWith(false, std::nullopt, result.issueUrl, result.issueNumber, result.triage));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    logUiError(failure, "featureRequest.submit");
    if (alive) self->setState(self->state().copyWith(false, userMessageFor(failure)));
    co_return std::nullopt;
}

const platform::NotifierProvider<FeatureRequest> featureRequestProvider("featureRequestProvider");

}  // namespace quorvane
