#include "app/views/admin/spaces/space_list_management_page.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/spaces.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/providers/admin_spaces_bulk_controller.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/spaces/space_filter_chips.h"
#include "app/views/admin/spaces/space_search_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {
namespace {

std::string countText(std::size_t n) { return std::to_string(n); }

// The first character of the name in upper case, "?" for none.
std::string avatarLetter(const std::string& name) {
    if (name.empty() || !g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) return "?";
    const gunichar upper = g_unichar_toupper(g_utf8_get_char(name.c_str()));
    char out[8] = {};
    g_unichar_to_utf8(upper, out);
    return out;
}

Gtk::Label* plainLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* dialogButton(const std::string& text, bool filled, bool danger = false) {
    auto* b = Gtk::make_managed<Gtk::Button>(text);
    if (filled) b->get_style_context()->add_class("suggested-action");
    if (danger) b->get_style_context()->add_class("destructive-action");
    return b;
}

Gtk::Box* buttonRow() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    row->set_margin_top(12);
    return row;
}

Gtk::Box* dialogColumn() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->set_margin_bottom(16);
    column->set_size_request(360, -1);
    return column;
}

// The one row of a space; kept and bound again as the list scrolls.
class AdminSpaceRow : public Gtk::Box {
public:
    AdminSpaceRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
        get_style_context()->add_class("admin-space-row");
        set_margin_top(6);
        set_margin_bottom(6);
        avatar_.get_style_context()->add_class("admin-space-avatar");
        avatar_.set_size_request(40, 40);
        avatar_.set_valign(Gtk::ALIGN_CENTER);
        a11y::exclude(avatar_);
        check_.set_valign(Gtk::ALIGN_CENTER);
        pack_start(avatar_, Gtk::PACK_SHRINK);
        pack_start(check_, Gtk::PACK_SHRINK);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        main_.set_relief(Gtk::RELIEF_NONE);
        main_.get_style_context()->add_class("admin-space-row-main");
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        title_.set_xalign(0);
        title_.set_ellipsize(Pango::ELLIPSIZE_END);
        title_.get_style_context()->add_class("admin-space-row-title");
        titleLine->pack_start(title_, Gtk::PACK_SHRINK);
        titleLine->pack_start(lock_, Gtk::PACK_SHRINK);
        archived_.set_tooltip_text("Archived");
        titleLine->pack_start(archived_, Gtk::PACK_SHRINK);
        text->pack_start(*titleLine, Gtk::PACK_SHRINK);
        owner_.set_xalign(0);
        owner_.set_ellipsize(Pango::ELLIPSIZE_END);
        owner_.get_style_context()->add_class("dim-label");
        text->pack_start(owner_, Gtk::PACK_SHRINK);
        main_.add(*text);
        body->pack_start(main_, Gtk::PACK_SHRINK);
        auto* tags = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        badge_.set_relief(Gtk::RELIEF_NONE);
        badge_.get_style_context()->add_class("admin-space-template-badge");
        badge_.set_tooltip_text("Change template");
        auto* badgeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        auto* edit = Gtk::make_managed<MIcon>("edit", 14);
        a11y::exclude(*edit);
        badgeRow->pack_start(*edit, Gtk::PACK_SHRINK);
        badgeRow->pack_start(badgeLabel_, Gtk::PACK_SHRINK);
        badge_.add(*badgeRow);
        tags->pack_start(badge_, Gtk::PACK_SHRINK);
        type_.get_style_context()->add_class("admin-space-type-chip");
        tags->pack_start(type_, Gtk::PACK_SHRINK);
        tags->set_margin_start(8);
        body->pack_start(*tags, Gtk::PACK_SHRINK);
        pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
        open_.set_relief(Gtk::RELIEF_NONE);
        open_.set_tooltip_text("Open space");
        auto* openIcon = Gtk::make_managed<MIcon>("open_in_new", 20);
        a11y::exclude(*openIcon);
        open_.add(*openIcon);
        open_.set_valign(Gtk::ALIGN_CENTER);
        pack_start(open_, Gtk::PACK_SHRINK);
        show_all();
        for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&avatar_, &check_, &lock_, &archived_, &type_, &open_})
            w->set_no_show_all(true);
        check_.signal_toggled().connect([this] {
            if (!binding_ && onSelect) onSelect(check_.get_active());
        });
        main_.signal_clicked().connect([this] {
            if (onTap) onTap();
        });
        open_.signal_clicked().connect([this] {
            if (onOpen) onOpen();
        });
        badge_.signal_clicked().connect([this] {
            if (onBadge) onBadge();
        });
    }

    void bind(const AdminSpaceModel& s, bool selected, bool selectionMode, bool busy) {
        binding_ = true;
        spaceId_ = s.id;
        avatar_.set_text(avatarLetter(s.name));
        avatar_.set_visible(!selectionMode);
        check_.set_visible(selectionMode);
        check_.set_active(selected);
        a11y::setName(check_, "Select " + s.name);
        title_.set_text(s.name);
        lock_.set_visible(s.isPrivate);
        archived_.set_visible(s.archivedAt.has_value());
        const std::string who = s.ownerName ? *s.ownerName : s.ownerEmail ? *s.ownerEmail : "Unknown";
        owner_.set_text("Owner: " + who + "  \u00b7  " + std::to_string(s.memberCount) + " member(s)");
        a11y::setName(main_, s.name + ", owner " + who + ", " + std::to_string(s.memberCount) + " member(s)");
        const std::string badge = s.templateId ? spaceTemplateLabel(*s.templateId) : "(no template)";
        badgeLabel_.set_text(badge);
        a11y::setName(badge_, "Change template, now " + badge);
        badge_.set_sensitive(!busy);
        type_.set_visible(s.type.has_value());
        type_.set_text(s.type.value_or(""));
        open_.set_visible(!selectionMode);
        open_.set_name("admin-space-row-open-" + s.id);
        a11y::setName(open_, "Open space " + s.name);
        set_name("admin-space-row-" + s.id);
        binding_ = false;
    }

    // Set once when the row is made: a row is rebound from inside its own
    // handlers, which must not replace the handler that is running.
    std::function<void(bool)> onSelect;
    std::function<void()> onTap, onOpen, onBadge;
    const std::string& spaceId() const { return spaceId_; }
    Gtk::Button& main() { return main_; }
    Gtk::Button& badge() { return badge_; }
    Gtk::Button& open() { return open_; }
    Gtk::CheckButton& check() { return check_; }

