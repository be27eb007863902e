#pragma once
// The vault page's places that later screens fill: the Credentials tab and
// the overview's hand-off, rule facts and sharing cards. Empty until then.
#include <functional>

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
};

}  // namespace quorvane
