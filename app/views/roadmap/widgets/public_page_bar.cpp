#include "app/views/roadmap/widgets/public_page_bar.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/error.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/route_locations.h"
#include "app/widgets/quorvane/accessibility.h"
#include "embedding/app/app_host.h"
#include "platform/async/best_effort.h"
#include "platform/router/uri.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

#ifndef QUORVANE_SOURCE_DATA_DIR
#define QUORVANE_SOURCE_DATA_DIR "data"
#endif

namespace quorvane {

namespace {

std::string assetPath(const std::string& relative) {
    if (auto* host = embedding::AppHost::instanceOrNull(); host && !host->dataDirectory().empty())
        return host->dataDirectory() + "/" + relative;
    return std::string(QUORVANE_SOURCE_DATA_DIR) + "/" + relative;
}

}  // namespace

ProductWordmark::ProductWordmark(bool dark)
    : Glib::ObjectBase("QuorvaneProductWordmark"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("product-wordmark");
    set_valign(Gtk::ALIGN_CENTER);
    const std::string file =
        dark ? "assets/images/quorvane-logo_dark.png" : "assets/images/quorvane-logo.png";
    try {
        auto pixbuf = Gdk::Pixbuf::create_from_file(assetPath(file), -1, 28, true);
        auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
        a11y::exclude(*image);
        pack_start(*image, Gtk::PACK_SHRINK);
    } catch (const Glib::Error&) {
        auto* name = Gtk::make_managed<Gtk::Label>("Quorvane");
        name->get_style_context()->add_class("public-wordmark-text");
        a11y::exclude(*name);
        pack_start(*name, Gtk::PACK_SHRINK);
    }
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, "Quorvane");
    show_all_children();
}

void goToSignInReturningTo(Gtk::Widget& from, const std::string& returnTo) {
    platform::Router* router = platform::routerOf(from);
    if (auto* container = platform::ProviderScope::of(from)) {
        platform::bestEffort("sign-in return stash", [&] {
            platform::read(*container, sharedPreferencesProvider)
                ->setString(DeepLinkStashKeys::kIntendedRouteKey, returnTo)
                .ignore();
        });
    }
    if (router) router->go("/login?intendedRoute=" + platform::encodeComponent(returnTo));
}

void ensurePublicPageStyles() {
    static bool installed = false;
    if (installed) return;
    installed = platform::addStylesAboveTheme(
        ".public-wordmark-text { font-size: 22px; font-weight: 800; color: @primary; }\n"
        ".public-app-bar { min-height: 56px; padding: 4px 8px; background-color: @surface; }\n"
        ".public-app-bar-title { font-size: 20px; font-weight: 600; }\n"
        ".roadmap-muted { color: @on_surface_variant; }\n"
        ".roadmap-heading { font-size: 22px; font-weight: 700; }\n"
        ".roadmap-item-title { font-size: 16px; font-weight: 600; }\n"
        ".roadmap-pill { border-radius: 20px; padding: 6px 12px; border: 1px solid alpha(@primary, 0.35); "
        "background-color: alpha(@primary, 0.08); }\n"
        ".roadmap-pill label, .roadmap-pill .m-icon { color: @primary; }\n"
        ".roadmap-pill.voted { background-color: @primary; border-color: @primary; }\n"
        ".roadmap-pill.voted label, .roadmap-pill.voted .m-icon { color: @on_primary; }\n"
        ".roadmap-pill-count { font-size: 12px; font-weight: 700; }\n"
        ".roadmap-signin-label { font-size: 11px; font-weight: 600; color: @primary; }\n"
        ".roadmap-stage-chip { border-radius: 20px; padding: 6px 10px; background-color: alpha(@primary, 0.08); }\n"
        ".roadmap-stage-chip label { font-size: 11px; font-weight: 600; color: @primary; }\n"
        ".roadmap-stage-chip.fixed { background-color: @app_success_container; }\n"
        ".roadmap-stage-chip.fixed label { color: @app_success; }\n"
        ".roadmap-platform-chip { border-radius: 20px; padding: 3px 8px; "
        "background-color: @surface_container_highest; }\n"
        ".roadmap-platform-chip label { font-size: 11px; font-weight: 600; color: @on_surface_variant; }\n"
        ".roadmap-bullet { background-color: @on_surface_variant; border-radius: 3px; min-width: 5px; "
        "min-height: 5px; }\n"
        ".roadmap-divider { background-color: @app_card_border; min-height: 1px; }\n"
        "button.roadmap-flat { background: none; border: none; box-shadow: none; padding: 0; }\n"
        "button.roadmap-retry { background-color: @primary; color: @on_primary; border-radius: 20px; "
        "padding: 14px 24px; border: none; background-image: none; }\n"
        ".roadmap-danger { color: @app_danger; }\n"
        "button.roadmap-retry label, button.roadmap-retry .m-icon { color: @on_primary; }\n");
}

void packSignedOutBarEnds(Gtk::Box& bar, bool dark, const std::string& signInName, std::function<void()> onSignIn) {
    auto* mark = Gtk::make_managed<ProductWordmark>(dark);
    mark->set_margin_start(8);
    bar.pack_start(*mark, Gtk::PACK_SHRINK);
    auto* signIn = Gtk::make_managed<Gtk::Button>("Sign in");
    signIn->set_name(signInName);
    signIn->set_relief(Gtk::RELIEF_NONE);
    signIn->set_valign(Gtk::ALIGN_CENTER);
    signIn->set_margin_end(8);
    signIn->signal_clicked().connect(std::move(onSignIn));
    bar.pack_end(*signIn, Gtk::PACK_SHRINK);
}

}  // namespace quorvane