private:
    bool binding_ = false;
    std::string spaceId_;
    Gtk::Label avatar_;
    Gtk::CheckButton check_;
    Gtk::Button main_;
    Gtk::Label title_;
    MIcon lock_{"lock", 14};
    MIcon archived_{"archive", 14};
    Gtk::Label owner_;
    Gtk::Button badge_;
    Gtk::Label badgeLabel_;
    Gtk::Label type_;
    Gtk::Button open_;
};

std::vector<platform::MenuItem> templateMenu() {
    std::vector<platform::MenuItem> items;
    for (const auto& t : spaceTemplateTable()) items.push_back({.id = t.id, .label = t.label, .icon = {}, .name = std::string("admin-space-template-") + t.id});
    return items;
}

}  // namespace

SpaceListManagementPage::SpaceListManagementPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("admin-spaces-page");
    buildBar();
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    header->set_margin_start(16);
    header->set_margin_end(16);
    header->set_margin_top(8);
    header->set_margin_bottom(8);
    search_ = Gtk::make_managed<SpaceSearchBar>(
        [this](const std::string& text) {
            filters_.query = text;
            refilter();
        },
        "Search spaces...");
    header->pack_start(*search_, Gtk::PACK_SHRINK);
    chips_ = Gtk::make_managed<SpaceFilterChips>(SpaceFilterChips::Params{
        .templateId = std::nullopt,
        .isPrivate = std::nullopt,
        .onTemplate =
            [this](std::optional<std::string> id) {
                filters_.templateId = std::move(id);
                refilter();
            },
        .onVisibility =
            [this](std::optional<bool> v) {
                filters_.isPrivate = v;
                refilter();
            }});
    header->pack_start(*chips_, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    // The list area's states.
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading spaces");
    stack_.add(*spinner, "loading");

    auto* error = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    error->set_valign(Gtk::ALIGN_CENTER);
    error->set_halign(Gtk::ALIGN_CENTER);
    auto* errorIcon = Gtk::make_managed<MIcon>("error_outline", 40);
    a11y::exclude(*errorIcon);
    error->pack_start(*errorIcon, Gtk::PACK_SHRINK);
    auto* errorTitle = Gtk::make_managed<Gtk::Label>("Failed to load spaces");
    errorTitle->get_style_context()->add_class("title-large");
    error->pack_start(*errorTitle, Gtk::PACK_SHRINK);
    errorText_ = Gtk::make_managed<Gtk::Label>("Please try again.");
    errorText_->set_line_wrap(true);
    error->pack_start(*errorText_, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Retry", .onPressed = [this] { platform::invalidate(container_, adminSpacesListProvider); },
        .icon = std::string("refresh"), .key = "admin-spaces-retry"});
    retry->set_halign(Gtk::ALIGN_CENTER);
    error->pack_start(*retry, Gtk::PACK_SHRINK);
    stack_.add(*error, "error");

    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    auto* emptyIcon = Gtk::make_managed<MIcon>("search_off", 40);
    a11y::exclude(*emptyIcon);
    empty->pack_start(*emptyIcon, Gtk::PACK_SHRINK);
    empty->pack_start(*Gtk::make_managed<Gtk::Label>("No spaces match the current filters"), Gtk::PACK_SHRINK);
    auto* clear = Gtk::make_managed<MButton>(MButton::Params{.label = "Clear Filters",
                                                             .onPressed = [this] { clearFilters(); },
                                                             .variant = MButtonVariant::secondary,
                                                             .icon = std::string("clear_all"),
                                                             .key = "admin-spaces-empty-clear"});
    clear->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*clear, Gtk::PACK_SHRINK);
    stack_.add(*empty, "empty");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [this](int) -> Gtk::Widget* {
        auto* row = Gtk::make_managed<AdminSpaceRow>();
        connectRow(*row);
        return row;
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& id) { bindRow(row, id); };
    builder.estimatedHeight = [](int) { return 76.0; };
    builder.accessibleName = [this](const std::string& id) -> std::string {
        const AdminSpaceModel* s = spaceById(id);
        return s ? s->name : std::string();
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Spaces";
    list_ = platform::VirtualList::create(std::move(builder), options);
    list_->widget().set_margin_start(16);
    list_->widget().set_margin_end(16);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("admin-spaces-scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(list_->widget());
    stack_.add(*scroll, "list");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    setSelectionMode(false);
    stack_.set_visible_child("loading");

    platform::ProviderBinding::watch(*this, container_, adminSpacesListProvider, [this](const auto& value) {
        if (const auto* spaces = value.valueOrNull()) {
            spaces_ = *spaces;
            loaded_ = true;
            failure_ = nullptr;
        } else if (value.hasError()) {
            failure_ = value.error();
            loaded_ = false;
        }
        showValue();
    });
}

SpaceListManagementPage::~SpaceListManagementPage() { lifetime_.end(); }

void SpaceListManagementPage::buildBar() {
    auto* bar = PageBar::withBack("Space Management", *this);
    normalActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* refresh = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "refresh", .tooltip = "Refresh", .onPressed = [this] { platform::invalidate(container_, adminSpacesListProvider); }});
    refresh->set_name("admin-spaces-refresh");
    auto* select = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "checklist", .tooltip = "Selection Mode", .onPressed = [this] { setSelectionMode(true); }});
    select->set_name("admin-spaces-selection-mode");
    auto* sort = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "sort", .tooltip = "Sort", .onPressed = {}});
    sort->set_name("admin-spaces-sort");
    sort->set_sensitive(true);
    auto alive = lifetime_.token();
    sort->signal_clicked().connect([this, sort, alive] {
        std::vector<platform::MenuItem> items{
            {.id = "name", .label = "Sort by Name", .name = "admin-spaces-sort-name"},
            {.id = "created_at", .label = "Sort by Date", .name = "admin-spaces-sort-date"},
            {.id = "member_count", .label = "Sort by Members", .name = "admin-spaces-sort-members"},
            {.id = "toggle_order",
             .label = filters_.ascending ? "Ascending" : "Descending",
             .icon = filters_.ascending ? "go-up-symbolic" : "go-down-symbolic",
             .name = "admin-spaces-sort-order"},
        };
        auto picked = platform::showPopoverMenu(*sort, std::move(items));
        picked.then([this, alive](const std::optional<std::string>& id) {
            if (alive && id) handleSort(*id);
        }).ignore();
    });
    normalActions_->pack_start(*refresh, Gtk::PACK_SHRINK);
    normalActions_->pack_start(*select, Gtk::PACK_SHRINK);
    normalActions_->pack_start(*sort, Gtk::PACK_SHRINK);

    selectionActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* all = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "select_all", .tooltip = "Select All", .onPressed = [this] { selectAll(); }});
    all->set_name("admin-spaces-select-all");
    auto* none = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "clear", .tooltip = "Clear Selection", .onPressed = [this] { clearSelection(); }});
    none->set_name("admin-spaces-clear-selection");
    bulkMenu_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "more_vert", .tooltip = "Bulk actions", .onPressed = {}});
    bulkMenu_->set_name("admin-spaces-bulk-menu");
    bulkMenu_->set_sensitive(true);
    bulkMenu_->signal_clicked().connect([this, alive] {
        std::vector<platform::MenuItem> items{
            {.id = "change_template", .label = "Change Template\u2026", .name = "admin-spaces-bulk-template"},
            {.id = "toggle_visibility", .label = "Toggle Visibility\u2026", .name = "admin-spaces-bulk-visibility"},
            {.id = "archive", .label = "Archive Selected", .name = "admin-spaces-bulk-archive"},
            {.id = "hard_delete", .label = "Delete Permanently\u2026", .destructive = true, .name = "admin-spaces-bulk-delete"},
        };
        auto picked = platform::showPopoverMenu(*bulkMenu_, std::move(items));
        picked.then([this, alive](const std::optional<std::string>& id) {
            if (alive && id) handleBulkAction(*id);
        }).ignore();
    });
    selectionActions_->pack_start(*all, Gtk::PACK_SHRINK);
    selectionActions_->pack_start(*none, Gtk::PACK_SHRINK);
    selectionActions_->pack_start(*bulkMenu_, Gtk::PACK_SHRINK);
    bar->pack_end(*selectionActions_, Gtk::PACK_SHRINK);
    bar->pack_end(*normalActions_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
}

