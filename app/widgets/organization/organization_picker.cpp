#include "app/widgets/organization/organization_picker.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <map>
#include <memory>

#include "app/core/errors/user_message.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/state_views.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

using PickerHandlePtr = std::shared_ptr<platform::SheetHandle<OrganizationModel>>;

const char* const kOrganizationPickerCss =
    ".org-picker-caption { font-weight: 500; }\n"
    ".org-picker-field { border: 1px solid alpha(@outline, 0.3); border-radius: 12px; padding: 4px; }\n"
    ".org-picker-title { font-size: 18px; font-weight: 600; }\n"
    ".org-picker-row { border-radius: 0; padding: 8px 16px; }\n"
    ".org-picker-row:selected { background-color: alpha(@primary, 0.08); }\n"
    ".org-picker-selected { font-weight: 600; }\n"
    ".org-picker-badge { border-radius: 8px; background-color: alpha(@primary, 0.1); }\n"
    ".org-picker-badge.org-picker-tertiary { background-color: alpha(@tertiary, 0.1); }\n"
    ".org-picker-badge.org-picker-secondary { background-color: alpha(@secondary, 0.1); }\n"
    ".org-picker-primary { color: @primary; }\n"
    ".org-picker-secondary { color: @secondary; }\n"
    ".org-picker-tertiary { color: @tertiary; }\n"
    ".org-picker-search { border-radius: 12px; }\n";

void ensureOrganizationPickerStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kOrganizationPickerCss);
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* organizationPickerIcon(OrganizationType type) {
    switch (type) {
        case OrganizationType::dentalSchool: return "school";
        case OrganizationType::residencyProgram: return "medical_services";
        case OrganizationType::dso: return "domain";
        default: return "business";
    }
}

const char* organizationPickerTint(OrganizationType type) {
    switch (type) {
        case OrganizationType::dentalSchool: return "org-picker-tertiary";
        case OrganizationType::residencyProgram: return "org-picker-secondary";
        default: return "org-picker-primary";
    }
}

