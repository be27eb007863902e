#include "app/views/settings/sign_in_methods/sign_in_methods_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/services/auth/social/social_auth.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

ConnectedSignInsSection::ConnectedSignInsSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("signInMethods.section");
    set_no_show_all(true);
    auto alive = lifetime_.token();
    // Nothing is listed while outside sign-in is off, which the build makes
    // permanent; the watch keeps the section following the configuration.
    platform::ProviderBinding::watch(*this, container, socialSignInConfigProvider,
                                     [this, alive](const SocialSignInConfig&) {
                                         if (!alive) return;
                                         for (Gtk::Widget* c : get_children()) remove(*c);
                                         hide();
                                     });
}

ConnectedSignInsSection::~ConnectedSignInsSection() { lifetime_.end(); }

SignInMethodsPage::SignInMethodsPage(platform::ProviderContainer& container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("signInMethods.page");
    pack_start(*Gtk::make_managed<PageBar>("Connected sign-ins", PageBar::backOr(*this, "/settings")),
               Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*Gtk::make_managed<ConnectedSignInsSection>(container), Gtk::PACK_SHRINK);
    scroller->add(*column);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

SocialLinkConfirmPage::SocialLinkConfirmPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("socialLinkConfirm.page");
    pack_start(*Gtk::make_managed<PageBar>("Link sign-in", PageBar::backOr(*this, "/")), Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_valign(Gtk::ALIGN_CENTER);
    body->set_margin_start(24);
    body->set_margin_end(24);
    auto* text = Gtk::make_managed<Gtk::Label>("There is nothing to link. That sign-in expired.");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    // At most 440 wide.
    text->set_max_width_chars(55);
    body->pack_start(*text, Gtk::PACK_SHRINK);
    Gtk::Widget* self = this;
    auto* next = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Continue",
        .onPressed =
            [self] {
                SentryService::instance().captureUIEvent("SocialLinkContinuePressed");
                if (auto* r = platform::routerOf(*self)) r->go("/");
            },
        .variant = MButtonVariant::primary,
        .key = "socialLinkConfirm.continue"});
    next->set_halign(Gtk::ALIGN_CENTER);
    body->pack_start(*next, Gtk::PACK_SHRINK);
    pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

Gtk::Widget* buildSignInMethodsPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<SignInMethodsPage>(ctx.container());
}

Gtk::Widget* buildSocialLinkConfirmPage(platform::RouteContext&, const platform::RouterState&) {
    return Gtk::make_managed<SocialLinkConfirmPage>();
}

}  // namespace quorvane
