#pragma once
// The prompts that lead members from their own profile to what it still
// lacks: the header's completeness banner (four items, a ring with the
// share done, the first thing to add and "Complete") and the Career tab's
// "Complete Your Profile" card of up to two tiles. Both wait for the
// grouped memberships and show nothing until they have loaded.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The ring filled to `fraction` over its track, the percentage inside.
class ProfileProgressRing : public Gtk::DrawingArea {
public:
    explicit ProfileProgressRing(double fraction);
    double fraction() const { return fraction_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double fraction_;
};

class ProfileCompletenessBanner : public Gtk::Box {
public:
    ProfileCompletenessBanner(platform::ProviderContainer& container, const UserModel& user, std::string uid);
    ~ProfileCompletenessBanner() override;
    // Empty while nothing is shown.
    std::string title() const { return title_; }
    std::string subtitle() const { return subtitle_; }
    int targetTab() const { return targetTab_; }
    Gtk::Button* completeButton() const { return complete_; }

private:
    UserModel user_;
    std::string title_;
    std::string subtitle_;
    int targetTab_ = -1;
    Gtk::Button* complete_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

struct ProfileMissingItem {
    std::string icon;
    std::string title;
    std::string description;
    int tabIndex = 0;
};

class ProfileConsolidatedEmptyState : public Gtk::Box {
public:
    ProfileConsolidatedEmptyState(platform::ProviderContainer& container, std::string uid, bool hasEducation);
    ~ProfileConsolidatedEmptyState() override;
    const std::vector<ProfileMissingItem>& items() const { return items_; }

private:
    std::vector<ProfileMissingItem> items_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