Gtk::Label* organizationPickerLine(const std::string& text, const char* styleClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

// One organization: a button the arrow keys reach and Enter picks.
class OrganizationPickerRow : public Gtk::Button {
public:
    OrganizationPickerRow() {
        set_relief(Gtk::RELIEF_NONE);
        get_style_context()->add_class("org-picker-row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        badge = Gtk::make_managed<Gtk::Box>();
        badge->set_size_request(36, 36);
        badge->get_style_context()->add_class("org-picker-badge");
        line->pack_start(*badge, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        title = organizationPickerLine("", nullptr);
        subtitle = organizationPickerLine("", "dim-label");
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        check = Gtk::make_managed<MIcon>("check_circle", 20);
        check->get_style_context()->add_class("org-picker-primary");
        check->set_no_show_all(true);
        line->pack_start(*check, Gtk::PACK_SHRINK);
        add(*line);
        show_all();
    }
    Gtk::Box* badge = nullptr;
    MIcon* icon = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* subtitle = nullptr;
    MIcon* check = nullptr;
    std::function<void()> onPick;

protected:
    void on_clicked() override {
        if (onPick) onPick();
    }
};

// The sheet's body: its filter starts empty at every opening.
class OrganizationPickerContent : public Gtk::Box {
public:
    OrganizationPickerContent(platform::ProviderContainer& container, Gtk::Entry& search,
                              std::vector<OrganizationType> allowedTypes, std::optional<std::string> selectedId,
                              std::function<void(const OrganizationModel&)> onSelected)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), search_(search), allowedTypes_(std::move(allowedTypes)),
          selectedId_(std::move(selectedId)), onSelected_(std::move(onSelected)) {
        set_name("organization-picker-sheet");
        set_vexpand(true);
        auto* heading = organizationPickerLine(OrganizationPicker::kSheetTitle, "org-picker-title");
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        heading->set_margin_start(16);
        heading->set_margin_top(8);
        heading->set_margin_bottom(16);
        pack_start(*heading, Gtk::PACK_SHRINK);

        auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        searchRow->get_style_context()->add_class("search-field");
        searchRow->set_margin_start(16);
        searchRow->set_margin_end(16);
        searchRow->set_margin_bottom(8);
        auto* icon = Gtk::make_managed<MIcon>("search", 20);
        a11y::exclude(*icon);
        searchRow->pack_start(*icon, Gtk::PACK_SHRINK);
        if (Gtk::Container* was = search_.get_parent()) was->remove(search_);
        search_.set_name("organization-picker-search");
        search_.set_placeholder_text("Search by name...");
        search_.set_activates_default(false);
        a11y::setName(search_, "Search by name...");
        searchRow->pack_start(search_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*searchRow, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        area_.add(*spinner, "loading");
        failed_ = organizationPickerLine("", nullptr);
        failed_->set_name("organization-picker-error");
        failed_->set_halign(Gtk::ALIGN_CENTER);
        failed_->set_line_wrap(true);
        failed_->set_ellipsize(Pango::ELLIPSIZE_NONE);
        area_.add(*failed_, "failed");
        auto* empty = Gtk::make_managed<EmptyStateView>(
            EmptyStateView::Params{.title = OrganizationPicker::kNothingFound, .icon = std::string("search_off"), .iconSize = 48});
        empty->set_name("organization-picker-empty");
        empty->set_valign(Gtk::ALIGN_CENTER);
        area_.add(*empty, "empty");

        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string&) { return 0; };
        builder.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<OrganizationPickerRow>(); };
        builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(static_cast<OrganizationPickerRow&>(row), key); };
        builder.estimatedHeight = [](int) { return 60.0; };
        builder.accessibleName = [this](const std::string& key) {
            auto it = byId_.find(key);
            if (it == byId_.end()) return std::string();
            return it->second.name + ", " + organizationPickerSubtitle(it->second) +
                   (selectedId_ && *selectedId_ == key ? ", selected" : "");
        };
        platform::VirtualList::Options options;
        options.accessibleName = "Organizations";
        list_ = platform::VirtualList::create(std::move(builder), options);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_name("organization-picker-list");
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->add(list_->widget());
        area_.add(*scroll, "list");
        area_.set_vexpand(true);
        pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
        show_all();
        area_.set_visible_child("loading");

        // The text kept from the last opening applies from the start.
        filter_ = lowerAscii(search_.get_text());
        auto alive = lifetime_.token();
        changed_ = search_.signal_changed().connect([this, alive] {
            if (!alive) return;
            filter_ = lowerAscii(search_.get_text());
            render();
        });
        // Down from the search field goes to the first row.
        keys_ = search_.signal_key_press_event().connect(
            [this, alive](GdkEventKey* event) {
                if (!alive || (event->keyval != GDK_KEY_Down && event->keyval != GDK_KEY_KP_Down)) return false;
                if (shown_.empty()) return false;
                if (Gtk::Widget* row = list_->rowContent(shown_.front().id)) {
                    row->grab_focus();
                    return true;
                }
                return false;
            },
            false);
        signal_map().connect([this] { search_.grab_focus(); });
        platform::ProviderBinding::watch(*this, container, organizationsDataProvider,
                                         [this, alive](const platform::AsyncValue<std::vector<OrganizationModel>>& v) {
                                             if (!alive) return;
                                             value_ = v;
                                             render();
                                         });
    }
    ~OrganizationPickerContent() override {
        changed_.disconnect();
        keys_.disconnect();
        lifetime_.end();
    }

    std::size_t shownCount() const { return shown_.size(); }

private:
    void render() {
        if (value_.hasError() && !value_.valueOrNull()) {
            failed_->set_text(userMessageFor(value_.error(), "Couldn't load organizations. Please try again."));
            area_.set_visible_child("failed");
            return;
        }
        const std::vector<OrganizationModel>* all = value_.valueOrNull();
        if (!all) {
            area_.set_visible_child("loading");
            return;
        }
        shown_ = organizationPickerEntries(*all, allowedTypes_, filter_);
        byId_.clear();
        std::vector<std::string> keys;
        keys.reserve(shown_.size());
        for (const OrganizationModel& o : shown_) {
            byId_.emplace(o.id, o);
            keys.push_back(o.id);
        }
        list_->setKeys(std::move(keys));
        area_.set_visible_child(shown_.empty() ? "empty" : "list");
    }

    void bindRow(OrganizationPickerRow& row, const std::string& key) {
        auto it = byId_.find(key);
        if (it == byId_.end()) return;
        const OrganizationModel organization = it->second;
        const bool selected = selectedId_ && *selectedId_ == organization.id;
        row.set_name("organization-picker-row-" + organization.id);
        for (Gtk::Widget* child : row.badge->get_children()) {
            row.badge->remove(*child);
            delete child;
        }
        for (const char* tint : {"org-picker-primary", "org-picker-secondary", "org-picker-tertiary"})
            row.badge->get_style_context()->remove_class(tint);
        row.badge->get_style_context()->add_class(organizationPickerTint(organization.organizationType));
        auto* icon = Gtk::make_managed<MIcon>(organizationPickerIcon(organization.organizationType), 20);
        icon->get_style_context()->add_class(organizationPickerTint(organization.organizationType));
        icon->set_halign(Gtk::ALIGN_CENTER);
        icon->set_valign(Gtk::ALIGN_CENTER);
        a11y::exclude(*icon);
        row.badge->set_center_widget(*icon);
        row.badge->show_all();
        row.title->set_text(organization.name);
        auto ctx = row.title->get_style_context();
        if (selected) ctx->add_class("org-picker-selected");
        else ctx->remove_class("org-picker-selected");
        row.subtitle->set_text(organizationPickerSubtitle(organization));
        row.check->set_visible(selected);
        if (selected) row.set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
        else row.unset_state_flags(Gtk::STATE_FLAG_SELECTED);
        a11y::setName(row, organization.name + ", " + organizationPickerSubtitle(organization) +
                               (selected ? ", selected" : ""));
        auto alive = lifetime_.token();
        row.onPick = [this, alive, organization] {
            if (alive && onSelected_) onSelected_(organization);
        };
    }

    Gtk::Entry& search_;
    std::vector<OrganizationType> allowedTypes_;
    std::optional<std::string> selectedId_;
    std::function<void(const OrganizationModel&)> onSelected_;
    std::string filter_;
    platform::AsyncValue<std::vector<OrganizationModel>> value_ = platform::AsyncValue<std::vector<OrganizationModel>>::loading();
    std::vector<OrganizationModel> shown_;
    std::map<std::string, OrganizationModel> byId_;
    Gtk::Stack area_;
    Gtk::Label* failed_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    sigc::connection changed_;
    sigc::connection keys_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace

std::vector<OrganizationModel> organizationPickerEntries(const std::vector<OrganizationModel>& organizations,
                                                         const std::vector<OrganizationType>& allowedTypes,
                                                         const std::string& filter) {
    std::vector<OrganizationModel> out;
    for (const OrganizationModel& o : organizations) {
        if (!allowedTypes.empty() &&
            std::find(allowedTypes.begin(), allowedTypes.end(), o.organizationType) == allowedTypes.end())
            continue;
        if (!filter.empty()) {
            const bool byName = lowerAscii(o.name).find(filter) != std::string::npos;
            const bool byCity = o.city && lowerAscii(*o.city).find(filter) != std::string::npos;
            if (!byName && !byCity) continue;
        }
        out.push_back(o);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const OrganizationModel& a, const OrganizationModel& b) { return a.name < b.name; });
    return out;
}

