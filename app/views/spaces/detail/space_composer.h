#pragma once
// The composer that the space page's bottom bar holds: the shared message
// composer in its space mode, made in this one place.
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The page's hold on the composer's keyboard focus, filled by the composer.
struct SpaceComposerFocus {
    std::function<void()> request;
    std::function<void()> drop;
    std::function<bool()> has;
    // What is typed; for the page's tests.
    std::function<std::string()> text;
    std::function<void(const std::string&)> setText;
};

// The composer for `spaceId`: its send publishes the text as a text post of
// the space, its attach control shares a case or starts a poll there.
Gtk::Widget* makeSpaceComposer(platform::ProviderContainer& container, const std::string& spaceId,
                               SpaceComposerFocus& focus);

}  // namespace quorvane
