#include "app/views/auth/social/social_views.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/main.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/svg_path.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

struct GoogleMarkPart {
    const char* colour;
    const char* path;
};

// Google's "G" on a 48 by 48 grid.
constexpr GoogleMarkPart kGoogleMark[] = {
    {"#EA4335",
     "M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 "
     "13.72 17.74 9.5 24 9.5z"},
    {"#4285F4",
     "M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 "
     "7.09-17.65z"},
    {"#FBBC05",
     "M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 "
     "10.78l7.97-6.19z"},
    {"#34A853",
     "M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 "
     "6.19C6.51 42.62 14.62 48 24 48z"},
};

}  // namespace

SocialSignInButtons::SocialSignInButtons(platform::ProviderContainer& container,
                                         std::optional<std::set<SocialProviderKind>> providers,
                                         std::function<void(SocialCredential)> onCredential)
    : Glib::ObjectBase("QuorvaneSocialSignInButtons"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("socialSignInButtons");
    set_no_show_all(true);
    if (!platform::read(container, socialSignInConfigProvider).enabled) {
        hide();
        return;
    }
    SocialProviderSignIn signIn = platform::read(container, socialProviderSignInProvider);
    auto onEach = std::make_shared<std::function<void(SocialCredential)>>(std::move(onCredential));
    for (SocialProviderKind kind : {SocialProviderKind::google, SocialProviderKind::apple}) {
        if (providers && !providers->count(kind)) continue;
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name(std::string("socialSignIn.") + wireName(kind));
        button->get_style_context()->add_class("m-button");
        button->set_size_request(-1, 48);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->set_halign(Gtk::ALIGN_CENTER);
        if (kind == SocialProviderKind::google) {
            auto* mark = Gtk::make_managed<GoogleGLogo>(18);
            mark->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*mark, Gtk::PACK_SHRINK);
        }
        const std::string text = std::string("Continue with ") + label(kind);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
        button->add(*row);
        a11y::setName(*button, text);
        button->signal_clicked().connect([this, kind, signIn, onEach] {
            if (!signIn) return;
            platform::WidgetWatch screen(*this);
            auto running = [](SocialProviderSignIn run, SocialProviderKind k, platform::WidgetWatch watch,
                              std::shared_ptr<std::function<void(SocialCredential)>> hand) -> platform::Future<void> {
                auto signing = run(k);
                std::optional<SocialCredential> credential = co_await std::move(signing);
                if (credential && watch.mounted() && hand && *hand) (*hand)(std::move(*credential));
            };
            running(signIn, kind, screen, onEach).ignore();
        });
        pack_start(*button, Gtk::PACK_SHRINK);
        button->show_all();
        buttons_.emplace_back(kind, button);
    }
    show();
}

Gtk::Button* SocialSignInButtons::button(SocialProviderKind provider) {
    for (auto& [kind, b] : buttons_)
        if (kind == provider) return b;
    return nullptr;
}

SocialLoginSection::SocialLoginSection(platform::ProviderContainer& container)
    : Glib::ObjectBase("QuorvaneSocialLoginSection"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("socialLoginSection");
    set_no_show_all(true);
    if (!platform::read(container, socialSignInConfigProvider).enabled) return;
    pack_start(*Gtk::make_managed<SocialSignInButtons>(container, std::nullopt, nullptr), Gtk::PACK_SHRINK);
    show();
}

GoogleGLogo::GoogleGLogo(int size) : Glib::ObjectBase("QuorvaneGoogleGLogo"), size_(size) {
    set_size_request(size, size);
    a11y::exclude(*this);
}

bool GoogleGLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double scale = size_ / 48.0;
    cr->save();
    cr->scale(scale, scale);
    for (const auto& part : kGoogleMark) {
        Gdk::RGBA colour(part.colour);
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1.0);
        cr->begin_new_path();
        platform::parseSvgPath(part.path).addTo(cr->cobj());
        cr->fill();
    }
    cr->restore();
    return true;
}

SocialNoAccountPage::SocialNoAccountPage(platform::Router* router)
    : Glib::ObjectBase("QuorvaneSocialNoAccountPage"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), router_(router) {
    set_name(kName);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    barBack_.set_name("socialNoAccount.barBack");
    barBack_.add(*Gtk::make_managed<MIcon>("arrow_back", 24));
    barBack_.get_style_context()->add_class("m-icon-button");
    a11y::setName(barBack_, "Back");
    barBack_.signal_clicked().connect([this] {
        PendingSocialLink::clear();
        if (router_) LoginPageRoute{}.go(*router_);
    });
    bar->pack_start(barBack_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_size_request(440, -1);
    auto* text = Gtk::make_managed<Gtk::Label>("That sign-in has expired. Please try again.");
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    back_.set_name("socialNoAccount.back");
    back_.get_style_context()->add_class("m-button");
    back_.signal_clicked().connect([this] {
        if (router_) LoginPageRoute{}.go(*router_);
    });
    column->pack_start(back_, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

Gtk::Widget* buildSocialNoAccountPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<SocialNoAccountPage>(&ctx.router());
}

}  // namespace quorvane
