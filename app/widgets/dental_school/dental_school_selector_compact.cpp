#include "app/widgets/dental_school/dental_school_selector_compact.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kSchoolsLoadFailed = "Couldn't load dental schools. Check your connection and try again.";

std::string schoolLower(const std::string& text) { return Glib::ustring(text).lowercase().raw(); }

Gtk::Button* schoolRetryButton(bool enabled) {
    auto* b = Gtk::make_managed<Gtk::Button>("Retry");
    b->get_style_context()->add_class("text-button");
    b->set_size_request(48, 48);
    b->set_sensitive(enabled);
    a11y::setKey(*b, "dentalSchools.retry");
    return b;
}

Gtk::ListBoxRow* schoolRow(const DentalSchoolModel& school, bool marked) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* badge = Gtk::make_managed<Gtk::Label>(dentalSchoolInitials(school));
    badge->get_style_context()->add_class("profile-picker-badge");
    if (marked) badge->get_style_context()->add_class("marked");
    badge->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = profilePickerLine(school.name, "profile-picker-row-title");
    text->pack_start(*title, Gtk::PACK_SHRINK);
    std::string under = school.locationString();
    if (school.institutionType) under += " · " + std::string(school.institutionType->display());
    text->pack_start(*profilePickerLine(under, "profile-picker-muted"), Gtk::PACK_SHRINK);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (marked) {
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
        check->get_style_context()->add_class("profile-picker-check");
        line->pack_start(*check, Gtk::PACK_SHRINK);
        row->get_style_context()->add_class("marked");
    }
    row->add(*line);
    a11y::setName(*row, school.name + ", " + school.locationString() + (marked ? ", selected" : ""));
    return row;
}

}  // namespace

std::string dentalSchoolInitials(const DentalSchoolModel& school) {
    const std::string& source = school.shortName && !school.shortName->empty() ? *school.shortName : school.name;
    Glib::ustring text(source);
    return text.substr(0, 2).uppercase().raw();
}

bool dentalSchoolMatches(const DentalSchoolModel& school, const std::string& search) {
    if (search.empty()) return true;
    const std::string needle = schoolLower(search);
    if (schoolLower(school.name).find(needle) != std::string::npos) return true;
    if (school.shortName && schoolLower(*school.shortName).find(needle) != std::string::npos) return true;
    return schoolLower(school.city).find(needle) != std::string::npos ||
           schoolLower(school.state).find(needle) != std::string::npos;
}

DentalSchoolModel placeholderDentalSchool(const std::string& id, const std::string& name) {
    DentalSchoolModel s;
    s.id = id;
    s.name = name;
    s.shortName = std::string();
    s.country = std::string();
    s.isActive = true;
    s.institutionType = InstitutionType(InstitutionType::public_);
    s.createdAt = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow(), true);
    s.updatedAt = s.createdAt;
    return s;
}

