#include "app/widgets/residency/residency_program_selectors.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"

namespace quorvane {

namespace {

std::string residencyLower(std::string_view text) { return Glib::ustring(std::string(text)).lowercase().raw(); }

const std::vector<std::string>& lowerResidencyLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        for (ResidencyProgram p : ResidencyProgram::values()) out.push_back(residencyLower(p.label()));
        return out;
    }();
    return labels;
}

bool residencyMatches(ResidencyProgram program, const std::string& lowerSearch) {
    return lowerSearch.empty() ||
           lowerResidencyLabels()[static_cast<std::size_t>(program.index())].find(lowerSearch) != std::string::npos;
}

}  // namespace

std::vector<ResidencyProgram> allResidencyPrograms() {
    const auto& values = ResidencyProgram::values();
    return std::vector<ResidencyProgram>(values.begin(), values.end());
}

std::vector<ResidencyProgram> filterResidencyPrograms(const std::vector<ResidencyProgram>& programs,
                                                      const std::string& search) {
    const std::string needle = residencyLower(search);
    std::vector<ResidencyProgram> out;
    for (ResidencyProgram p : programs)
        if (residencyMatches(p, needle)) out.push_back(p);
    return out;
}

SearchableResidencyProgramSelector::SearchableResidencyProgramSelector(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), params_(std::move(params)) {
    ensureProfilePickerStyles();
    set_name(params_.compact ? "residency_selector_compact" : "residency_selector");
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    if (!params_.compact) {
        frame->get_style_context()->add_class("profile-picker-box");
        frame->set_size_request(-1, 60);
    }
    header_ = Gtk::make_managed<Gtk::Button>();
    header_->get_style_context()->add_class("profile-picker-header");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    headingSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    text->pack_start(*headingSlot_, Gtk::PACK_SHRINK);
    hint_ = profilePickerLine("", "profile-picker-muted");
    hint_->set_no_show_all(true);
    text->pack_start(*hint_, Gtk::PACK_SHRINK);
    chosen_ = profilePickerLine("", params_.compact ? "profile-picker-chosen" : nullptr);
    chosen_->set_lines(2);
    chosen_->set_ellipsize(Pango::ELLIPSIZE_END);
    text->pack_start(*chosen_, Gtk::PACK_SHRINK);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    arrow_ = Gtk::make_managed<Gtk::Image>();
    arrow_->get_style_context()->add_class("profile-picker-arrow");
    line->pack_start(*arrow_, Gtk::PACK_SHRINK);
    header_->add(*line);
    header_->signal_clicked().connect([this] { toggleExpanded(); });
    frame->pack_start(*header_, Gtk::PACK_SHRINK);

    revealer_ = Gtk::make_managed<Gtk::Revealer>();
    revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    revealer_->set_transition_duration(300);
    empty_ = profilePickerLine("", "profile-picker-muted");
    empty_->set_xalign(0.5);
    empty_->set_no_show_all(true);
    SearchableList::Options options;
    options.caption = profilePickerLine("Search Programs", "profile-picker-muted");
    options.placeholder = "Type to search residency programs...";
    options.searchName = "Search Programs";
    options.listName = "Residency programs";
    options.listClass = "profile-picker-list";
    options.maxContentHeight = params_.compact ? 200 : 250;
    options.emptyNote = empty_;
    list_ = Gtk::make_managed<SearchableList>(
        std::move(options),
        [this](const std::string& text) {
            searchText_ = text;
            applyFilter();
        },
        [this](std::size_t i) {
            if (i >= available_.size()) return;
            const ResidencyProgram program = available_[i];
            // A copy: the owner may pass new parameters from inside the callback.
            if (OnResidencyProgram changed = params_.onChanged) changed(program);
            expanded_ = false;
            list_->clearQuery();
            searchText_.clear();
            applyFilter();
            refreshHeader();
            header_->grab_focus();
        });
    revealer_->add(*list_);
    revealer_->set_no_show_all(true);
    frame->pack_start(*revealer_, Gtk::PACK_SHRINK);
    pack_start(*frame, Gtk::PACK_SHRINK);
    show_all();
    list_->show_all();
    rebuildRows();
    refreshHeader();
}

