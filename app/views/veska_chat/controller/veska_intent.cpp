#include "app/views/veska_chat/controller/veska_intent.h"

#include "app/utils/unicode_text.h"

namespace quorvane {

bool VeskaIntent::isEmpty() const {
    const bool noPrompt = !prompt || text::isBlank(*prompt);
    return noPrompt && !sessionId && !openHistory;
}

void PendingVeskaIntent::request(VeskaIntent intent) {
    if (intent.isEmpty()) return;
    setState(std::move(intent));
}

std::optional<VeskaIntent> PendingVeskaIntent::take() {
    if (!mounted()) return std::nullopt;
    std::optional<VeskaIntent> taken = state();
    if (taken) setState(std::nullopt);
    return taken;
}

const platform::NotifierProvider<PendingVeskaIntent> pendingVeskaIntentProvider("pendingVeskaIntentProvider",
                                                                                platform::Lifetime::kept);

}  // namespace quorvane
