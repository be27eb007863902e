#include "app/views/postable/create_menu.h"

#include <gtkmm/sizegroup.h>

#include "app/config/router/records/cases.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/profile_photo/profile_photo_prompt.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* kCreateMenuCss =
    ".create-menu-card { background-color: @surface_container_low; border-radius: 12px; padding: 8px; "
    "box-shadow: 0 4px 12px alpha(@shadow, 0.2); }\n"
    ".create-menu-card button { padding: 8px 16px; }\n"
    ".mobile-create-button { background-image: none; background-color: @primary; color: @on_primary; border: none; "
    "border-radius: 9999px; min-width: 36px; min-height: 36px; padding: 0; }\n"
    ".mobile-create-button .m-icon { color: @on_primary; }\n";

void ensureCreateMenuStyles() {
    static const bool added = platform::addStylesAboveTheme(kCreateMenuCss);
    (void)added;
}

// A widget that may be destroyed meanwhile: null once it is.
class CreateMenuOpenerRef {
public:
    explicit CreateMenuOpenerRef(Gtk::Widget& w) : widget_(GTK_WIDGET(w.gobj())) {
        g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    ~CreateMenuOpenerRef() {
        if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    CreateMenuOpenerRef(const CreateMenuOpenerRef&) = delete;
    CreateMenuOpenerRef& operator=(const CreateMenuOpenerRef&) = delete;
    Gtk::Widget* get() const { return widget_ && !gtk_widget_in_destruction(widget_) ? Glib::wrap(widget_) : nullptr; }

private:
    GtkWidget* widget_;
};

// The card as a layer at the top right, `top` and `right` from the window's
// edges. The opener is held weakly: it may leave while the menu is open.
void showCreateCard(Gtk::Widget& opener, std::vector<CreateMenuOption> options, int top, int right, bool clear,
                    const char* name) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(opener);
    if (!host) return;
    auto closer = std::make_shared<std::function<void()>>();
    auto* card = Gtk::make_managed<CreatePostablesCard>(opener, std::move(options), [closer] {
        if (auto c = std::exchange(*closer, nullptr)) c();
    });
    card->set_name(name);
    card->set_margin_top(top);
    card->set_margin_end(right);
    platform::LayerOptions layer;
    layer.placement = platform::LayerPlacement::center;
    if (clear) layer.scrimClass = "clear";
    *closer = host->pushLayer(*card, std::move(layer));
    // The host centres its layers; this one sits at the top right.
    if (Gtk::Widget* box = card->get_parent()) {
        box->set_halign(Gtk::ALIGN_END);
        box->set_valign(Gtk::ALIGN_START);
    }
}

}  // namespace

std::vector<CreateMenuOption> defaultCreateMenuOptions() {
    return {CreateMenuOption{"Create Case", [](Gtk::Widget& context) {
                                 CreateCasePageRoute route;
                                 route.enableMultiSpace = true;
                                 if (platform::Router* router = platform::routerOf(context)) router->go(route.location());
                             }}};
}

void openCreateMenu(Gtk::Widget& context, std::vector<CreateMenuOption> options, bool desktop) {
    if (options.empty()) return;
    if (options.size() == 1) {
        SentryService::instance().captureUIEvent("CreateMenuSingleOptionSelected");
        if (options.front().action) options.front().action(context);
        return;
    }
    SentryService::instance().captureUIEvent("CreatePostableDialogOpened");
    if (desktop) {
        DesktopCreatePostablesDialog::show(context, std::move(options));
    } else {
        CreatePostablesDialog::show(context, std::move(options));
    }
}

CreatePostablesCard::CreatePostablesCard(Gtk::Widget& opener, std::vector<CreateMenuOption> options,
                                         std::function<void()> close) {
    ensureCreateMenuStyles();
    get_style_context()->add_class("create-menu-card");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_halign(Gtk::ALIGN_END);
    auto widths = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL);
    // The opener may be gone when a button is pressed: it is held weakly.
    auto held = std::make_shared<CreateMenuOpenerRef>(opener);
    for (auto& option : options) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        auto* label = Gtk::make_managed<Gtk::Label>(option.label);
        label->set_xalign(0);
        button->add(*label);
        a11y::setName(*button, option.label);
        widths->add_widget(*button);
        button->signal_clicked().connect([close, held, action = option.action] {
            close();
            Gtk::Widget* context = held->get();
            if (action && context && context->get_mapped()) action(*context);
        });
        column->pack_start(*button, Gtk::PACK_SHRINK);
        buttons_.push_back(button);
    }
    add(*column);
    column->show_all();
}

void CreatePostablesDialog::show(Gtk::Widget& opener, std::vector<CreateMenuOption> options) {
    showCreateCard(opener, std::move(options), 90, 16, false, "create-postables-dialog");
}

void DesktopCreatePostablesDialog::show(Gtk::Widget& opener, std::vector<CreateMenuOption> options) {
    showCreateCard(opener, std::move(options), 80, 128, true, "desktop-create-postables-dialog");
}

MobileCreateButton::MobileCreateButton() : Glib::ObjectBase("QuorvaneMobileCreateButton") {
    ensureCreateMenuStyles();
    set_name("mobile-create-button");
    get_style_context()->add_class("mobile-create-button");
    set_relief(Gtk::RELIEF_NONE);
    add(*Gtk::make_managed<MIcon>("add_rounded", 24));
    set_valign(Gtk::ALIGN_CENTER);
    set_tooltip_text("Create");
    a11y::setName(*this, "Create");
    show_all_children();
}

MobileCreateButton::~MobileCreateButton() { lifetime_.end(); }

void MobileCreateButton::on_clicked() {
    auto asking = ensureProfilePhotoForPosting(*this);
    asking.onResult(lifetime_.guard([this](const bool* ok, std::exception_ptr) {
        if (!ok || !*ok || !get_mapped()) return;
        openCreateMenu(*this, defaultCreateMenuOptions(), false);
    }));
}

}  // namespace quorvane
