#pragma once
// The state of an open feature request: whether it is being sent and the
// outcome of the last attempt. Disposed with its dialog.
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/support/support_triage.h"
#include "app/services/support/support_submission.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

struct FeatureRequestState {
    bool isLoading = false;
    std::optional<std::string> error;
    std::optional<std::string> issueUrl;
    std::optional<std::int64_t> issueNumber;
    std::optional<SupportTriage> triage;

    // `isLoading` always given; `error` cleared unless given; the rest kept
    // unless given.
    FeatureRequestState copyWith(bool loading, std::optional<std::string> error = std::nullopt,
                                 std::optional<std::string> issueUrl = std::nullopt,
                                 std::optional<std::int64_t> issueNumber = std::nullopt,
                                 std::optional<SupportTriage> triage = std::nullopt) const;
};

class FeatureRequest : public platform::Notifier<FeatureRequestState>,
                       public std::enable_shared_from_this<FeatureRequest> {
public:
    FeatureRequestState build() override;

    // Nothing on any failure (see `error`).
    platform::Future<std::optional<SupportSubmissionResult>> submitFeatureRequest(
        std::optional<std::string> currentWorkaround, std::string featureType, std::string goal,
        std::string importance, std::string priority);

private:
    static platform::Future<std::optional<SupportSubmissionResult>> submit(
        std::shared_ptr<FeatureRequest> self, std::optional<std::string> currentWorkaround, std::string featureType,
        std::string goal, std::string importance, std::string priority);
    // Ends when the provider is disposed.
    platform::WidgetLifetime lifetime_;
};

extern const platform::NotifierProvider<FeatureRequest> featureRequestProvider;

}  // namespace quorvane
