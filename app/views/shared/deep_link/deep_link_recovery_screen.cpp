#include "app/views/shared/deep_link/deep_link_recovery_screen.h"


#include "app/config/router/records/cases.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/router/route.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

// Narrower than this, the two buttons stand one under the other.
constexpr int kDeepLinkStackedBelow = 360;

const char* kDeepLinkCss =
    ".deep-link-recovery-outlined { background-image: none; background-color: transparent; color: @primary; "
    "border: 1px solid @outline; border-radius: 20px; padding: 8px 20px; }\n"
    ".deep-link-recovery-raised { background-image: none; background-color: @primary; color: @on_primary; "
    "border: none; border-radius: 20px; padding: 8px 20px; box-shadow: 0 1px 3px alpha(@shadow, 0.3); }\n"
    ".deep-link-recovery-raised label { color: @on_primary; }\n";

void ensureDeepLinkStyles() {
    static const bool added = platform::addStylesAboveTheme(kDeepLinkCss);
    (void)added;
}

}  // namespace

DeepLinkRecoveryScreen::DeepLinkRecoveryScreen(std::string title, std::string message, std::string actionLabel,
                                               std::function<void()> action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onAction_(std::move(action)) {
    ensureDeepLinkStyles();
    set_name(kName);
    bar_ = Gtk::make_managed<PageBar>(title, PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                                                .tooltip = [] { return std::string("Back"); },
                                                                .visible = nullptr,
                                                                .onPressed = [this] { goBack(*this); }});
    pack_start(*bar_, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    column->set_border_width(24);
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 48);
    a11y::exclude(*icon);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    message_.set_text(message);
    message_.set_name("deep-link-recovery-message");
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    message_.set_max_width_chars(48);
    column->pack_start(message_, Gtk::PACK_SHRINK);

    // Side by side, one under the other when the screen is narrow.
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_halign(Gtk::ALIGN_CENTER);
    back_.set_label("Go back");
    back_.set_name("deep-link-recovery-back");
    back_.get_style_context()->add_class("deep-link-recovery-outlined");
    back_.signal_clicked().connect([this] { goBack(*this); });
    action_.set_label(actionLabel);
    action_.set_name("deep-link-recovery-action");
    action_.get_style_context()->add_class("deep-link-recovery-raised");
    action_.signal_clicked().connect([this] {
        if (onAction_) onAction_();
    });
    buttons->pack_start(back_, Gtk::PACK_SHRINK);
    buttons->pack_start(action_, Gtk::PACK_SHRINK);
    signal_size_allocate().connect([buttons](Gtk::Allocation& a) {
        const auto wanted = a.get_width() < kDeepLinkStackedBelow ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL;
        if (buttons->get_orientation() != wanted) buttons->set_orientation(wanted);
    });
    column->pack_start(*buttons, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

void DeepLinkRecoveryScreen::goBack(Gtk::Widget& context) {
    if (routerGoBack(context)) return;
    if (platform::Router* r = platform::routerOf(context)) r->go("/");
}

Gtk::Widget* ImageCommentRouteEntry::build(const std::string& caseId, const std::any& arguments) {
    if (arguments.has_value()) return nullptr;
    auto* screen = Gtk::make_managed<DeepLinkRecoveryScreen>(
        "Comment image unavailable", "Open the case to see this comment and its image.", "Open case", nullptr);
    Gtk::Widget* raw = screen;
    // The screen owns the button; the action finds its router through it.
    screen->actionButton().signal_clicked().connect([raw, caseId] {
        CaseDetailPageRoute route;
        route.caseId = caseId;
        if (platform::Router* r = platform::routerOf(*raw)) r->go(route.location());
    });
    return screen;
}

Gtk::Widget* ImageCommentRouteEntry::buildPage(platform::RouteContext&, const platform::RouterState& state) {
    const ImageCommentViewRoute route = ImageCommentViewRoute::fromState(state);
    return build(route.caseId, route.arguments);
}

}  // namespace quorvane
