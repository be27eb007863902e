#pragma once
// The hand-off to the outside practice-management set-up: the link actually
// opened (https only, tagged with where the member came from and why), the
// service's name, and the small link the about-you questions show.
#include <optional>
#include <string>

#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"
#include "platform/ui/pass_through_bin.h"

namespace Gtk {
class Button;
}

namespace quorvane {

enum class PmsHandoffReason { role, goal, card };
// "role", "goal", "card": the link's "reason" and the event's "source".
const char* pmsHandoffReasonId(PmsHandoffReason reason);

// The configured address with "src" = "quorvane" and "reason" set, or none
// when it is not an https address with a host.
std::optional<std::string> pmsHandoffUri(PmsHandoffReason reason, const std::string& configuredAddress);
// The trimmed name, or none when blank.
std::optional<std::string> pmsHandoffName(const std::string& configuredName);

// The configured address and name: build settings (empty by default) until
// the onboarding services provide them.
extern const platform::Provider<std::string> pmsHandoffUrlProvider;
extern const platform::Provider<std::string> pmsHandoffNameProvider;
// Opens the hand-off for a reason: computes the link again and opens it in
// the browser. The onboarding services replace it to record the tap too.
extern const platform::Provider<std::function<void(PmsHandoffReason)>> pmsHandoffOpenProvider;

// A left-aligned text button keyed "aboutYou.pmsHandoffLink"; nothing (no
// space taken) while there is no link.
class PmsHandoffLink : public platform::PassThroughBin {
public:
    PmsHandoffLink(platform::ProviderContainer& container, std::string label, PmsHandoffReason reason);
    ~PmsHandoffLink() override;
    Gtk::Button* button() const { return button_; }

private:
    void refresh();
    platform::ProviderContainer& container_;
    std::string label_;
    PmsHandoffReason reason_;
    Gtk::Button* button_ = nullptr;
    platform::ProviderSubscription addressSub_, nameSub_;
};

}  // namespace quorvane
