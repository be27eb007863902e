#pragma once
// The member's own corner, the page of the me tab: a header with the
// member's avatar, name and profile buttons, the navigation entries the
// main navigation does not show, grouped as the model groups them, the
// account and help sections, staff tools for administrators, and sign out.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct MainPageSlots;

// The feature-request and bug-report dialogs come with the support area.
struct MeHubHooks {
    std::function<void(Gtk::Widget& context)> requestFeature;
    std::function<void(Gtk::Widget& context, const std::string& location)> reportBug;
    // The To grade count with the grades still on this device (the education
    // area's); `watchToGrade` calls back whenever that count may change.
    std::function<std::optional<std::int64_t>(platform::ProviderContainer&)> toGradeCount;
    std::function<platform::ProviderSubscription(platform::ProviderContainer&, std::function<void()>)> watchToGrade;
    // The calibration rounds waiting for the member (the calibration area's);
    // none without rounds.
    std::function<std::optional<int>(platform::ProviderContainer&)> calibrationCount;
    // Rows a feature adds to the Account section, after Settings (the drop
    // inbox's "Filed for you" while its switch is on); `watchAccountRows`
    // calls back whenever they may change.
    std::function<std::vector<Gtk::Widget*>(Gtk::Widget& page, platform::ProviderContainer&)> accountRows;
    std::function<platform::ProviderSubscription(platform::ProviderContainer&, std::function<void()>)>
        watchAccountRows;
};
// Kept; no dialogs unless overridden at the root (the production wiring
// puts the support area's in).
extern const platform::Provider<MeHubHooks> meHubHooksProvider;

class MeHubPage : public Gtk::ScrolledWindow {
public:
    explicit MeHubPage(platform::ProviderContainer& container);
    ~MeHubPage() override;

private:
    void rebuild();
    void draw();
    platform::ProviderSubscription toGradeWatch_;
    platform::ProviderSubscription accountRowsWatch_;
    std::shared_ptr<bool> toGradeAlive_;
    platform::ProviderContainer& container_;
    Gtk::Box* list_ = nullptr;
    Gtk::Bin* viewport_ = nullptr;
    bool drawing_ = false;
    bool drawAgain_ = false;
};

// Makes the me tab show this page.
void addMeHubPage(MainPageSlots& slots);

}  // namespace quorvane
