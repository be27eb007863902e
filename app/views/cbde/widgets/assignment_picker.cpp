#include "app/views/cbde/widgets/assignment_picker.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/widgets/picker_search.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

std::string pickerDue(const platform::DateTime& due) { return platform::formatDateSkeleton(due.toLocal(), "yMMMd"); }

void pickerClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* pickerNote(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("dim-label");
    return l;
}

bool assignmentNameHolds(const AssignmentModel& a, const std::string& query) {
    return query.empty() || platform::asciiLower(a.name).find(query) != std::string::npos;
}

}  // namespace

std::string assignmentPickerLabel(const AssignmentModel& a, bool selected, const platform::DateTime& now) {
    std::string out = a.name;
    if (a.dueAt) {
        out += ", due " + pickerDue(*a.dueAt);
        if (now.isAfter(*a.dueAt)) out += ", late";
    }
    out += selected ? ", selected, tap to deselect" : ", tap to select";
    return out;
}

std::vector<AssignmentModel> assignmentPickerMatches(const std::vector<AssignmentModel>& all, const std::string& query) {
    std::vector<AssignmentModel> out;
    for (const auto& a : all) {
        if (a.archivedAt) continue;
        if (!assignmentNameHolds(a, query)) continue;
        out.push_back(a);
    }
    return out;
}

