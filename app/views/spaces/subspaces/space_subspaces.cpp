#include "app/views/spaces/subspaces/space_subspaces.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/spaces.h"
#include "app/core/errors/user_message.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/views/spaces/subspaces/create_subspace_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureSubspaceStyles() {
    static bool added = false;
    if (added) return;
    added = platform::addStylesAboveTheme(
        ".kind-chip { border-radius: 8px; padding: 2px 8px; font-size: smaller;"
        " background-color: alpha(@theme_selected_bg_color, 0.18); }"
        ".kind-chip.course { background-color: alpha(#7d5260, 0.22); }"
        ".subspace-row { padding: 6px 0; border-bottom: 1px solid alpha(currentColor, 0.12); }"
        ".subspace-head { font-weight: 600; }");
}

Gtk::Label* subspaceCell(const std::string& text, int width, float xalign = 0) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(xalign);
    l->set_size_request(width, -1);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    return l;
}

Gtk::Image* subspaceIcon(const char* name, int size) {
    auto* i = Gtk::make_managed<Gtk::Image>();
    i->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
    i->set_pixel_size(size);
    i->get_style_context()->add_class("dim-label");
    return i;
}

constexpr int kNameWidth = 240;
constexpr int kKindWidth = 140;
constexpr int kMembersWidth = 80;
constexpr int kVisibilityWidth = 80;
constexpr int kCreatedWidth = 120;

}  // namespace

KindChip::KindChip(std::optional<SubspaceKind> kind)
    : Gtk::Label(kind ? std::string(kind->label()) : std::string("Not set")) {
    ensureSubspaceStyles();
    get_style_context()->add_class("kind-chip");
    if (kind == SubspaceKind::course) get_style_context()->add_class("course");
    set_halign(Gtk::ALIGN_START);
}

SpaceSubspacesBody::SpaceSubspacesBody(platform::ProviderContainer& container, SpaceModel parent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), parent_(std::move(parent)) {
    set_name("space-subspaces-body");
    ensureSubspaceStyles();
    if (!parent_.canHaveSubspaces()) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        box->set_valign(Gtk::ALIGN_CENTER);
        box->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*subspaceIcon("changes-prevent-symbolic", 48), Gtk::PACK_SHRINK);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<b>Subspaces not available</b>");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        auto* message = Gtk::make_managed<Gtk::Label>(
            "This space template doesn't support nested subspaces. Currently only dental schools and DSOs can host "
            "subspaces.");
        message->set_line_wrap(true);
        message->set_justify(Gtk::JUSTIFY_CENTER);
        message->set_max_width_chars(60);
        box->pack_start(*message, Gtk::PACK_SHRINK);
        show("unsupported", box);
        return;
    }
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container_, spaceSubspacesProvider(parent_.id), [this, alive](const auto& value) {
            if (!alive) return;
            if (value.isLoading() && !value.hasValue()) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_size_request(32, 32);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->set_valign(Gtk::ALIGN_CENTER);
                spinner->start();
                show("loading", spinner);
                return;
            }
            if (value.hasError() && !value.hasValue()) {
                const std::string message = userMessageFor(value.error(), "Couldn't load subspaces. Please try again.");
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
                box->set_valign(Gtk::ALIGN_CENTER);
                box->set_halign(Gtk::ALIGN_CENTER);
                auto* icon = subspaceIcon("dialog-error-symbolic", 48);
                icon->get_style_context()->remove_class("dim-label");
                icon->get_style_context()->add_class("error");
                box->pack_start(*icon, Gtk::PACK_SHRINK);
                auto* title = Gtk::make_managed<Gtk::Label>();
                title->set_markup("<b>Failed to load subspaces</b>");
                box->pack_start(*title, Gtk::PACK_SHRINK);
                box->pack_start(*Gtk::make_managed<Gtk::Label>(message), Gtk::PACK_SHRINK);
                auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
                retry->set_name("subspaces-retry");
                retry->set_image_from_icon_name("view-refresh-symbolic");
                retry->set_always_show_image(true);
                retry->set_halign(Gtk::ALIGN_CENTER);
                const std::string id = parent_.id;
                retry->signal_clicked().connect(
                    [this, id] { platform::invalidate(container_, spaceSubspacesProvider(id)); });
                box->pack_start(*retry, Gtk::PACK_SHRINK);
                show("error", box);
                return;
            }
            const auto* list = value.valueOrNull();
            if (list == nullptr || list->empty()) {
                MEmptyState::Params p;
                p.title = "No subspaces yet";
                p.message = "Create the first subspace under " + parent_.name +
                            " to organize locations, courses, or programs.";
                p.icon = "account_tree";
                p.actionLabel = "Create your first subspace";
                p.actionKey = "subspaces-create-first";
                p.onAction = [this, alive] {
                    if (alive) (void)CreateSubspaceDialog::show(*this, container_, parent_);
                };
                show("empty", Gtk::make_managed<MEmptyState>(std::move(p)));
                return;
            }
            show("table", table(*list));
        });
}

