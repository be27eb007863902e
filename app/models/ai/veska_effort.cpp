#include "app/models/ai/veska_effort.h"

#include "app/utils/storage.h"
#include "platform/state/providers.h"

namespace quorvane {

std::string veskaEffortWire(VeskaEffort effort) {
    switch (effort) {
        case VeskaEffort::quick: return "quick";
        case VeskaEffort::deep: return "deep";
        case VeskaEffort::auto_: break;
    }
    return "auto";
}

std::string veskaEffortLabel(VeskaEffort effort) {
    switch (effort) {
        case VeskaEffort::quick: return "Quick";
        case VeskaEffort::deep: return "Deep";
        case VeskaEffort::auto_: break;
    }
    return "Auto";
}

std::string veskaEffortDescription(VeskaEffort effort) {
    switch (effort) {
        case VeskaEffort::quick: return "Fastest, short answers";
        case VeskaEffort::deep: return "Thinks longer";
        case VeskaEffort::auto_: break;
    }
    return "Picks for you";
}

VeskaEffort veskaEffortFromWire(const std::optional<std::string>& text) {
    if (text == std::optional<std::string>("quick")) return VeskaEffort::quick;
    if (text == std::optional<std::string>("deep")) return VeskaEffort::deep;
    return VeskaEffort::auto_;
}

VeskaEffort VeskaEffortNotifier::build() {
    auto store = Storage::handle();
    if (!store) return VeskaEffort::auto_;
    return veskaEffortFromWire(store->getString(kVeskaEffortKey));
}

platform::Future<void> VeskaEffortNotifier::select(VeskaEffort effort) {
    setState(effort);
    return Storage::setString(kVeskaEffortKey, veskaEffortWire(effort));
}

// The choice lives for the whole run.
const platform::NotifierProvider<VeskaEffortNotifier> veskaEffortProvider("veskaEffortProvider",
                                                                          platform::Lifetime::kept);

}  // namespace quorvane
