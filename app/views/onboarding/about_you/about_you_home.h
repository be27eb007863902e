#pragma once
// Where the about-you questions are offered outside the flow: the slot at
// the top of the home page (the card, or the profile-photo banner, and the
// redirects of the launch and re-engage rules), and the settings entry.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The home card: "Tell us about you." with Start and a dismiss button.
class AboutYouCard : public Gtk::Box {
public:
    AboutYouCard();

private:
    void dismiss();
    Gtk::Button start_;
    Gtk::Button dismiss_;
    platform::WidgetLifetime lifetime_;
};

// The home page's top slot. It sends a member the rules ask for to
// "/about-you" or "/rebuilt" once, and shows the card while it is offered,
// else what `fallback` builds (the profile-photo banner).
class HomeTopBanner : public Gtk::Box {
public:
    explicit HomeTopBanner(std::function<Gtk::Widget*()> fallback);
    bool showsCard() const;

private:
    void attach();
    void update();
    void scheduleRedirect(const std::string& location);

    std::function<Gtk::Widget*()> fallbackBuilder_;
    Gtk::Box fallbackHost_;
    bool fallbackBuilt_ = false;
    AboutYouCard* card_ = nullptr;
    platform::ProviderContainer* container_ = nullptr;
    // One redirect per member the slot is built for.
    std::optional<std::string> redirectMember_;
    bool redirectScheduled_ = false;
    platform::WidgetLifetime lifetime_;
};

// The settings entry "About you", shown while the flow's switch is on.
class AboutYouSettingsTile : public Gtk::Box {
public:
    explicit AboutYouSettingsTile(platform::ProviderContainer& container);
};

}  // namespace quorvane