SpaceSubspacesBody::~SpaceSubspacesBody() { lifetime_.end(); }

void SpaceSubspacesBody::show(const std::string& what, Gtk::Widget* content) {
    if (content_) platform::discardChild(*this, *content_);
    if (what != "table") rows_.clear();
    shown_ = what;
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

void SpaceSubspacesBody::openSubspace(const std::string& id) {
    platform::Router* router = platform::routerOf(*this);
    if (router == nullptr) return;
    SpaceDetailPageRoute route;
    route.spaceId = id;
    (void)router->push(route.location());
}

Gtk::Widget* SpaceSubspacesBody::table(const std::vector<SpaceModel>& subspaces) {
    std::vector<Gtk::Widget*> rows;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("subspaces-table");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(96);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    head->get_style_context()->add_class("subspace-row");
    head->get_style_context()->add_class("subspace-head");
    head->pack_start(*subspaceCell("", 24), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("Name", kNameWidth), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("Kind", kKindWidth), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("Members", kMembersWidth, 1), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("Visibility", kVisibilityWidth), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("Created", kCreatedWidth), Gtk::PACK_SHRINK);
    head->pack_start(*subspaceCell("", 24), Gtk::PACK_SHRINK);
    column->pack_start(*head, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    for (const SpaceModel& s : subspaces) {
        auto* row = Gtk::make_managed<Gtk::EventBox>();
        row->set_name("subspace-row-" + s.id);
        row->set_can_focus(true);
        auto* cells = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        cells->get_style_context()->add_class("subspace-row");
        // Rows are selectable: the box is never shown ticked, ticking it opens the page.
        auto* tick = Gtk::make_managed<Gtk::CheckButton>();
        tick->set_size_request(24, -1);
        const std::string id = s.id;
        tick->signal_toggled().connect([this, tick, id, alive] {
            if (!alive || !tick->get_active()) return;
            tick->set_active(false);
            openSubspace(id);
        });
        cells->pack_start(*tick, Gtk::PACK_SHRINK);
        cells->pack_start(*subspaceCell(s.name, kNameWidth), Gtk::PACK_SHRINK);
        auto* chipBox = Gtk::make_managed<Gtk::Box>();
        chipBox->set_size_request(kKindWidth, -1);
        chipBox->pack_start(*Gtk::make_managed<KindChip>(s.subspaceKind), Gtk::PACK_SHRINK);
        cells->pack_start(*chipBox, Gtk::PACK_SHRINK);
        cells->pack_start(*subspaceCell(std::to_string(s.memberCount.value_or(0)), kMembersWidth, 1), Gtk::PACK_SHRINK);
        auto* visibility = subspaceIcon(s.isPrivate ? "changes-prevent-symbolic" : "web-browser-symbolic", 18);
        visibility->set_size_request(kVisibilityWidth, -1);
        visibility->set_halign(Gtk::ALIGN_START);
        a11y::setName(*visibility, s.isPrivate ? "Hidden" : "Listed");
        cells->pack_start(*visibility, Gtk::PACK_SHRINK);
        cells->pack_start(*subspaceCell(platform::formatDatePattern(s.createdAt.toLocal(), "MMM d, yyyy"), kCreatedWidth),
                          Gtk::PACK_SHRINK);
        cells->pack_start(*subspaceIcon("go-next-symbolic", 18), Gtk::PACK_SHRINK);
        row->add(*cells);
        row->signal_button_release_event().connect([this, id, alive](GdkEventButton* e) {
            if (alive && e->button == 1) openSubspace(id);
            return false;
        });
        row->signal_key_press_event().connect([this, id, alive](GdkEventKey* e) {
            if (!alive || (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter)) return false;
            openSubspace(id);
            return true;
        });
        column->pack_start(*row, Gtk::PACK_SHRINK);
        rows.push_back(row);
    }
    scroller->add(*column);
    rows_ = std::move(rows);
    return scroller;
}

SpaceSubspacesFab::SpaceSubspacesFab(platform::ProviderContainer& container, SpaceModel parent) {
    set_name("space-subspaces-fab");
    if (parent.allowedSubspaceKinds.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    set_margin_end(16);
    set_margin_bottom(16);
    button_ = Gtk::make_managed<Gtk::Button>("Create Subspace");
    button_->set_name("subspaces-create");
    button_->set_image_from_icon_name("list-add-symbolic");
    button_->set_always_show_image(true);
    styleSpaceButton(*button_, "fab");
    button_->set_size_request(-1, 48);
    button_->signal_clicked().connect([this, &container, parent] {
        (void)CreateSubspaceDialog::show(*this, container, parent);
    });
    pack_start(*button_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
