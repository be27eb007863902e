#pragma once
// The composer that the space page's bottom bar holds: the one place that
// builds it, so the shared message composer can take its place.
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kSpaceComposerPlaceholder = "Share something with this space...";
inline constexpr std::size_t kSpaceComposerMaxLength = 2000;

// The page's hold on the composer's keyboard focus, filled by the composer.
struct SpaceComposerFocus {
    std::function<void()> request;
    std::function<void()> drop;
    std::function<bool()> has;
    // What is typed; for the page's tests.
    std::function<std::string()> text;
    std::function<void(const std::string&)> setText;
};

// A multi-line field of at most 2000 characters and "Post", which sends
// the text as a text post of the space and clears the field.
Gtk::Widget* makeSpaceComposer(platform::ProviderContainer& container, const std::string& spaceId,
                               SpaceComposerFocus& focus);

}  // namespace quorvane