std::string SpaceListManagementPage::shownState() const { return stack_.get_visible_child_name(); }

std::vector<const AdminSpaceModel*> SpaceListManagementPage::filterAndSort() const {
    return quorvane::filterAndSort(spaces_, filters_);
}

void SpaceListManagementPage::showValue() {
    if (!loaded_ && failure_) {
        errorText_->set_text(userMessageFor(failure_, "Please try again."));
        stack_.set_visible_child("error");
        return;
    }
    if (!loaded_) {
        stack_.set_visible_child("loading");
        return;
    }
    refilter();
}

void SpaceListManagementPage::refilter() {
    chips_->show(filters_.templateId, filters_.isPrivate);
    if (!loaded_) return;
    std::vector<std::string> ids;
    for (const AdminSpaceModel* s : filterAndSort()) ids.push_back(s->id);
    if (ids.empty()) {
        shownIds_.clear();
        stack_.set_visible_child("empty");
        return;
    }
    stack_.set_visible_child("list");
    if (ids == shownIds_) {
        rebindRows();
        return;
    }
    shownIds_ = ids;
    list_->setKeys(std::move(ids));
    rebindRows();
}

void SpaceListManagementPage::rebindRows() {
    for (const std::string& id : shownIds_) {
        if (Gtk::Widget* row = list_->rowContent(id)) bindRow(*row, id);
    }
}

