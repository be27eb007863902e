#pragma once
// The vault page's places that later screens fill: the Credentials tab and
// the overview's hand-off, rule facts and sharing cards, and the CE drop
// zone the overview and the CE tab place. Empty until then.
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct VaultPageSlots {
    using Build = std::function<Gtk::Widget*(platform::ProviderContainer&)>;
    Build credentialsTab;
    Build practiceHandoff;
    Build ruleFacts;
    Build sharing;
    // The CE drop zone, given its capture source; it hides itself while
    // the CE front door is off.
    std::function<Gtk::Widget*(platform::ProviderContainer&, const std::string& source)> ceDropZone;
};

}  // namespace quorvane