void SearchableResidencyProgramSelector::setParams(Params params) {
    const bool offerChanged = params.programs != params_.programs;
    params.compact = params_.compact;
    params_ = std::move(params);
    if (offerChanged) rebuildRows();
    else markSelected();
    refreshHeader();
}

void SearchableResidencyProgramSelector::rebuildRows() {
    std::vector<Gtk::ListBoxRow*> rows;
    checks_.clear();
    available_ = params_.programs ? *params_.programs : allResidencyPrograms();
    for (ResidencyProgram p : available_) {
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* title = profilePickerLine(std::string(p.label()), "profile-picker-row-title");
        line->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
        check->get_style_context()->add_class("profile-picker-check");
        check->set_no_show_all(true);
        line->pack_start(*check, Gtk::PACK_SHRINK);
        row->add(*line);
        a11y::setName(*row, std::string(p.label()));
        row->show_all();
        rows.push_back(row);
        checks_.push_back(check);
    }
    list_->setRows(std::move(rows));
    markSelected();
    applyFilter();
}

void SearchableResidencyProgramSelector::markSelected() {
    for (std::size_t i = 0; i < available_.size(); ++i) {
        const bool marked = params_.selectedProgram && *params_.selectedProgram == available_[i];
        Gtk::ListBoxRow& row = *list_->row(i);
        if (marked) row.get_style_context()->add_class("marked");
        else row.get_style_context()->remove_class("marked");
        checks_[i]->set_visible(marked);
        a11y::setSelection(row, true, marked);
    }
}

// Rows are filtered in place as the member types, never rebuilt.
void SearchableResidencyProgramSelector::applyFilter() {
    const std::string needle = residencyLower(searchText_);
    std::vector<bool> visible(available_.size(), false);
    for (std::size_t i = 0; i < available_.size(); ++i) visible[i] = residencyMatches(available_[i], needle);
    empty_->set_text(emptyText());
    list_->setShown(std::move(visible));
}

std::string SearchableResidencyProgramSelector::emptyText() const {
    if (params_.compact)
        return searchText_.empty() ? "No residency programs available." : "No programs match your search.";
    return "No programs found matching \"" + searchText_ + "\"";
}

void SearchableResidencyProgramSelector::toggleExpanded() {
    expanded_ = !expanded_;
    if (expanded_) {
        list_->clearQuery();
        searchText_.clear();
        applyFilter();
    }
    refreshHeader();
    if (expanded_) list_->entry().grab_focus();
}

void SearchableResidencyProgramSelector::setSearchText(const std::string& text) { list_->entry().set_text(text); }

Gtk::Entry* SearchableResidencyProgramSelector::searchField() const { return &list_->entry(); }

std::vector<ResidencyProgram> SearchableResidencyProgramSelector::visiblePrograms() const {
    std::vector<ResidencyProgram> out;
    for (std::size_t i = 0; i < available_.size(); ++i)
        if (list_->shown(i)) out.push_back(available_[i]);
    return out;
}

bool SearchableResidencyProgramSelector::pick(ResidencyProgram program) {
    for (std::size_t i = 0; i < available_.size(); ++i) {
        if (list_->shown(i) && available_[i] == program) {
            list_->row(i)->activate();
            return true;
        }
    }
    return false;
}