const AdminSpaceModel* SpaceListManagementPage::spaceById(const std::string& id) const {
    for (const AdminSpaceModel& s : spaces_)
        if (s.id == id) return &s;
    return nullptr;
}

void SpaceListManagementPage::bindRow(Gtk::Widget& widget, const std::string& id) {
    auto* row = dynamic_cast<AdminSpaceRow*>(&widget);
    const AdminSpaceModel* s = spaceById(id);
    if (!row || !s) return;
    row->bind(*s, selectedSet_.count(id) > 0, selectionMode_, bulkRunning_);
}

void SpaceListManagementPage::connectRow(Gtk::Widget& widget) {
    auto* row = static_cast<AdminSpaceRow*>(&widget);
    auto alive = lifetime_.token();
    row->onSelect = [this, row](bool on) { setSelected(row->spaceId(), on); };
    row->onTap = [this, row] { handleSpaceTap(row->spaceId()); };
    row->onOpen = [this, row] {
        SpaceDetailPageRoute route;
        route.spaceId = row->spaceId();
        if (platform::Router* router = platform::routerOf(*this)) (void)router->push(route.location());
    };
    row->onBadge = [this, row, alive] {
        if (bulkRunning_) return;
        const std::string id = row->spaceId();
        auto picked = platform::showPopoverMenu(row->badge(), templateMenu());
        picked.then([this, id, alive](const std::optional<std::string>& templateId) {
            if (alive && templateId) changeTemplateForOne(id, *templateId);
        }).ignore();
    };
}

