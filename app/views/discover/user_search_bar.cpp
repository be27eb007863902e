#include "app/views/discover/user_search_bar.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/core/errors/user_message.h"
#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using Choice = std::optional<std::vector<std::string>>;

bool holdsLower(const std::string& text, const std::string& lowerQuery) {
    return platform::asciiLower(text).find(lowerQuery) != std::string::npos;
}

// The tallest a sheet's rows may grow: a share of the window's height.
int searchSheetRowsHeight(Gtk::Widget& context, double share) {
    int height = 900;
    if (auto* top = context.get_toplevel(); top && top->get_is_toplevel()) height = top->get_allocated_height();
    return std::max(200, static_cast<int>(height * share) - 140);
}

Gtk::Button* searchBarChip(const std::string& key, const std::string& icon, Gtk::Label*& label) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->set_name(key);
    a11y::setKey(*chip, key);
    chip->get_style_context()->add_class("m-chip");
    chip->get_style_context()->add_class("discover-filter-chip");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    a11y::markIconGlyph(*glyph);
    label = Gtk::make_managed<Gtk::Label>();
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    chip->add(*row);
    chip->set_valign(Gtk::ALIGN_CENTER);
    return chip;
}

void showSearchChip(Gtk::Button& chip, Gtk::Label& label, const std::string& text, bool selected) {
    label.set_text(text);
    a11y::setName(chip, text);
    a11y::setRole(chip, ATK_ROLE_TOGGLE_BUTTON);
    a11y::setChecked(chip, selected);
    auto style = chip.get_style_context();
    if (selected)
        style->add_class("selected");
    else
        style->remove_class("selected");
}

}  // namespace

std::string positionChipLabel(const DiscoverSearchFilters& filters) {
    if (filters.positions.empty()) return "Position";
    if (filters.positions.size() == 1) return std::string(JobPosition::fromJson(filters.positions.front()).label());
    return "Position (" + std::to_string(filters.positions.size()) + ")";
}

std::string schoolChipLabel(const DiscoverSearchFilters& filters) {
    if (filters.schoolIds.empty()) return "School";
    return "School (" + std::to_string(filters.schoolIds.size()) + ")";
}

std::string applyLabel(std::size_t selected) {
    return selected == 0 ? "Apply" : "Apply (" + std::to_string(selected) + ")";
}

const std::vector<JobPosition>& positionFilterOptions() {
    static const std::vector<JobPosition> options = [] {
        std::vector<JobPosition> out;
        for (JobPosition p : JobPosition::values())
            if (p != JobPosition::aiDentalAssistant) out.push_back(p);
        return out;
    }();
    return options;
}

std::vector<DentalSchoolModel> filterSchools(const std::vector<DentalSchoolModel>& schools, const std::string& query) {
    if (query.empty()) return schools;
    const std::string q = platform::asciiLower(query);
    std::vector<DentalSchoolModel> out;
    for (const auto& s : schools) {
        if (holdsLower(s.name, q) || (s.shortName && holdsLower(*s.shortName, q)) || holdsLower(s.city, q) ||
            holdsLower(s.state, q))
            out.push_back(s);
    }
    return out;
}