void SearchableResidencyProgramSelector::refreshHeader() {
    const std::string heading = params_.label.value_or("Residency Program");
    for (Gtk::Widget* child : headingSlot_->get_children()) headingSlot_->remove(*child);
    Gtk::Box* row = profilePickerHeading(heading, params_.isRequired, !params_.compact && !params_.isRequired);
    row->show_all();
    headingSlot_->pack_start(*row, Gtk::PACK_SHRINK);
    std::string chosenText;
    if (params_.compact) {
        hint_->set_text(params_.hintText.value_or(""));
        hint_->set_visible(params_.hintText.has_value());
        chosenText = params_.selectedProgram ? std::string(params_.selectedProgram->label()) : std::string();
        chosen_->set_visible(!chosenText.empty());
    } else {
        chosenText = params_.selectedProgram ? std::string(params_.selectedProgram->label())
                                             : params_.hintText.value_or("Select your residency program");
        chosen_->get_style_context()->remove_class("profile-picker-muted");
        if (!params_.selectedProgram) chosen_->get_style_context()->add_class("profile-picker-muted");
        chosen_->set_visible(true);
    }
    chosen_->set_text(chosenText);
    arrow_->set_from_icon_name(expanded_ ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    a11y::setName(*header_, heading + (params_.isRequired ? ", required" : "") +
                                (params_.selectedProgram ? ": " + std::string(params_.selectedProgram->label()) : ""));
    a11y::setExpanded(*header_, expanded_);
    revealer_->set_visible(expanded_);
    revealer_->set_reveal_child(expanded_);
}

ResidencyProgramSelector::ResidencyProgramSelector(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureProfilePickerStyles();
    offer_ = params.filteredResidencyPrograms ? *params.filteredResidencyPrograms : allResidencyPrograms();
    if (offer_.size() > 3) {
        SearchableResidencyProgramSelector::Params p;
        p.selectedProgram = params.selectedProgram;
        p.onChanged = std::move(params.onChanged);
        p.programs = params.filteredResidencyPrograms;
        p.isRequired = params.isRequired;
        searchable_ = Gtk::make_managed<SearchableResidencyProgramSelector>(std::move(p));
        pack_start(*searchable_, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    tile->get_style_context()->add_class("profile-picker-box");
    tile->pack_start(*profilePickerHeading("Residency Program", params.isRequired, !params.isRequired),
                     Gtk::PACK_EXPAND_WIDGET);
    dropDown_ = Gtk::make_managed<Gtk::ComboBoxText>();
    a11y::setName(*dropDown_, "Residency Program");
    int active = -1;
    for (std::size_t i = 0; i < offer_.size(); ++i) {
        dropDown_->append(std::string(offer_[i].name()), std::string(offer_[i].label()));
        if (params.selectedProgram && *params.selectedProgram == offer_[i]) active = static_cast<int>(i);
    }
    dropDown_->set_active(active);
    dropDown_->signal_changed().connect([this, onChanged = std::move(params.onChanged)] {
        const int i = dropDown_->get_active_row_number();
        if (i >= 0 && static_cast<std::size_t>(i) < offer_.size() && onChanged) onChanged(offer_[static_cast<std::size_t>(i)]);
    });
    tile->pack_start(*dropDown_, Gtk::PACK_SHRINK);
    pack_start(*tile, Gtk::PACK_SHRINK);
    show_all();
}

namespace {

SearchableResidencyProgramSelector::Params compactResidencyParams(std::optional<ResidencyProgram> selected,
                                                                  OnResidencyProgram onChanged, std::string label,
                                                                  std::optional<std::string> hint) {
    SearchableResidencyProgramSelector::Params p;
    p.selectedProgram = selected;
    p.onChanged = std::move(onChanged);
    p.label = std::move(label);
    p.hintText = std::move(hint);
    p.compact = true;
    return p;
}

}  // namespace

ResidencyProgramSelectorCompact::ResidencyProgramSelectorCompact(std::optional<ResidencyProgram> selectedProgram,
                                                                 OnResidencyProgram onChanged, std::string label,
                                                                 std::optional<std::string> hintText)
    : SearchableResidencyProgramSelector(
          compactResidencyParams(selectedProgram, std::move(onChanged), std::move(label), std::move(hintText))) {}

}  // namespace quorvane