AssignmentPicker::AssignmentPicker(platform::ProviderContainer& container, std::string courseSpaceId,
                                   std::optional<std::string> selected, OnChanged onChanged, std::string helpText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      container_(container),
      courseSpaceId_(std::move(courseSpaceId)),
      selected_(std::move(selected)),
      onChanged_(std::move(onChanged)) {
    set_name("assignment-picker");
    auto* label = Gtk::make_managed<Gtk::Label>("Assignment (optional)");
    label->set_xalign(0);
    auto* help = Gtk::make_managed<Gtk::Label>(helpText);
    help->set_xalign(0);
    help->set_line_wrap(true);
    help->get_style_context()->add_class("dim-label");
    noMatch_ = pickerNote("");
    noMatch_->set_no_show_all(true);
    SearchableList::Options options;
    options.caption = label;
    options.belowField = help;
    options.placeholder = "Search assignments";
    options.searchName = "Assignment (optional)";
    options.listName = "Assignments";
    options.maxContentHeight = 320;
    options.emptyNote = noMatch_;
    search_ = Gtk::make_managed<SearchableList>(
        std::move(options),
        [this](const std::string& text) {
            query_ = platform::asciiLower(platform::asciiTrim(text));
            applyQuery();
        },
        [this](std::size_t i) {
            if (i >= rowAssignments_.size()) return;
            const std::optional<std::string> id =
                rowSelected_[i] ? std::nullopt : std::optional<std::string>(rowAssignments_[i].id);
            // A copy: the owner rebuilds the picker from inside the callback.
            if (OnChanged changed = onChanged_) changed(id);
        });
    setUpPickerSearch(*search_, "assignment-picker-list", "assignment-picker-search", helpText);
    pack_start(*search_, Gtk::PACK_SHRINK);
    pack_start(status_, Gtk::PACK_SHRINK);
    pack_start(chip_, Gtk::PACK_SHRINK);
    watch_ = platform::listen(
        container_, assignmentsProvider(AssignmentsKey{courseSpaceId_, false}),
        [this](const auto*, const auto&) { render(); }, false);
    render();
}

AssignmentPicker::~AssignmentPicker() { watch_.close(); }

Gtk::Entry& AssignmentPicker::searchField() { return search_->entry(); }

void AssignmentPicker::setSelected(std::optional<std::string> selected) {
    if (selected == selected_) return;
    selected_ = std::move(selected);
    render();
}

void AssignmentPicker::applyQuery() {
    std::vector<bool> shown;
    for (const auto& a : rowAssignments_) shown.push_back(assignmentNameHolds(a, query_));
    search_->setShown(std::move(shown));
    noMatch_->set_text("No assignments match \"" + query_ + "\"");
    // With no rows at all the status line says why, not the note.
    if (rowAssignments_.empty()) noMatch_->hide();
}

void AssignmentPicker::render() {
    pickerClear(status_);
    pickerClear(chip_);
    rowAssignments_.clear();
    rowSelected_.clear();
    std::vector<Gtk::ListBoxRow*> rows;
    const auto v = platform::read(container_, assignmentsProvider(AssignmentsKey{courseSpaceId_, false}));
    const std::vector<AssignmentModel>* loaded = nullptr;
    auto select = [this](std::optional<std::string> id) {
        if (onChanged_) onChanged_(std::move(id));
    };
    v.when(
        [&](const std::vector<AssignmentModel>& all) {
            loaded = &all;
            const auto active = assignmentPickerMatches(all, "");
            if (active.empty()) {
                status_.pack_start(*pickerNote("No active assignments for this course."), Gtk::PACK_SHRINK);
                return 0;
            }
            const platform::DateTime now = platform::Clock::system().now();
            for (const AssignmentModel& a : active) {
                const bool on = selected_ && *selected_ == a.id;
                auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
                row->set_name("assignment-picker-row");
                auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                content->set_margin_top(6);
                content->set_margin_bottom(6);
                content->set_margin_start(8);
                content->set_margin_end(8);
                auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                auto* title = Gtk::make_managed<Gtk::Label>(a.name);
                title->set_xalign(0);
                title->set_ellipsize(Pango::ELLIPSIZE_END);
                text->pack_start(*title, Gtk::PACK_SHRINK);
                if (a.dueAt) {
                    auto* sub = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                    auto* icon = Gtk::make_managed<Gtk::Image>();
                    icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_MENU);
                    sub->pack_start(*icon, Gtk::PACK_SHRINK);
                    auto* due = Gtk::make_managed<Gtk::Label>("Due " + pickerDue(*a.dueAt));
                    due->get_style_context()->add_class("dim-label");
                    sub->pack_start(*due, Gtk::PACK_SHRINK);
                    if (now.isAfter(*a.dueAt)) {
                        auto* late = Gtk::make_managed<Gtk::Label>("Late");
                        late->set_name("assignment-late-badge");
                        late->get_style_context()->add_class("error-container");
                        sub->pack_start(*late, Gtk::PACK_SHRINK);
                    }
                    text->pack_start(*sub, Gtk::PACK_SHRINK);
                }
                content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                if (on) {
                    auto* check = Gtk::make_managed<Gtk::Image>();
                    check->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
                    content->pack_start(*check, Gtk::PACK_SHRINK);
                }
                row->add(*content);
                a11y::setName(*row, assignmentPickerLabel(a, on, now));
                a11y::setSelection(*row, true, on);
                row->show_all();
                rows.push_back(row);
                rowAssignments_.push_back(a);
                rowSelected_.push_back(on);
            }
            return 0;
        },
        [&](std::exception_ptr) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            box->set_name("assignment-picker-error");
            box->get_style_context()->add_class("error-container");
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
            box->pack_start(*icon, Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load assignments."), Gtk::PACK_EXPAND_WIDGET);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("assignment-picker-retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->signal_clicked().connect([this] {
                container_.invalidate(assignmentsProvider(AssignmentsKey{courseSpaceId_, false}).def());
            });
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            status_.pack_start(*box, Gtk::PACK_SHRINK);
            return 0;
        },
        [&] {
            auto* spin = Gtk::make_managed<Gtk::Spinner>();
            spin->set_size_request(24, 24);
            spin->start();
            a11y::setName(*spin, "Loading assignments");
            status_.pack_start(*spin, Gtk::PACK_SHRINK);
            return 0;
        });
    search_->setRows(std::move(rows));
    applyQuery();
    if (selected_) {
        std::string name = "Selected assignment";
        bool found = false;
        if (loaded)
            for (const auto& a : *loaded)
                if (a.id == *selected_) {
                    name = a.name;
                    found = true;
                }
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        chip->set_name("assignment-picker-chip");
        chip->get_style_context()->add_class(found ? "chip-selected" : "chip");
        chip->pack_start(*Gtk::make_managed<Gtk::Label>(name), Gtk::PACK_SHRINK);
        auto* clear = Gtk::make_managed<Gtk::Button>();
        clear->set_name("assignment-picker-chip-clear");
        clear->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        clear->set_relief(Gtk::RELIEF_NONE);
        a11y::setName(*clear, "Remove " + name);
        clear->signal_clicked().connect([select] { select(std::nullopt); });
        chip->pack_start(*clear, Gtk::PACK_SHRINK);
        chip_.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    status_.show_all();
    chip_.show_all();
}

}  // namespace quorvane