void SpaceListManagementPage::handleSort(const std::string& value) {
    if (value == "toggle_order") filters_.ascending = !filters_.ascending;
    else filters_.sortKey = value;
    refilter();
}

void SpaceListManagementPage::handleSpaceTap(const std::string& id) {
    if (selectionMode_) {
        setSelected(id, selectedSet_.count(id) == 0);
        return;
    }
    AdminSpaceDetailPageRoute route;
    route.spaceId = id;
    if (platform::Router* router = platform::routerOf(*this)) (void)router->push(route.location());
}

void SpaceListManagementPage::setSelected(const std::string& id, bool selected) {
    if (selected && selectedSet_.insert(id).second) selected_.push_back(id);
    if (!selected && selectedSet_.erase(id)) std::erase(selected_, id);
    if (Gtk::Widget* row = list_->rowContent(id)) bindRow(*row, id);
}

void SpaceListManagementPage::selectAll() {
    if (!loaded_) return;
    for (const AdminSpaceModel* s : filterAndSort())
        if (selectedSet_.insert(s->id).second) selected_.push_back(s->id);
    rebindRows();
}

void SpaceListManagementPage::clearSelection() {
    selected_.clear();
    selectedSet_.clear();
    setSelectionMode(false);
}

void SpaceListManagementPage::setSelectionMode(bool on) {
    selectionMode_ = on;
    normalActions_->set_visible(!on);
    selectionActions_->set_visible(on);
    rebindRows();
}

void SpaceListManagementPage::clearFilters() {
    filters_.templateId.reset();
    filters_.isPrivate.reset();
    filters_.query.clear();
    search_->clear();
    refilter();
}

