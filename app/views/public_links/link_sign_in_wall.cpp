#include "app/views/public_links/link_sign_in_wall.h"

#include "app/views/public_links/go_to_sign_in.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"

namespace quorvane {

LinkSignInWall::LinkSignInWall(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), params_(std::move(params)) {
    set_name("link_sign_in_wall");
    get_style_context()->add_class("q-page");
    auto* bar = Gtk::make_managed<PageBar>("", PageBar::Leading{.icon = [] { return std::string(); },
                                                               .tooltip = [] { return std::string(); },
                                                               .visible = [] { return false; },
                                                               .onPressed = nullptr});
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>(params_.icon, 48);
    icon->get_style_context()->add_class("link-wall-icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(params_.title);
    title->set_name("link_sign_in_wall_title");
    title->get_style_context()->add_class("text-headline-small");
    title->get_style_context()->add_class("link-wall-title");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->set_line_wrap(true);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* message = Gtk::make_managed<Gtk::Label>(params_.message);
    message->set_name("link_sign_in_wall_message");
    message->get_style_context()->add_class("dim-label");
    message->set_justify(Gtk::JUSTIFY_CENTER);
    message->set_line_wrap(true);
    column->pack_start(*message, Gtk::PACK_SHRINK);
    if (params_.offerSignIn) {
        signIn_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Sign in",
                                                             .onPressed = [this] { _goToSignIn().ignore(); },
                                                             .variant = MButtonVariant::primary,
                                                             .key = "link_sign_in_wall_sign_in"});
        signIn_->set_margin_top(12);
        signIn_->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*signIn_, Gtk::PACK_SHRINK);
    } else {
        home_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Go to Quorvane",
                                                           .onPressed = [this] { goFromPublicLink(*this, "/"); },
                                                           .variant = MButtonVariant::tertiary,
                                                           .key = "link_sign_in_wall_home"});
        home_->set_margin_top(12);
        home_->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*home_, Gtk::PACK_SHRINK);
    }
    auto* width = Gtk::make_managed<MPageWidth>(420, column);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

LinkSignInWall::~LinkSignInWall() { lifetime_.end(); }

platform::Future<void> LinkSignInWall::_goToSignIn() {
    return goToSignInFor(*this, lifetime_.token(), container_, params_.returnRoute);
}

}  // namespace quorvane