DentalSchoolSelectorCompact::DentalSchoolSelectorCompact(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), container_(container), params_(std::move(params)) {
    ensureProfilePickerStyles();
    set_name("dental_school_selector");

    loadingBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    loadingBox_->get_style_context()->add_class("profile-picker-box");
    auto* loadingSpinner = Gtk::make_managed<Gtk::Spinner>();
    loadingSpinner->start();
    loadingBox_->pack_start(*loadingSpinner, Gtk::PACK_SHRINK);
    loadingBox_->pack_start(*profilePickerLine("Loading dental schools...", nullptr), Gtk::PACK_SHRINK);
    loadingBox_->set_no_show_all(true);
    pack_start(*loadingBox_, Gtk::PACK_SHRINK);

    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    errorBox_->get_style_context()->add_class("profile-picker-box");
    a11y::setKey(*errorBox_, "dentalSchools.loadError");
    auto* errorIcon = Gtk::make_managed<Gtk::Image>();
    errorIcon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
    errorIcon->get_style_context()->add_class("profile-picker-error");
    errorBox_->pack_start(*errorIcon, Gtk::PACK_SHRINK);
    auto* errorText = profilePickerLine(kSchoolsLoadFailed, nullptr);
    errorBox_->pack_start(*errorText, Gtk::PACK_EXPAND_WIDGET);
    // Announced politely when it appears.
    a11y::setLiveRegion(*errorBox_);
    a11y::setName(*errorBox_, kSchoolsLoadFailed);
    errorRetry_ = schoolRetryButton(params_.enabled);
    errorRetry_->signal_clicked().connect([this] { retry(); });
    errorBox_->pack_start(*errorRetry_, Gtk::PACK_SHRINK);
    errorBox_->set_no_show_all(true);
    pack_start(*errorBox_, Gtk::PACK_SHRINK);

    header_ = Gtk::make_managed<Gtk::Button>();
    header_->get_style_context()->add_class("profile-picker-header");
    a11y::setKey(*header_, "dentalSchools.header");
    auto* headerLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* headerText = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    headingRow_ = profilePickerHeading(params_.label, params_.isRequired);
    headerText->pack_start(*headingRow_, Gtk::PACK_SHRINK);
    hint_ = profilePickerLine("", "profile-picker-muted");
    hint_->set_no_show_all(true);
    headerText->pack_start(*hint_, Gtk::PACK_SHRINK);
    schoolName_ = profilePickerLine("", "profile-picker-chosen");
    schoolName_->set_no_show_all(true);
    headerText->pack_start(*schoolName_, Gtk::PACK_SHRINK);
    schoolPlace_ = profilePickerLine("", "profile-picker-muted");
    schoolPlace_->set_no_show_all(true);
    headerText->pack_start(*schoolPlace_, Gtk::PACK_SHRINK);
    headerLine->pack_start(*headerText, Gtk::PACK_EXPAND_WIDGET);
    arrow_ = Gtk::make_managed<Gtk::Image>();
    arrow_->get_style_context()->add_class("profile-picker-arrow");
    headerLine->pack_start(*arrow_, Gtk::PACK_SHRINK);
    header_->add(*headerLine);
    header_->signal_clicked().connect([this] {
        if (params_.enabled) setExpanded(!expanded_);
    });
    header_->set_no_show_all(true);
    headerLine->show_all();
    pack_start(*header_, Gtk::PACK_SHRINK);

    revealer_ = Gtk::make_managed<Gtk::Revealer>();
    revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    revealer_->set_transition_duration(300);
    auto* unfolded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    expandedStatus_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    expandedSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    expandedStatus_->pack_start(*expandedSpinner_, Gtk::PACK_SHRINK);
    expandedText_ = profilePickerLine("", nullptr);
    a11y::setLiveRegion(*expandedText_);
    expandedStatus_->pack_start(*expandedText_, Gtk::PACK_EXPAND_WIDGET);
    expandedRetry_ = schoolRetryButton(params_.enabled);
    expandedRetry_->signal_clicked().connect([this] { retry(); });
    expandedStatus_->pack_start(*expandedRetry_, Gtk::PACK_SHRINK);
    expandedStatus_->set_no_show_all(true);
    unfolded->pack_start(*expandedStatus_, Gtk::PACK_SHRINK);

    empty_ = profilePickerLine("", "profile-picker-muted");
    empty_->set_xalign(0.5);
    empty_->set_no_show_all(true);
    SearchableList::Options options;
    options.caption = profilePickerLine("Search Schools", "profile-picker-muted");
    options.placeholder = "Type to search dental schools...";
    options.searchName = "Search Schools";
    options.listName = "Dental schools";
    options.listClass = "profile-picker-list";
    options.maxContentHeight = 200;
    options.emptyNote = empty_;
    searchBox_ = Gtk::make_managed<SearchableList>(
        std::move(options),
        [this](const std::string& text) {
            searchText_ = text;
            applyFilter();
        },
        [this](std::size_t i) {
            if (!params_.enabled || i >= rowSchools_.size()) return;
            choose(rowSchools_[i]);
        });
    search_ = &searchBox_->entry();
    a11y::setKey(*search_, "dentalSchools.search");
    scroller_ = &searchBox_->scroller();
    searchBox_->set_no_show_all(true);
    unfolded->pack_start(*searchBox_, Gtk::PACK_SHRINK);
    revealer_->add(*unfolded);
    revealer_->set_no_show_all(true);
    unfolded->show();
    pack_start(*revealer_, Gtk::PACK_SHRINK);

    if (params_.initialSchool) {
        chosen_ = params_.initialSchool;
        auto alive = lifetime_.token();
        platform::EventLoop::current().post([this, alive] {
            if (alive && chosen_ && params_.onSchoolSelected) params_.onSchoolSelected(*chosen_);
        });
    }
    // The list loads at once, so it is there when the member unfolds.
    platform::ProviderBinding::watch(*this, container_, dentalSchoolsProvider,
                                     [this](const auto& value) { onSchools(value); });
    if (!params_.initialSchool && params_.initialSchoolId && !params_.initialSchoolId->empty()) {
        platform::ProviderBinding::watch(*this, container_, dentalSchoolByIdCacheProvider(*params_.initialSchoolId),
                                         [this](const auto& value) { onLookup(value); });
    }
    refresh();
    show();
}