void SpaceListManagementPage::toast(const std::string& message, bool isError) {
    WidgetSnackBarContext context(*this);
    // A server's or library's words reach the screen only when they read
    // as a sentence; the rest is logged and a plain sentence shown.
    if (isError) SnackBarMessenger::showError(context, message);
    else SnackBarMessenger::_showSemanticSnackBar(context, message, SnackBarColor::info, std::nullopt);
}

std::vector<std::string> SpaceListManagementPage::idsStillListed() const {
    std::vector<std::string> ids;
    for (const std::string& id : selected_)
        if (spaceById(id) != nullptr) ids.push_back(id);
    return ids;
}

void SpaceListManagementPage::setBulkRunning(bool running) {
    bulkRunning_ = running;
    bulkMenu_->set_sensitive(!running);
    rebindRows();
}

void SpaceListManagementPage::handleBulkAction(const std::string& value) {
    if (bulkRunning_) return;
    // Spaces the latest directory no longer holds are not acted on: the
    // administrator could not have seen them.
    std::vector<std::string> ids = idsStillListed();
    if (ids.empty()) return;
    platform::Future<void> flow = platform::makeReadyFuture();
    if (value == "archive") flow = bulkArchive(std::move(ids));
    else if (value == "toggle_visibility") flow = bulkToggleVisibility(std::move(ids));
    else if (value == "change_template") flow = bulkChangeTemplate(std::move(ids));
    else if (value == "hard_delete") flow = bulkHardDelete(std::move(ids));
    flow.ignore();
}

platform::Future<bool> SpaceListManagementPage::confirm(std::string message, std::string confirmLabel, std::string title) {
    return platform::showConfirmationDialog(
        *this, platform::ConfirmationOptions{.title = std::move(title), .message = std::move(message),
                                             .confirmLabel = std::move(confirmLabel)});
}

platform::Future<void> SpaceListManagementPage::bulkArchive(std::vector<std::string> ids) {
    auto alive = lifetime_.token();
    const std::string n = countText(ids.size());
    auto asking = confirm("Archived spaces are hidden from default lists but can be restored. This is reversible.",
                          "Archive", "Archive " + n + " space(s)?");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto running = runBulk("archive", std::move(ids), "Archived");
    co_await std::move(running);
}

