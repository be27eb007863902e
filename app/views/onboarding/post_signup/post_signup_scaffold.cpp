#include "app/views/onboarding/post_signup/post_signup_scaffold.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/onboarding/onboarding_progress_bar.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"

namespace quorvane {

namespace {

void ensurePostSignupStyles() {
    installScreenStyleOnce("post-signup",
        ".post-signup-headline { font-size: 22pt; font-weight: 700; }\n"
        ".post-signup-link { min-height: 48px; min-width: 48px; }\n"
        ".post-signup-primary { min-height: 52px; }\n"
        ".post-signup-muted { color: alpha(@on_surface, 0.7); }\n"
        ".post-signup-box { border-radius: 12px; padding: 16px; background-color: alpha(@on_surface, 0.05); }\n"
        ".post-signup-card { border-radius: 12px; padding: 12px; border: 1px solid alpha(@on_surface, 0.15); "
        "min-height: 48px; }\n"
        ".post-signup-tag { border-radius: 10px; padding: 2px 8px; font-size: 9pt; "
        "background-color: alpha(@primary, 0.15); }\n"
        ".post-signup-initials { border-radius: 44px; min-width: 88px; min-height: 88px; "
        "background-color: @primary_container; font-weight: 700; font-size: 24pt; }\n"
        ".post-signup-accent { color: @primary; }\n"
        ".post-signup-bold { font-weight: 700; }\n");
}

}  // namespace

Gtk::Label* postSignupText(const std::string& text, const char* styleClass) {
    ensurePostSignupStyles();
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

PostSignupScreens::PostSignupScreens() {
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    set_transition_duration(250);
    set_vexpand(true);
}

void PostSignupScreens::addScreen(Gtk::Widget& screen) { add(screen, "screen" + std::to_string(count_++)); }

void PostSignupScreens::showScreen(int index, bool reducedMotion) {
    set_transition_duration(reducedMotion ? 0 : 250);
    set_visible_child("screen" + std::to_string(index));
}

PostSignupHeadline::PostSignupHeadline(const std::string& text) {
    ensurePostSignupStyles();
    // Outside text (names) goes in as text, never as markup.
    set_text(text);
    set_line_wrap(true);
    set_xalign(0);
    get_style_context()->add_class("post-signup-headline");
    a11y::setRole(*this, ATK_ROLE_HEADING);
}

PostSignupLink::PostSignupLink(const std::string& text, std::function<void()> action, std::string key)
    : action_(std::move(action)) {
    ensurePostSignupStyles();
    set_label(text);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("post-signup-link");
    if (!key.empty()) a11y::setKey(*this, key);
    signal_clicked().connect([this] {
        if (action_) action_();
    });
}

PostSignupScaffold::PostSignupScaffold(std::vector<Gtk::Widget*> contents, PostSignupPrimary primary,
                                       PostSignupLink* link, std::optional<std::function<void()>> back, int step,
                                       int count)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensurePostSignupStyles();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar->set_size_request(-1, 48);
    if (back) {
        back_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "arrow_back", .tooltip = "Back", .onPressed = *back});
        back_->set_size_request(48, 48);
        a11y::setName(*back_, "Back");
        bar->pack_start(*back_, Gtk::PACK_SHRINK);
    }
    column->pack_start(*bar, Gtk::PACK_SHRINK);
    if (count >= 2) column->pack_start(*Gtk::make_managed<OnboardingProgressBar>(step, count), Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_margin_top(24);
    body->set_margin_bottom(24);
    for (Gtk::Widget* w : contents) body->pack_start(*w, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*body);
    scroller->set_vexpand(true);
    column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    primary_ = Gtk::make_managed<MButton>(MButton::Params{.label = primary.label,
                                                          .onPressed = primary.action,
                                                          .size = MButtonSize::large,
                                                          .expand = true,
                                                          .key = primary.key});
    primary_->get_style_context()->add_class("post-signup-primary");
    if (!primary.key.empty()) a11y::setKey(*primary_, primary.key);
    column->pack_start(*primary_, Gtk::PACK_SHRINK);
    if (link) {
        link->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*link, Gtk::PACK_SHRINK);
    }
    // The column takes the page's height: the contents scroll, the buttons stay at the bottom.
    column->set_vexpand(true);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_bottom(16);
    auto* width = Gtk::make_managed<MPageWidth>(480, column);
    width->set_vexpand(true);
    width->set_hexpand(true);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace quorvane
