#pragma once
// The listings a member manages: the ones they posted and those of spaces
// they run, each in the owner's view of its card, and "Post a job". The
// list is whatever the member's-listings provider holds.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <string>
#include <vector>

#include "app/views/jobs/widgets/jobs_message.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
class PullToRefresh;
}  // namespace platform

namespace quorvane {

class PageBar;

class MyJobsPage : public Gtk::Box {
public:
    static constexpr const char* kEmptyTitle = "No listings yet";
    static constexpr const char* kEmptyText = "Openings you post, and openings at spaces you manage, show up here.";

    explicit MyJobsPage(platform::ProviderContainer& container);
    ~MyJobsPage() override;

    // "loading", "message" or "list".
    const std::string& shownState() const { return state_; }
    JobsMessage* message() const { return message_; }
    // The listings' ids in their cards' order.
    const std::vector<std::string>& shownIds() const { return ids_; }
    PageBar* bar() const { return bar_; }
    Gtk::Button* postButton() const { return post_; }
    platform::PullToRefresh* pull() const { return pull_; }

private:
    void scheduleRender();
    void render();
    void showMessage(JobsMessage* message);

    platform::ProviderContainer& container_;
    std::string state_;
    std::vector<std::string> ids_;
    JobsRenderQueue renders_{[this] { render(); }};
    PageBar* bar_ = nullptr;
    Gtk::Button* post_ = nullptr;
    Gtk::Overlay overlay_;
    Gtk::Stack stack_;
    Gtk::Box messageSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box cards_{Gtk::ORIENTATION_VERTICAL, 0};
    JobsMessage* message_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