platform::Future<void> SpaceListManagementPage::bulkToggleVisibility(std::vector<std::string> ids) {
    auto alive = lifetime_.token();
    const std::string n = countText(ids.size());
    auto asking = platform::showDialog<bool>(
        *this,
        [n](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = dialogColumn();
            column->pack_start(*plainLabel("Apply to " + n + " space(s):"), Gtk::PACK_SHRINK);
            auto* row = buttonRow();
            auto* cancel = dialogButton("Cancel", false);
            auto* open = dialogButton("Public", false);
            auto* priv = dialogButton("Private", true);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            open->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            priv->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            row->pack_start(*open, Gtk::PACK_SHRINK);
            row->pack_start(*priv, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Set visibility"});
    const std::optional<bool> choice = co_await std::move(asking);
    if (!alive || !choice) co_return;
    auto running = runBulk("toggle_visibility", std::move(ids), *choice ? "Privatized" : "Made public", *choice);
    co_await std::move(running);
}

platform::Future<void> SpaceListManagementPage::bulkChangeTemplate(std::vector<std::string> ids) {
    auto alive = lifetime_.token();
    auto picking = platform::showDialog<std::string>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            auto* column = dialogColumn();
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            for (const auto& t : spaceTemplateTable()) {
                auto* option = Gtk::make_managed<Gtk::Button>(t.label);
                option->set_relief(Gtk::RELIEF_NONE);
                option->set_name(std::string("admin-spaces-pick-") + t.id);
                if (auto* label = dynamic_cast<Gtk::Label*>(option->get_child())) label->set_xalign(0);
                const std::string id = t.id;
                option->signal_clicked().connect([weak, id] {
                    if (auto h = weak.lock()) h->close(id);
                });
                column->pack_start(*option, Gtk::PACK_SHRINK);
            }
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Pick template"});
    const std::optional<std::string> templateId = co_await std::move(picking);
    if (!alive || !templateId) co_return;
    const std::string n = countText(ids.size());
    auto asking = confirm("New template: " + spaceTemplateLabel(*templateId), "Change", "Change template for " + n + " space(s)?");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto running = runBulk("change_template", std::move(ids), "Template changed for", std::nullopt, *templateId);
    co_await std::move(running);
}

void SpaceListManagementPage::changeTemplateForOne(const std::string& spaceId, const std::string& templateId) {
    if (bulkRunning_) return;
    auto alive = lifetime_.token();
    auto flow = [](SpaceListManagementPage* self, platform::WidgetLifetime::Token alive, std::string id,
                   std::string templateId) -> platform::Future<void> {
        auto asking = self->confirm("New template: " + spaceTemplateLabel(templateId), "Change", "Change template?");
        const bool yes = co_await std::move(asking);
        if (!alive || !yes) co_return;
        auto running = self->runBulk("change_template", {id}, "Template changed for", std::nullopt, templateId,
                                     std::string("Template changed."));
        co_await std::move(running);
    };
    flow(this, alive, spaceId, templateId).ignore();
}

platform::Future<void> SpaceListManagementPage::bulkHardDelete(std::vector<std::string> ids) {
    auto alive = lifetime_.token();
    auto controller = platform::notifier(container_, adminSpacesBulkControllerProvider);
    std::optional<AdminSpacesPreflight> preflight;
    std::exception_ptr failure;
    try {
        auto pricing = controller->preflight(ids);
        preflight = co_await std::move(pricing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        g_warning("AdminSpaces.preflight: %s", userMessageFor(failure, "").c_str());
        if (alive) toast(userMessageFor(failure, "Couldn't run the pre-flight check. Please try again."), true);
        co_return;
    }
    if (!alive) co_return;
    const std::string n = countText(ids.size());
    if (!preflight->canProceed) {
        auto blocked = platform::showDialog<bool>(
            *this,
            [reason = preflight->reasonIfBlocked.value_or(
                 "One or more organizations reference these spaces. Unlink the organizations first, then retry.")](
                std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
                auto* column = dialogColumn();
                column->pack_start(*plainLabel(reason), Gtk::PACK_SHRINK);
                auto* row = buttonRow();
                auto* ok = dialogButton("OK", true);
                std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
                ok->signal_clicked().connect([weak] {
                    if (auto h = weak.lock()) h->close(true);
                });
                row->pack_start(*ok, Gtk::PACK_SHRINK);
                column->pack_start(*row, Gtk::PACK_SHRINK);
                column->show_all();
                return column;
            },
            platform::DialogOptions{.title = "Hard delete blocked"});
        co_await std::move(blocked);
        co_return;
    }
    // Each space named, not only by the start of its id.
    std::vector<std::string> lines;
    for (const AdminSpacesPerSpace& entry : preflight->perSpace) {
        const AdminSpaceModel* s = spaceById(entry.spaceId);
        lines.push_back(perSpaceBlastLineText(entry, s ? std::optional<std::string>(s->name) : std::nullopt));
    }
    const std::string total = std::to_string(preflight->totalChildRows);
    auto asking = platform::showDialog<bool>(
        *this,
        [total, lines](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = dialogColumn();
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->set_propagate_natural_height(true);
            scroll->set_max_content_height(360);
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            body->pack_start(*plainLabel("This will also delete " + total +
                                         " related row(s) across postables, analytics, workflows, members, and "
                                         "permissions tables. This cannot be undone."),
                             Gtk::PACK_SHRINK);
            body->pack_start(*plainLabel("Per-space:", "admin-spaces-per-space-heading"), Gtk::PACK_SHRINK);
            for (const std::string& line : lines) body->pack_start(*plainLabel(line), Gtk::PACK_SHRINK);
            scroll->add(*body);
            column->pack_start(*scroll, Gtk::PACK_SHRINK);
            auto* row = buttonRow();
            auto* cancel = dialogButton("Cancel", false);
            auto* go = dialogButton("Continue", true, true);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            go->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            row->pack_start(*go, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Permanently delete " + n + " space(s)?"});
    const std::optional<bool> go = co_await std::move(asking);
    if (!alive || go != true) co_return;
    auto typing = showTypeToConfirmDialog(*this, ids.size());
    const bool typed = co_await std::move(typing);
    if (!alive || !typed) co_return;
    auto running = runBulk("hard_delete", std::move(ids), "Permanently deleted");
    co_await std::move(running);
}

platform::Future<void> SpaceListManagementPage::runBulk(std::string action, std::vector<std::string> ids,
                                                        std::string verb, std::optional<bool> isPrivate,
                                                        std::optional<std::string> templateId,
                                                        std::optional<std::string> singleText) {
    auto alive = lifetime_.token();
    auto controller = platform::notifier(container_, adminSpacesBulkControllerProvider);
    setBulkRunning(true);
    const std::size_t sent = ids.size();
    std::optional<AdminSpacesBulkResult> result;
    std::exception_ptr failure;
    try {
        auto executing = controller->execute(std::move(action), std::move(ids), isPrivate, std::move(templateId));
        result = co_await std::move(executing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    setBulkRunning(false);
    // An answer of the wrong shape: nothing is said, the selection stays.
    if (failure) co_return;
    if (result->error) {
        toast(*result->error, true);
        co_return;
    }
    const AdminSpacesBulkOutcome outcome = adminSpacesBulkOutcome(verb, sent, *result);
    if (outcome.partial) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showWarning(context, outcome.text);
    } else {
        toast(singleText ? *singleText : outcome.text);
    }
    clearSelection();
}

platform::Future<bool> showTypeToConfirmDialog(Gtk::Widget& context, std::size_t count) {
    auto asking = platform::showDialog<bool>(
        context,
        [count](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = dialogColumn();
            column->set_name("admin-spaces-type-to-confirm");
            column->pack_start(*plainLabel("You are about to PERMANENTLY delete " + std::to_string(count) +
                                           " space(s) and all related rows. This cannot be undone."),
                               Gtk::PACK_SHRINK);
            auto* field = Gtk::make_managed<Gtk::Entry>();
            field->set_name("admin-spaces-type-delete");
            field->set_placeholder_text("DELETE");
            a11y::setName(*field, "Type DELETE to confirm");
            // Enter in the field does nothing: only the button deletes.
            field->set_activates_default(false);
            column->pack_start(*field, Gtk::PACK_SHRINK);
            auto* row = buttonRow();
            auto* cancel = dialogButton("Cancel", false);
            auto* go = dialogButton("Permanently delete", true, true);
            go->set_name("admin-spaces-permanently-delete");
            go->set_sensitive(false);
            field->signal_changed().connect([field, go] { go->set_sensitive(field->get_text() == "DELETE"); });
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            go->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            row->pack_start(*go, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            field->signal_map().connect([field] { field->grab_focus(); });
            return column;
        },
        platform::DialogOptions{.title = "Type DELETE to confirm"});
    auto answer = [](platform::Future<std::optional<bool>> pending) -> platform::Future<bool> {
        const std::optional<bool> v = co_await std::move(pending);
        co_return v == true;
    };
    return answer(std::move(asking));
}

Gtk::Widget* spaceListManagementRoute() {
    return adminGatedPage("access space management",
                          [](platform::ProviderContainer& c) { return Gtk::make_managed<SpaceListManagementPage>(c); });
}

}  // namespace quorvane