MultiSelectSheet::MultiSelectSheet(std::string title, std::string applyKey, std::vector<std::string> initial,
                                   std::function<void(Choice)> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onClose_(std::move(onClose)) {
    for (auto& v : initial)
        if (std::find(selected_.begin(), selected_.end(), v) == selected_.end()) selected_.push_back(v);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_margin_start(20);
    header->set_margin_end(12);
    header->set_margin_top(8);
    header->set_margin_bottom(8);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(title) + "</span>");
    heading->set_xalign(0);
    header->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    reset_ = Gtk::make_managed<Gtk::Button>("Reset");
    reset_->set_relief(Gtk::RELIEF_NONE);
    reset_->signal_clicked().connect([this] {
        selected_.clear();
        refresh();
    });
    header->pack_end(*reset_, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*body_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    scroll->add(*rows_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    // Sized to the content, up to a share of the window.
    scroll->signal_map().connect([this, scroll] {
        scroll->set_max_content_height(searchSheetRowsHeight(*this, heightShare_));
    });

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    footer->set_homogeneous(true);
    footer->set_margin_start(20);
    footer->set_margin_end(20);
    footer->set_margin_top(12);
    footer->set_margin_bottom(12);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->get_style_context()->add_class("outlined");
    cancel_->signal_clicked().connect([this] {
        if (auto close = onClose_) close(std::nullopt);
    });
    apply_ = Gtk::make_managed<Gtk::Button>();
    apply_->set_name(applyKey);
    a11y::setKey(*apply_, applyKey);
    apply_->get_style_context()->add_class("suggested-action");
    apply_->signal_clicked().connect([this] {
        if (auto close = onClose_) close(selected_);
    });
    footer->pack_start(*cancel_);
    footer->pack_start(*apply_);
    pack_end(*footer, Gtk::PACK_SHRINK);
    pack_end(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    refresh();
}

Gtk::CheckButton* MultiSelectSheet::addOption(const std::string& value, const std::string& key,
                                              const std::string& title, const std::string& subtitle) {
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(title);
    name->set_xalign(0);
    name->set_line_wrap(true);
    text->pack_start(*name, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
        sub->set_xalign(0);
        sub->get_style_context()->add_class("dim-label");
        text->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    check->add(*text);
    check->set_name(key);
    a11y::setKey(*check, key);
    a11y::setName(*check, subtitle.empty() ? title : title + ", " + subtitle);
    check->set_margin_start(16);
    check->set_margin_end(16);
    check->set_margin_top(4);
    check->set_margin_bottom(4);
    check->signal_toggled().connect([this, value, check] {
        if (!refreshing_) toggle(value, check->get_active());
    });
    rows_->pack_start(*check, Gtk::PACK_SHRINK);
    options_.emplace_back(value, check);
    check->show_all();
    refresh();
    return check;
}

void MultiSelectSheet::clearOptions() {
    for (auto& [value, check] : options_) platform::discardChild(*rows_, *check);
    options_.clear();
}

void MultiSelectSheet::toggle(const std::string& value, bool on) {
    auto at = std::find(selected_.begin(), selected_.end(), value);
    if (on && at == selected_.end()) selected_.push_back(value);
    if (!on && at != selected_.end()) selected_.erase(at);
    refresh();
}

void MultiSelectSheet::refresh() {
    refreshing_ = true;
    for (auto& [value, check] : options_)
        check->set_active(std::find(selected_.begin(), selected_.end(), value) != selected_.end());
    refreshing_ = false;
    reset_->set_sensitive(!selected_.empty());
    apply_->set_label(applyLabel(selected_.size()));
}

PositionMultiSelectSheet::PositionMultiSelectSheet(std::vector<std::string> initialPositions,
                                                   std::function<void(Choice)> onClose)
    : MultiSelectSheet("Filter by position", "discover_position_apply", std::move(initialPositions),
                       std::move(onClose)) {
    set_name("discover-position-sheet");
    for (JobPosition p : positionFilterOptions()) {
        const std::string name(p.name());
        addOption(name, "discover_position_option_" + name, std::string(p.label()));
    }
}

SchoolMultiSelectSheet::SchoolMultiSelectSheet(platform::ProviderContainer& container,
                                               std::vector<std::string> initialSchoolIds,
                                               std::function<void(Choice)> onClose)
    : MultiSelectSheet("Filter by school", "discover_school_apply", std::move(initialSchoolIds), std::move(onClose)),
      container_(container) {
    set_name("discover-school-sheet");
    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name("discover_school_search");
    search_->set_placeholder_text("Search schools");
    search_->set_icon_from_pixbuf(MIcon::pixbuf("search", 18, 0xff757575), Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(*search_, "Search");
    a11y::setName(*search_, "Search schools");
    search_->set_margin_start(20);
    search_->set_margin_end(20);
    search_->set_margin_bottom(8);
    search_->signal_changed().connect([this] {
        schoolQuery_ = std::string(platform::asciiTrim(std::string(search_->get_text())));
        rebuild();
    });
    body().pack_start(*search_, Gtk::PACK_SHRINK);
    set_size_request(-1, 280);
    setHeightShare(0.85);
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_name("discover-school-loading");
    spinner_->set_margin_top(24);
    spinner_->set_margin_bottom(24);
    spinner_->set_no_show_all(true);
    rowsArea().pack_start(*spinner_, Gtk::PACK_SHRINK);
    status_ = Gtk::make_managed<Gtk::Label>();
    status_->set_name("discover-school-status");
    status_->set_margin_top(24);
    status_->set_margin_bottom(24);
    status_->set_margin_start(24);
    status_->set_margin_end(24);
    status_->set_line_wrap(true);
    status_->set_no_show_all(true);
    rowsArea().pack_start(*status_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container_, dentalSchoolsProvider,
                                     [this](const platform::AsyncValue<std::vector<DentalSchoolModel>>& value) {
                                         if (const auto* list = value.valueOrNull()) {
                                             schools_ = *list;
                                             error_ = nullptr;
                                         } else if (value.hasError()) {
                                             error_ = value.error();
                                         }
                                         rebuild();
                                     });
}

std::string SchoolMultiSelectSheet::statusText() const {
    return status_->get_visible() ? std::string(status_->get_text()) : std::string();
}

void SchoolMultiSelectSheet::rebuild() {
    clearOptions();
    const bool loading = !schools_ && !error_;
    spinner_->set_visible(loading);
    spinner_->property_active() = loading;
    if (!schools_) {
        status_->set_text(userMessageFor(error_, "Couldn't load schools. Please try again."));
        status_->set_visible(!loading);
        return;
    }
    const auto passing = filterSchools(*schools_, schoolQuery_);
    if (passing.empty()) {
        status_->set_text("No schools match that search.");
        status_->show();
        return;
    }
    status_->hide();
    for (const auto& s : passing) {
        const bool located = !s.city.empty() || !s.state.empty();
        addOption(s.id, "discover_school_option_" + s.id, s.name, located ? s.locationString() : std::string());
    }
}

UserSearchBar::UserSearchBar(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container) {
    set_name("discover-search-bar");
    set_margin_start(20);
    set_margin_end(20);
    set_margin_top(4);
    set_margin_bottom(12);
    filters_ = platform::read(container_, discoverSearchFiltersControllerProvider);

    auto* fieldRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    fieldRow->get_style_context()->add_class("discover-search-field");
    field_ = Gtk::make_managed<Gtk::Entry>();
    field_->set_name("discover_search_text_field");
    a11y::setKey(*field_, "discover_search_text_field");
    field_->set_placeholder_text("Search colleagues by name or school");
    a11y::setName(*field_, "Search colleagues by name or school");
    field_->set_icon_from_pixbuf(MIcon::pixbuf("search", 20, MIcon::colorFor(*this)), Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(*field_, "Search");
    field_->set_text(filters_.query);
    field_->signal_changed().connect([this] {
        if (!reflecting_) onQueryChanged(field_->get_text());
    });
    fieldRow->pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
    clearQuery_ = Gtk::make_managed<Gtk::Button>();
    clearQuery_->set_name("discover_search_clear_query");
    a11y::setKey(*clearQuery_, "discover_search_clear_query");
    clearQuery_->set_tooltip_text("Clear search");
    clearQuery_->set_relief(Gtk::RELIEF_NONE);
    auto* close = Gtk::make_managed<MIcon>("close", 20);
    a11y::markIconGlyph(*close);
    clearQuery_->add(*close);
    a11y::setName(*clearQuery_, "Clear search");
    clearQuery_->signal_clicked().connect([this] {
        debounce_.cancel();
        reflecting_ = true;
        field_->set_text("");
        reflecting_ = false;
        filtersController()->setQuery("");
    });
    clearQuery_->show_all();
    clearQuery_->set_no_show_all(true);
    fieldRow->pack_start(*clearQuery_, Gtk::PACK_SHRINK);
    pack_start(*fieldRow, Gtk::PACK_SHRINK);

    auto* chipScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    chipScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipScroll->set_size_request(-1, 40);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    positionChip_ = searchBarChip("discover_filter_chip_position", "work", positionLabel_);
    positionChip_->signal_clicked().connect([this] { openPositionSheet(); });
    schoolChip_ = searchBarChip("discover_filter_chip_school", "school", schoolLabel_);
    schoolChip_->signal_clicked().connect([this] { openSchoolSheet(); });
    clearChips_ = Gtk::make_managed<Gtk::Button>();
    clearChips_->set_name("discover_search_clear_chips");
    a11y::setKey(*clearChips_, "discover_search_clear_chips");
    clearChips_->set_relief(Gtk::RELIEF_NONE);
    auto* clearRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* clearIcon = Gtk::make_managed<MIcon>("clear_all", 18);
    a11y::markIconGlyph(*clearIcon);
    clearRow->pack_start(*clearIcon, Gtk::PACK_SHRINK);
    clearRow->pack_start(*Gtk::make_managed<Gtk::Label>("Clear filters"), Gtk::PACK_SHRINK);
    clearChips_->add(*clearRow);
    a11y::setName(*clearChips_, "Clear filters");
    clearChips_->signal_clicked().connect([this] { filtersController()->clearChipFilters(); });
    chips->pack_start(*positionChip_, Gtk::PACK_SHRINK);
    chips->pack_start(*schoolChip_, Gtk::PACK_SHRINK);
    clearChips_->show_all();
    clearChips_->set_no_show_all(true);
    chips->pack_start(*clearChips_, Gtk::PACK_SHRINK);
    chipScroll->add(*chips);
    pack_start(*chipScroll, Gtk::PACK_SHRINK);
    show_all();

    platform::ProviderBinding::watch(*this, container_, discoverSearchFiltersControllerProvider,
                                     [this](const DiscoverSearchFilters& filters) { reflect(filters); });
}

UserSearchBar::~UserSearchBar() { debounce_.cancel(); }

std::shared_ptr<DiscoverSearchFiltersController> UserSearchBar::filtersController() {
    return platform::notifier(container_, discoverSearchFiltersControllerProvider);
}

std::string UserSearchBar::positionChipText() const { return positionLabel_->get_text(); }
std::string UserSearchBar::schoolChipText() const { return schoolLabel_->get_text(); }

void UserSearchBar::onQueryChanged(const std::string& text) {
    debounce_.cancel();
    // The timer goes with the bar (the destructor cancels it).
    debounce_ = platform::EventLoop::current().postDelayed(kDebounce, [this, text] {
        filtersController()->setQuery(text);
    });
}

void UserSearchBar::reflect(const DiscoverSearchFilters& filters) {
    filters_ = filters;
    if (field_->get_text() != filters.query) {
        reflecting_ = true;
        field_->set_text(filters.query);
        field_->set_position(-1);
        reflecting_ = false;
    }
    clearQuery_->set_visible(!filters.query.empty());
    showSearchChip(*positionChip_, *positionLabel_, positionChipLabel(filters), !filters.positions.empty());
    showSearchChip(*schoolChip_, *schoolLabel_, schoolChipLabel(filters), !filters.schoolIds.empty());
    clearChips_->set_visible(filters.hasAnyChipFilter());
}

namespace {

// Opens a filter sheet made by `make` (given how the sheet closes); Apply
// closes it with the list, anything else dismisses it.
template <class Make>
platform::Future<Choice> showFilterSheet(Gtk::Widget& context, Make make) {
    return platform::showBottomSheet<std::vector<std::string>>(
        context, [make](std::shared_ptr<platform::DialogHandle<std::vector<std::string>>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::vector<std::string>>> weak = handle;
            Gtk::Widget* sheet = make([weak](Choice choice) {
                auto h = weak.lock();
                if (!h) return;
                if (choice)
                    h->close(std::move(*choice));
                else
                    h->dismiss();
            });
            sheet->show_all();
            return sheet;
        });
}

}  // namespace

void UserSearchBar::openPositionSheet() {
    auto initial = filters_.positions;
    applyResult(showFilterSheet(*this,
                                [initial](auto onClose) -> Gtk::Widget* {
                                    return Gtk::make_managed<PositionMultiSelectSheet>(initial, std::move(onClose));
                                }),
                true);
}

void UserSearchBar::openSchoolSheet() {
    auto initial = filters_.schoolIds;
    auto* container = &container_;
    applyResult(showFilterSheet(*this,
                                [initial, container](auto onClose) -> Gtk::Widget* {
                                    return Gtk::make_managed<SchoolMultiSelectSheet>(*container, initial,
                                                                                     std::move(onClose));
                                }),
                false);
}

void UserSearchBar::applyResult(platform::Future<Choice> closing, bool positions) {
    auto alive = lifetime_.token();
    closing.onResult([this, alive, positions](const Choice* choice, std::exception_ptr) {
        if (!alive || !choice || !*choice) return;
        if (positions)
            filtersController()->setPositions(**choice);
        else
            filtersController()->setSchoolIds(**choice);
    });
}

}  // namespace quorvane
