#pragma once
// The navigation around pages that live outside the main page (jobs,
// credentials, help, roadmap, profiles): the main page's rail on wide
// windows, the phone bottom bar on narrow ones, or the page alone, by the
// window's width, the page's wishes and the sign-in status.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/config/router/records/feature_locations.h"
#include "app/views/main/nav/nav_model.h"
#include "platform/state/provider_container.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class AppNavShell : public Gtk::Box {
public:
    struct Params {
        std::optional<PhoneNavDestination> destination{};
        // Below 840 the page goes bare, unless a phone-width window has a
        // destination for it.
        bool wideOnly = false;
        // The location the page's rail entry has.
        std::optional<std::string> location{};
    };
    enum class Form { bare, rail, bottomBar };

    AppNavShell(Gtk::Widget& child, Params params);
    ~AppNavShell() override;

    // The form for a width and a sign-in state.
    static Form formFor(const Params& params, int width, bool signedIn);
    Form form() const { return form_; }

private:
    void attach(platform::ProviderContainer& container);
    void layOut();
    Gtk::Widget* rail(bool compact);
    Gtk::Widget* bottomBar();

    Gtk::Widget* child_;
    Params params_;
    platform::ProviderContainer* container_ = nullptr;
    Form form_ = Form::bare;
    bool built_ = false;
    bool compact_ = false;
    bool collapsed_ = false;
    bool shownCollapsed_ = false;
    bool signedIn_ = false;
    int width_ = 0;
    bool pending_ = false;
    platform::WidgetLifetime lifetime_;
};

// Wraps the routers' shell pages in AppNavShell (for pageShellWrapperProvider).
PageShellWrapper appNavShellWrapper();

}  // namespace quorvane
