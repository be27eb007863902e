#include "app/views/cbde/widgets/assignment_picker.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/views/cbde/providers/cbde_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

std::string pickerLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string pickerTrimLower(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return pickerLower(s.substr(a, b - a + 1));
}

std::string pickerDue(const platform::DateTime& due) { return platform::formatDateSkeleton(due.toLocal(), "yMMMd"); }

void pickerClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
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
        if (!query.empty() && pickerLower(a.name).find(query) == std::string::npos) continue;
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
    pack_start(*label, Gtk::PACK_SHRINK);
    search_.set_name("assignment-picker-search");
    search_.set_placeholder_text("Search assignments");
    search_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(search_, "Search");
    search_.set_size_request(-1, 48);
    a11y::setName(search_, "Assignment (optional)");
    a11y::setDescription(search_, helpText);
    search_.signal_changed().connect([this] {
        query_ = pickerTrimLower(search_.get_text());
        render();
    });
    pack_start(search_, Gtk::PACK_SHRINK);
    auto* help = Gtk::make_managed<Gtk::Label>(helpText);
    help->set_xalign(0);
    help->set_line_wrap(true);
    help->get_style_context()->add_class("dim-label");
    pack_start(*help, Gtk::PACK_SHRINK);
    pack_start(list_, Gtk::PACK_SHRINK);
    pack_start(chip_, Gtk::PACK_SHRINK);
    watch_ = platform::listen(
        container_, assignmentsProvider(AssignmentsKey{courseSpaceId_, false}),
        [this](const auto*, const auto&) { render(); }, false);
    render();
}

AssignmentPicker::~AssignmentPicker() { watch_.close(); }

void AssignmentPicker::setSelected(std::optional<std::string> selected) {
    if (selected == selected_) return;
    selected_ = std::move(selected);
    render();
}

void AssignmentPicker::render() {
    pickerClear(list_);
    pickerClear(chip_);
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
                auto* l = Gtk::make_managed<Gtk::Label>("No active assignments for this course.");
                l->set_xalign(0);
                l->get_style_context()->add_class("dim-label");
                list_.pack_start(*l, Gtk::PACK_SHRINK);
                return 0;
            }
            const auto shown = assignmentPickerMatches(all, query_);
            if (shown.empty()) {
                auto* l = Gtk::make_managed<Gtk::Label>("No assignments match \"" + query_ + "\"");
                l->set_xalign(0);
                l->get_style_context()->add_class("dim-label");
                list_.pack_start(*l, Gtk::PACK_SHRINK);
                return 0;
            }
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_max_content_height(320);
            auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            const platform::DateTime now = platform::Clock::system().now();
            bool first = true;
            for (const AssignmentModel& a : shown) {
                if (!first) rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
                first = false;
                const bool on = selected_ && *selected_ == a.id;
                auto* row = Gtk::make_managed<Gtk::Button>();
                row->set_name("assignment-picker-row");
                row->set_relief(Gtk::RELIEF_NONE);
                auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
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
                const std::string id = a.id;
                row->signal_clicked().connect([select, id, on] { select(on ? std::nullopt : std::optional(id)); });
                rows->pack_start(*row, Gtk::PACK_SHRINK);
            }
            scroller->add(*rows);
            list_.pack_start(*scroller, Gtk::PACK_SHRINK);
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
            list_.pack_start(*box, Gtk::PACK_SHRINK);
            return 0;
        },
        [&] {
            auto* spin = Gtk::make_managed<Gtk::Spinner>();
            spin->set_size_request(24, 24);
            spin->start();
            a11y::setName(*spin, "Loading assignments");
            list_.pack_start(*spin, Gtk::PACK_SHRINK);
            return 0;
        });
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
    list_.show_all();
    chip_.show_all();
}

}  // namespace quorvane
