#pragma once
// The four plan calls: read, cancel, resume and advance one confirmed step.
// Every outcome, failures included, is a value: the plan as it stands, the
// plan gone, or a refusal in words the member reads.
#include <memory>
#include <optional>
#include <string>

#include "app/api/ai/ai_failure_report.h"
#include "app/models/ai/veska_plan.h"
#include "platform/async/future.h"

namespace platform {
class VexoException;
}

namespace quorvane {

class VexoInstance;

class AiPlansApi {
public:
    AiPlansApi(std::shared_ptr<VexoInstance> api, AiFailureReport report);

    platform::Future<VeskaPlanOutcome> get(std::string planId);
    platform::Future<VeskaPlanOutcome> cancel(std::string planId);
    platform::Future<VeskaPlanOutcome> resume(std::string planId);
    platform::Future<VeskaPlanOutcome> advance(std::string planId, std::optional<std::string> confirmationToken);

    // The outcome of a refused plan request, by its status.
    VeskaPlanOutcome fromVexoException(const platform::VexoException& error, const std::string& function,
                                       const std::string& planId) const;

private:
    platform::Future<VeskaPlanOutcome> call(std::string method, std::string path, std::optional<nlohmann::ordered_json> body,
                                            std::string function, std::string planId);

    std::shared_ptr<VexoInstance> api_;
    AiFailureReport report_;
};

inline constexpr const char* kVeskaPlanUnreachable = "We couldn't reach Veska. Check your connection and try again.";

}  // namespace quorvane
