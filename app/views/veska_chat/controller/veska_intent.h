#pragma once
// A request to open the assistant made elsewhere (the floating launcher),
// kept until the assistant page takes it: a prompt for a new chat, a
// session to open, or the history.
#include <optional>
#include <string>

#include "platform/state/notifier_provider.h"

namespace quorvane {

struct VeskaIntent {
    std::optional<std::string> prompt;
    std::optional<std::string> sessionId;
    bool openHistory = false;
    // No prompt (or a blank one), no session and no history.
    bool isEmpty() const;
    bool operator==(const VeskaIntent&) const = default;
};

class PendingVeskaIntent : public platform::Notifier<std::optional<VeskaIntent>> {
public:
    std::optional<VeskaIntent> build() override { return std::nullopt; }
    // An empty intent leaves the cell as it was; any other replaces it.
    void request(VeskaIntent intent);
    // The stored intent, once; the cell is empty afterwards.
    std::optional<VeskaIntent> take();
};

// Kept for the run of the member's session.
extern const platform::NotifierProvider<PendingVeskaIntent> pendingVeskaIntentProvider;

}  // namespace quorvane
