#pragma once
// A development page that shows the feeds before the home page places
// them: the global feed with its modules, the member's own posts, saved
// posts and featured cases, and the feed of the space of the first loaded
// post that has one.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class PostableFeedView;

class FeedDevPage : public Gtk::Box {
public:
    static constexpr const char* kRouteName = "dev-feed";
    explicit FeedDevPage(platform::ProviderContainer* container = nullptr);
    ~FeedDevPage() override;

    // Shows a tab: "global", "personal", "saved", "featured" or "space".
    void showTab(const std::string& name);
    PostableFeedView* feedOf(const std::string& tab) const;
    const std::optional<std::string>& spaceId() const { return spaceId_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void fill(const std::string& tab);

    platform::ProviderContainer* container_ = nullptr;
    Gtk::Stack stack_;
    std::optional<std::string> spaceId_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