std::string organizationPickerSubtitle(const OrganizationModel& organization) {
    std::string out(organization.organizationType.label());
    const std::string where = organization.locationString();
    if (!where.empty()) out += " \u2022 " + where;
    return out;
}

OrganizationPicker::OrganizationPicker(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), params_(std::move(params)) {
    ensureOrganizationPickerStyles();
    set_name("organization-picker");
    auto* caption = organizationPickerLine(params_.label, "org-picker-caption");
    pack_start(*caption, Gtk::PACK_SHRINK);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->get_style_context()->add_class("org-picker-field");
    field_ = Gtk::make_managed<Gtk::Button>();
    field_->set_name("organization-picker-field");
    field_->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("business", 20);
    a11y::exclude(*icon);
    line->pack_start(*icon, Gtk::PACK_SHRINK);
    text_ = organizationPickerLine("", nullptr);
    line->pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
    arrow_ = Gtk::make_managed<MIcon>("arrow_drop_down", 24);
    a11y::exclude(*arrow_);
    arrow_->set_no_show_all(true);
    line->pack_start(*arrow_, Gtk::PACK_SHRINK);
    field_->add(*line);
    auto alive = lifetime_.token();
    field_->signal_clicked().connect([this, alive] {
        if (alive) open().ignore();
    });
    box->pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
    clear_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "close", .tooltip = kClearName, .onPressed = [this, alive] {
                                                                    if (alive && params_.onChanged) params_.onChanged(std::nullopt);
                                                                }});
    clear_->set_name("organization-picker-clear");
    a11y::setName(*clear_, kClearName);
    clear_->set_no_show_all(true);
    box->pack_start(*clear_, Gtk::PACK_SHRINK);
    pack_start(*box, Gtk::PACK_SHRINK);
    show_all();
    render();
    if (params_.selectedOrganizationId && !params_.selectedOrganizationId->empty())
        platform::ProviderBinding::watch(*this, container_, organizationByIdProvider(*params_.selectedOrganizationId),
                                         [this, alive](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                                             if (!alive) return;
                                             resolved_ = v.isLoading() ? std::nullopt : organizationOrNone(v);
                                             render();
                                         });
}

OrganizationPicker::~OrganizationPicker() { lifetime_.end(); }

std::string OrganizationPicker::shownText() const { return resolved_ ? resolved_->name : params_.hint; }

void OrganizationPicker::render() {
    text_->set_text(shownText());
    auto ctx = text_->get_style_context();
    if (resolved_) ctx->remove_class("dim-label");
    else ctx->add_class("dim-label");
    arrow_->set_visible(!resolved_);
    clear_->set_visible(resolved_.has_value());
    a11y::setName(*field_, params_.label + ": " + shownText());
}

platform::Future<void> OrganizationPicker::open() {
    if (open_) co_return;
    open_ = true;
    auto alive = lifetime_.token();
    platform::DraggableSheetOptions options;
    options.title = kSheetTitle;
    options.snaps.initial = 0.7;
    options.snaps.lowest = 0.5;
    options.snaps.highest = 0.95;
    auto pending = platform::showDraggableSheet<OrganizationModel>(
        *this,
        [this](PickerHandlePtr handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<OrganizationModel>> weak = handle;
            return Gtk::make_managed<OrganizationPickerContent>(container_, search_, params_.allowedTypes,
                                                                params_.selectedOrganizationId,
                                                                [weak](const OrganizationModel& o) {
                                                                    if (auto h = weak.lock()) h->close(o);
                                                                });
        },
        options);
    auto closed = co_await std::move(pending);
    if (!alive) co_return;
    open_ = false;
    if (closed && params_.onChanged) params_.onChanged(*closed);
}

}  // namespace quorvane