DentalSchoolSelectorCompact::~DentalSchoolSelectorCompact() { lifetime_.end(); }

void DentalSchoolSelectorCompact::setParams(Params params) {
    const bool hadLookup = !params_.initialSchool && params_.initialSchoolId;
    auto onSelected = std::move(params.onSchoolSelected);
    params_.enabled = params.enabled;
    if (onSelected) params_.onSchoolSelected = std::move(onSelected);
    if (!chosen_) {
        params_.initialSchool = std::move(params.initialSchool);
        params_.initialSchoolName = std::move(params.initialSchoolName);
        if (!params_.initialSchool && params.initialSchoolId && !params.initialSchoolId->empty() &&
            (!hadLookup || params.initialSchoolId != params_.initialSchoolId)) {
            params_.initialSchoolId = params.initialSchoolId;
            lookupDone_ = false;
            platform::ProviderBinding::watch(*this, container_, dentalSchoolByIdCacheProvider(*params_.initialSchoolId),
                                             [this](const auto& value) { onLookup(value); });
        }
    }
    errorRetry_->set_sensitive(params_.enabled);
    expandedRetry_->set_sensitive(params_.enabled);
    refresh();
}

bool DentalSchoolSelectorCompact::resolving() const {
    return !chosen_ && !params_.initialSchool && params_.initialSchoolId && !params_.initialSchoolId->empty() &&
           !lookupDone_;
}

const DentalSchoolModel* DentalSchoolSelectorCompact::shown() const {
    if (chosen_) return &*chosen_;
    if (params_.initialSchool) return &*params_.initialSchool;
    return nullptr;
}

void DentalSchoolSelectorCompact::onSchools(const platform::AsyncValue<std::vector<DentalSchoolModel>>& schools) {
    const bool listChanged = schools.hasValue() && (!schools_.hasValue() || *schools.value() != *schools_.value());
    schools_ = schools;
    if (listChanged) rebuildRows();
    refresh();
}

void DentalSchoolSelectorCompact::onLookup(const platform::AsyncValue<std::optional<DentalSchoolModel>>& answer) {
    if (chosen_ || (answer.isLoading() && !answer.hasValue())) return;
    lookupDone_ = true;
    const std::optional<DentalSchoolModel> found = answer.hasValue() ? *answer.value() : std::nullopt;
    if (found) {
        chosen_ = found;
        auto alive = lifetime_.token();
        const DentalSchoolModel school = *found;
        platform::EventLoop::current().post([this, alive, school] {
            if (alive && params_.onSchoolSelected) params_.onSchoolSelected(school);
        });
    } else if (params_.initialSchoolName && !params_.initialSchoolName->empty()) {
        // Shown under the caller's own name; nothing is reported.
        chosen_ = placeholderDentalSchool(*params_.initialSchoolId, *params_.initialSchoolName);
    }
    rebuildRows();
    refresh();
}

void DentalSchoolSelectorCompact::rebuildRows() {
    std::vector<Gtk::ListBoxRow*> rows;
    rowSchools_ = schools_.hasValue() ? *schools_.value() : std::vector<DentalSchoolModel>{};
    for (const DentalSchoolModel& school : rowSchools_) {
        Gtk::ListBoxRow* row = schoolRow(school, chosen_ && chosen_->id == school.id);
        row->show_all();
        rows.push_back(row);
    }
    searchBox_->setRows(std::move(rows));
    applyFilter();
}

// Rows are filtered in place, never rebuilt, as the member types.
void DentalSchoolSelectorCompact::applyFilter() {
    std::vector<bool> visible(rowSchools_.size(), false);
    for (std::size_t i = 0; i < rowSchools_.size(); ++i) visible[i] = dentalSchoolMatches(rowSchools_[i], searchText_);
    empty_->set_text(rowSchools_.empty() ? "No dental schools available. Please check your connection."
                                         : "No schools match your search.");
    searchBox_->setShown(std::move(visible));
}

void DentalSchoolSelectorCompact::choose(const DentalSchoolModel& school) {
    const bool changed = !chosen_ || chosen_->id != school.id;
    chosen_ = school;
    expanded_ = false;
    searchBox_->clearQuery();
    searchText_.clear();
    if (changed) rebuildRows();
    else applyFilter();
    refresh();
    header_->grab_focus();
    // A copy: the owner may pass new parameters from inside the callback.
    if (auto selected = params_.onSchoolSelected) selected(school);
}

