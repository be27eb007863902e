#pragma once
// How much effort the assistant spends on an answer, as the member chose it
// and the preferences keep it ("veska_effort").
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

enum class VeskaEffort { quick, auto_, deep };

inline constexpr const char* kVeskaEffortKey = "veska_effort";

// "quick", "auto", "deep": what is stored and sent.
std::string veskaEffortWire(VeskaEffort effort);
std::string veskaEffortLabel(VeskaEffort effort);
std::string veskaEffortDescription(VeskaEffort effort);
// The value of that wire text; auto for none and any other text.
VeskaEffort veskaEffortFromWire(const std::optional<std::string>& text);

class VeskaEffortNotifier : public platform::Notifier<VeskaEffort> {
public:
    // The stored choice, read synchronously; auto while the store is not ready.
    VeskaEffort build() override;
    // Publishes at once, then completes when the store has written it.
    platform::Future<void> select(VeskaEffort effort);
};

extern const platform::NotifierProvider<VeskaEffortNotifier> veskaEffortProvider;

}  // namespace quorvane