void DentalSchoolSelectorCompact::retry() {
    if (!params_.enabled) return;
    platform::invalidate(container_, dentalSchoolsProvider);
}

void DentalSchoolSelectorCompact::setExpanded(bool on) {
    expanded_ = on;
    refresh();
    if (on && search_->get_visible()) search_->grab_focus();
}

void DentalSchoolSelectorCompact::setSearchText(const std::string& text) { search_->set_text(text); }

std::vector<DentalSchoolModel> DentalSchoolSelectorCompact::visibleSchools() const {
    std::vector<DentalSchoolModel> out;
    for (std::size_t i = 0; i < rowSchools_.size(); ++i)
        if (searchBox_->shown(i)) out.push_back(rowSchools_[i]);
    return out;
}

bool DentalSchoolSelectorCompact::pick(const std::string& schoolId) {
    for (std::size_t i = 0; i < rowSchools_.size(); ++i) {
        if (searchBox_->shown(i) && rowSchools_[i].id == schoolId) {
            searchBox_->row(i)->activate();
            return true;
        }
    }
    return false;
}

Gtk::Widget* DentalSchoolSelectorCompact::loadErrorBox() const { return errorBox_; }
Gtk::Button* DentalSchoolSelectorCompact::retryButton() const {
    return errorBox_->get_visible() ? errorRetry_ : expandedRetry_;
}

std::string DentalSchoolSelectorCompact::statusText() const {
    if (loadingBox_->get_visible()) return "Loading dental schools...";
    if (errorBox_->get_visible()) return kSchoolsLoadFailed;
    return expandedStatus_->get_visible() ? expandedText_->get_text().raw() : std::string();
}

void DentalSchoolSelectorCompact::refresh() {
    const DentalSchoolModel* school = shown();
    const bool isResolving = !school && resolving();
    const bool listPresentation = !school && !isResolving;
    const bool loading = schools_.isLoading() && !schools_.hasValue();
    const bool failed = schools_.hasError() && !schools_.isLoading();
    const bool loaded = schools_.hasValue() && !failed;

    loadingBox_->set_visible(listPresentation && loading);
    errorBox_->set_visible(listPresentation && failed);
    const bool headerShown = !listPresentation || loaded;
    header_->set_visible(headerShown);

    hint_->set_text(params_.hintText.value_or(""));
    hint_->set_visible(params_.hintText.has_value());
    std::string nameLine, placeLine;
    if (school) {
        nameLine = school->name;
        placeLine = school->locationString();
    } else if (isResolving) {
        nameLine = params_.initialSchoolName.value_or("");
    }
    schoolName_->set_text(nameLine);
    schoolName_->set_visible(!nameLine.empty());
    schoolPlace_->set_text(placeLine);
    schoolPlace_->set_visible(!placeLine.empty());
    arrow_->set_from_icon_name(expanded_ ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (params_.enabled) arrow_->get_style_context()->remove_class("disabled");
    else arrow_->get_style_context()->add_class("disabled");
    std::string accessible = params_.label + (params_.isRequired ? ", required" : "");
    if (!nameLine.empty()) accessible += ": " + nameLine;
    a11y::setName(*header_, accessible);
    a11y::setExpanded(*header_, expanded_);

    const bool open = headerShown && expanded_;
    revealer_->set_visible(open);
    revealer_->set_reveal_child(open);
    expandedStatus_->set_visible(open && !loaded);
    if (loading) {
        expandedSpinner_->show();
        expandedSpinner_->start();
        expandedText_->set_text("Loading schools for selection...");
        expandedText_->get_style_context()->remove_class("profile-picker-error");
        expandedRetry_->hide();
    } else if (failed) {
        expandedSpinner_->stop();
        expandedSpinner_->hide();
        expandedText_->set_text(kSchoolsLoadFailed);
        expandedText_->get_style_context()->add_class("profile-picker-error");
        expandedRetry_->show();
    }
    expandedText_->show();
    searchBox_->set_visible(open && loaded);
    search_->show();
    for (Gtk::Widget* child : searchBox_->get_children())
        if (child != empty_ && child != scroller_) child->show();
    if (open && loaded) {
        scroller_->show_all();
        applyFilter();
    }
}

}  // namespace quorvane
