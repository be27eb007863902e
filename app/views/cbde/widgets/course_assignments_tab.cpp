#include "app/views/cbde/widgets/course_assignments_tab.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include <chrono>
#include <memory>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pickers.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::DateTime;
using platform::Future;

namespace {

constexpr const char* kMetaPillClass = "assignment-meta-pill";

std::string assignmentTrim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string dueText(const DateTime& due) { return platform::formatDateSkeleton(due.toLocal(), "yMMMd"); }

std::string dueBoxText(const std::optional<DateTime>& due) {
    if (!due) return "No due date";
    return platform::formatDateSkeleton(due->toLocal(), "yMMMd") + " " + platform::formatDateSkeleton(due->toLocal(), "jm");
}

Gtk::Widget* metaPill(const std::string& icon, const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->get_style_context()->add_class(kMetaPillClass);
    auto* image = Gtk::make_managed<MIcon>(icon, 16);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    box->pack_start(*image, Gtk::PACK_SHRINK);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Label* fieldLabel(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("dim-label");
    return l;
}

// The dialog's state, kept while it is open.
struct AssignmentDialogState {
    Gtk::Entry* name = nullptr;
    Gtk::TextView* description = nullptr;
    Gtk::Button* dueBox = nullptr;
    Gtk::Button* clearDue = nullptr;
    Gtk::ComboBoxText* category = nullptr;
    std::optional<DateTime> dueAt;
    std::optional<std::string> categoryId;
    std::vector<ProcedureCategoryModel> categories;
    platform::WidgetLifetime lifetime;
};

void refreshDue(AssignmentDialogState& s) {
    s.dueBox->set_label(dueBoxText(s.dueAt));
    a11y::setName(*s.dueBox, "Due date (optional): " + dueBoxText(s.dueAt));
    s.clearDue->set_visible(s.dueAt.has_value());
}

Future<void> pickDue(std::shared_ptr<AssignmentDialogState> s) {
    const DateTime now = platform::Clock::system().now().toLocal();
    const DateTime first = now.addDays(-365);
    const DateTime last = now.addDays(1095);
    DateTime start = s->dueAt ? s->dueAt->toLocal() : now;
    // A due date older than the first day opens on today.
    if (start.isBefore(first.localMidnight())) start = now;
    auto alive = s->lifetime.token();
    platform::DatePickerOptions dateOptions;
    dateOptions.initialDate = start.date();
    dateOptions.firstDate = first.date();
    dateOptions.lastDate = last.date();
    dateOptions.helpText = "Due date";
    auto picking = platform::showDatePicker(*s->dueBox, dateOptions);
    auto day = co_await std::move(picking);
    if (!day || !alive) co_return;
    platform::TimePickerOptions timeOptions;
    timeOptions.initialTime = platform::TimeOfDay::of(start);
    timeOptions.helpText = "Due at";
    auto timing = platform::showTimePicker(*s->dueBox, timeOptions);
    auto time = co_await std::move(timing);
    if (!time || !alive) co_return;
    s->dueAt = DateTime::local(day->year(), day->month(), day->day(), time->hour, time->minute);
    refreshDue(*s);
}

void fillCategories(AssignmentDialogState& s, Gtk::Box& slot, const platform::AsyncValue<std::vector<ProcedureCategoryModel>>& v) {
    for (Gtk::Widget* child : slot.get_children()) slot.remove(*child);
    slot.pack_start(*fieldLabel("Default category (optional)"), Gtk::PACK_SHRINK);
    if (const auto* list = v.valueOrNull(); list && !(v.hasError() && !v.isLoading())) {
        s.categories = *list;
        auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
        combo->set_name("assignment-default-category");
        a11y::setName(*combo, "Default category (optional)");
        combo->append("", "No default");
        for (const auto& c : *list) combo->append(c.id, c.displayName);
        if (!s.categoryId) combo->set_active_id("");
        else combo->set_active_id(*s.categoryId);  // an unknown id selects nothing and is kept
        AssignmentDialogState* state = &s;
        combo->signal_changed().connect([state, combo] {
            const Glib::ustring id = combo->get_active_id();
            if (combo->get_active_row_number() < 0) return;
            state->categoryId = id.empty() ? std::nullopt : std::optional<std::string>(id);
        });
        s.category = combo;
        slot.pack_start(*combo, Gtk::PACK_SHRINK);
        auto* note = fieldLabel("Picks the self-assessment form students see.");
        slot.pack_start(*note, Gtk::PACK_SHRINK);
    } else {
        s.category = nullptr;
        auto* box = metaPill("category_outlined", v.hasError() ? "Couldn't load categories." : "Loading categories…");
        slot.pack_start(*box, Gtk::PACK_SHRINK);
    }
    slot.show_all();
}

}  // namespace

std::string assignmentCategoryPillText(const std::string& categoryId, const std::vector<ProcedureCategoryModel>* categories) {
    std::string name;
    if (categories)
        for (const auto& c : *categories)
            if (c.id == categoryId) name = c.displayName;
    return name.empty() ? humanizeCategoryId(categoryId) : name;
}

Future<std::optional<AssignmentDialogResult>> showAssignmentEditDialog(Gtk::Widget& context,
                                                                       std::optional<AssignmentModel> assignment) {
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    auto build = [assignment, container](std::shared_ptr<platform::DialogHandle<AssignmentDialogResult>> handle)
        -> Gtk::Widget* {
        auto state = std::make_shared<AssignmentDialogState>();
        state->dueAt = assignment ? assignment->dueAt : std::nullopt;
        state->categoryId = assignment ? assignment->defaultCategoryId : std::nullopt;
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(560);
        scroller->set_size_request(420, -1);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        box->set_name("assignment-edit-dialog");
        box->set_border_width(8);
        auto* title = Gtk::make_managed<Gtk::Label>(assignment ? "Edit assignment" : "Create assignment");
        title->set_xalign(0);
        title->get_style_context()->add_class("title");
        box->pack_start(*title, Gtk::PACK_SHRINK);

        box->pack_start(*fieldLabel("Name"), Gtk::PACK_SHRINK);
        auto* name = Gtk::make_managed<Gtk::Entry>();
        name->set_name("assignment-name");
        name->set_placeholder_text("Endo Lab 1");
        name->set_text(assignment ? assignment->name : "");
        a11y::setName(*name, "Name");
        state->name = name;
        box->pack_start(*name, Gtk::PACK_SHRINK);

        box->pack_start(*fieldLabel("Description (optional)"), Gtk::PACK_SHRINK);
        auto* description = Gtk::make_managed<Gtk::TextView>();
        description->set_name("assignment-description");
        description->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        description->set_size_request(-1, 56);
        description->get_buffer()->set_text(assignment ? assignment->description.value_or("") : "");
        a11y::setName(*description, "Description (optional)");
        a11y::setDescription(*description, "Bench-top endo on extracted molars");
        state->description = description;
        auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
        frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        frame->set_min_content_height(48);
        frame->set_max_content_height(96);
        frame->set_shadow_type(Gtk::SHADOW_IN);
        frame->add(*description);
        box->pack_start(*frame, Gtk::PACK_SHRINK);

        box->pack_start(*fieldLabel("Due date (optional)"), Gtk::PACK_SHRINK);
        auto* dueRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* dueBox = Gtk::make_managed<Gtk::Button>();
        dueBox->set_name("assignment-due-date");
        dueBox->set_image(*Gtk::make_managed<MIcon>("calendar_today", 18));
        dueBox->set_always_show_image(true);
        auto* clearDue = Gtk::make_managed<Gtk::Button>();
        clearDue->set_name("assignment-clear-due-date");
        clearDue->set_relief(Gtk::RELIEF_NONE);
        clearDue->add(*Gtk::make_managed<MIcon>("close", 18));
        // Shown only while a due date is set, whatever shows the dialog.
        clearDue->set_no_show_all(true);
        clearDue->get_child()->show();
        clearDue->set_tooltip_text("Clear due date");
        a11y::setName(*clearDue, "Clear due date");
        state->dueBox = dueBox;
        state->clearDue = clearDue;
        dueBox->signal_clicked().connect([state] { pickDue(state).ignore(); });
        clearDue->signal_clicked().connect([state] {
            state->dueAt.reset();
            refreshDue(*state);
        });
        dueRow->pack_start(*dueBox, Gtk::PACK_EXPAND_WIDGET);
        dueRow->pack_start(*clearDue, Gtk::PACK_SHRINK);
        box->pack_start(*dueRow, Gtk::PACK_SHRINK);

        auto* categorySlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->pack_start(*categorySlot, Gtk::PACK_SHRINK);
        if (container) {
            platform::ProviderBinding::watch(*categorySlot, *container, procedureCategoriesProvider,
                                             [state, categorySlot](const auto& v) { fillCategories(*state, *categorySlot, v); });
        } else {
            fillCategories(*state, *categorySlot,
                           platform::AsyncValue<std::vector<ProcedureCategoryModel>>::error(
                               std::make_exception_ptr(std::runtime_error("no provider scope"))));
        }

        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        std::weak_ptr<platform::DialogHandle<AssignmentDialogResult>> weak = handle;
        auto* cancel = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                  .onPressed =
                                                                      [weak] {
                                                                          if (auto h = weak.lock()) h->dismiss();
                                                                      },
                                                                  .variant = MButtonVariant::tertiary,
                                                                  .key = "assignment-cancel"});
        auto* save = Gtk::make_managed<MButton>(MButton::Params{
            .label = assignment ? "Save" : "Create",
            .onPressed =
                [weak, state] {
                    const std::string trimmed = assignmentTrim(state->name->get_text());
                    if (trimmed.empty()) return;
                    AssignmentDialogResult r;
                    r.name = trimmed;
                    const std::string text = assignmentTrim(state->description->get_buffer()->get_text());
                    if (!text.empty()) r.description = text;
                    r.dueAt = state->dueAt;
                    r.defaultCategoryId = state->categoryId;
                    if (auto h = weak.lock()) h->close(std::move(r));
                },
            .variant = MButtonVariant::primary,
            .key = "assignment-save"});
        actions->pack_start(*cancel, Gtk::PACK_SHRINK);
        actions->pack_start(*save, Gtk::PACK_SHRINK);
        box->pack_start(*actions, Gtk::PACK_SHRINK);
        scroller->add(*box);
        refreshDue(*state);
        scroller->show_all();
        clearDue->set_visible(state->dueAt.has_value());
        // The state lives as long as the dialog's widgets.
        scroller->set_data("assignment-dialog-state", new std::shared_ptr<AssignmentDialogState>(state),
                           [](void* p) { delete static_cast<std::shared_ptr<AssignmentDialogState>*>(p); });
        name->grab_focus();
        return scroller;
    };
    return platform::showDialog<AssignmentDialogResult>(context, build);
}

CourseAssignmentsTab::CourseAssignmentsTab(platform::ProviderContainer& container, std::string courseSpaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), courseSpaceId_(std::move(courseSpaceId)) {
    set_name("course-assignments-tab");
    set_border_width(12);
    pack_start(header_, Gtk::PACK_SHRINK);
    scroll_.set_name("course-assignments-scroll");
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_propagate_natural_height(true);
    scroll_.add(body_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    watchList();
    categories_ = platform::listen(container_, procedureCategoriesProvider, [this](const auto*, const auto&) { render(); });
    show_all();
}

CourseAssignmentsTab::~CourseAssignmentsTab() {
    list_.close();
    categories_.close();
}

void CourseAssignmentsTab::setShowArchived(bool on) {
    if (showArchived_ == on) return;
    showArchived_ = on;
    watchList();
}

void CourseAssignmentsTab::watchList() {
    list_.close();
    list_ = platform::listen(
        container_, assignmentsProvider(AssignmentsKey{courseSpaceId_, showArchived_}),
        [this](const auto*, const auto&) { render(); }, false);
    render();
}

void CourseAssignmentsTab::render() {
    for (Gtk::Widget* child : header_.get_children()) header_.remove(*child);
    auto* title = Gtk::make_managed<Gtk::Label>("Assignments");
    title->set_xalign(0);
    title->get_style_context()->add_class("text-title-medium");
    header_.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    toggle_ = Gtk::make_managed<MButton>(MButton::Params{.label = showArchived_ ? "Hide archived" : "Show archived",
                                                         .onPressed = [this] { setShowArchived(!showArchived_); },
                                                         .variant = MButtonVariant::tertiary,
                                                         .icon = std::string(showArchived_ ? "visibility_off" : "visibility"),
                                                         .key = "assignments-toggle-archived"});
    a11y::setName(*toggle_, showArchived_ ? "Hide archived assignments" : "Show archived assignments");
    header_.pack_start(*toggle_, Gtk::PACK_SHRINK);
    auto* create = Gtk::make_managed<MButton>(MButton::Params{.label = "Create assignment",
                                                              .onPressed = [this] { this->create().ignore(); },
                                                              .variant = MButtonVariant::primary,
                                                              .icon = std::string("add"),
                                                              .key = "assignments-create"});
    header_.pack_start(*create, Gtk::PACK_SHRINK);

    for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
    rows_.clear();
    const auto v = platform::read(container_, assignmentsProvider(AssignmentsKey{courseSpaceId_, showArchived_}));
    v.when(
        [this](const std::vector<AssignmentModel>& list) {
            if (list.empty()) {
                auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                    .title = showArchived_ ? "No assignments in this course, archived or active." : "No assignments yet.",
                    .message = std::string("Assignments tell students what to submit. Their submissions land in your "
                                           "To grade queue."),
                    .icon = std::string("assignment"),
                    .actionLabel = std::string("Create an assignment"),
                    .onAction = [this] { this->create().ignore(); },
                    .actionKey = "assignments-empty-create",
                    .compact = true});
                body_.pack_start(*empty, Gtk::PACK_SHRINK);
                return 0;
            }
            bool first = true;
            for (const AssignmentModel& a : list) {
                if (!first) body_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
                first = false;
                Gtk::Widget* row = makeRow(a);
                rows_.push_back(row);
                body_.pack_start(*row, Gtk::PACK_SHRINK);
            }
            return 0;
        },
        [this](std::exception_ptr) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("assignments-error");
            auto* icon = Gtk::make_managed<MIcon>("error_outline", 40);
            box->pack_start(*icon, Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load assignments."), Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Retry",
                .onPressed =
                    [this] { container_.invalidate(assignmentsProvider(AssignmentsKey{courseSpaceId_, showArchived_}).def()); },
                .variant = MButtonVariant::secondary,
                .key = "assignments-retry"});
            retry->set_halign(Gtk::ALIGN_CENTER);
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            body_.pack_start(*box, Gtk::PACK_SHRINK);
            return 0;
        },
        [this] {
            auto* skeleton = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            skeleton->set_name("assignments-loading");
            a11y::setName(*skeleton, "Loading assignments");
            for (int i = 0; i < 4; ++i) {
                auto* bar = Gtk::make_managed<Gtk::Box>();
                bar->set_size_request(-1, 48);
                bar->get_style_context()->add_class("skeleton-bar");
                skeleton->pack_start(*bar, Gtk::PACK_SHRINK);
            }
            body_.pack_start(*skeleton, Gtk::PACK_SHRINK);
            return 0;
        });
    show_all();
}

Gtk::Widget* CourseAssignmentsTab::makeRow(const AssignmentModel& a) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("assignment-row");
    row->set_border_width(6);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_xalign(0);
    name->set_markup("<b>" + Glib::Markup::escape_text(a.name) + "</b>");
    if (a.archivedAt) name->get_style_context()->add_class("dim-label");
    column->pack_start(*name, Gtk::PACK_SHRINK);
    if (a.description && !a.description->empty()) {
        auto* d = Gtk::make_managed<Gtk::Label>(*a.description);
        d->set_xalign(0);
        d->set_line_wrap(true);
        d->set_lines(2);
        d->set_ellipsize(Pango::ELLIPSIZE_END);
        column->pack_start(*d, Gtk::PACK_SHRINK);
    }
    auto* pills = Gtk::make_managed<Gtk::FlowBox>();
    pills->set_selection_mode(Gtk::SELECTION_NONE);
    pills->set_column_spacing(6);
    pills->set_homogeneous(false);
    std::vector<std::string> said{a.name};
    if (a.dueAt) {
        pills->add(*metaPill("calendar_today", "Due " + dueText(*a.dueAt)));
        said.push_back("Due " + dueText(*a.dueAt));
    }
    if (a.defaultCategoryId) {
        const auto cats = platform::read(container_, procedureCategoriesProvider);
        const std::string text = assignmentCategoryPillText(*a.defaultCategoryId, cats.valueOrNull());
        pills->add(*metaPill("category_outlined", text));
        said.push_back(text);
    }
    if (a.archivedAt) {
        pills->add(*metaPill("archive_outlined", "Archived"));
        said.push_back("Archived");
    }
    column->pack_start(*pills, Gtk::PACK_SHRINK);
    std::string composed;
    for (const auto& s : said) composed += (composed.empty() ? "" : ", ") + s;
    a11y::setName(*column, composed);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

    auto* menu = Gtk::make_managed<Gtk::Button>();
    menu->set_name("assignment-actions");
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->add(*Gtk::make_managed<MIcon>("more_vert", 20));
    menu->set_tooltip_text("Assignment actions");
    a11y::setName(*menu, "Assignment actions: " + a.name);
    menu->set_valign(Gtk::ALIGN_START);
    auto alive = lifetime_.token();
    menu->signal_clicked().connect([this, menu, a, alive] {
        std::vector<platform::MenuItem> items{{"edit", "Edit"}};
        items.back().minHeight = 0;
        if (a.archivedAt) items.push_back({"unarchive", "Unarchive"});
        else items.push_back({"archive", "Archive"});
        for (auto& item : items) item.name = "assignment-action-" + item.id;
        auto picked = platform::showPopoverMenu(*menu, items);
        picked.then([this, a, alive](const std::optional<std::string>& id) {
            if (!alive || !id) return;
            if (*id == "edit") edit(a).ignore();
            else if (*id == "archive") archive(a).ignore();
            else if (*id == "unarchive") unarchive(a).ignore();
        }).ignore();
    });
    row->pack_start(*menu, Gtk::PACK_SHRINK);
    return row;
}

void CourseAssignmentsTab::invalidateLists() {
    container_.invalidate(assignmentsProvider(AssignmentsKey{courseSpaceId_, showArchived_}).def());
    container_.invalidate(assignmentsProvider(AssignmentsKey{courseSpaceId_, false}).def());
}

void CourseAssignmentsTab::snack(bool ok, const std::string& text) {
    WidgetSnackBarContext context(*this);
    if (ok) SnackBarMessenger::showSuccess(context, text);
    else SnackBarMessenger::showError(context, text);
}

Future<void> CourseAssignmentsTab::send(std::function<Future<AssignmentModel>(CbdeApi&)> request, std::string verb,
                                        std::string done) {
    auto alive = lifetime_.token();
    std::shared_ptr<CbdeApi> api = platform::read(container_, cbdeApiProvider);
    std::optional<std::string> failure;
    try {
        auto pending = request(*api);
        co_await std::move(pending);
    } catch (const CbdeApiException& e) {
        failure = e.error;
    }
    if (!alive) co_return;
    if (failure) {
        snack(false, "Couldn't " + verb + ": " + *failure);
        co_return;
    }
    invalidateLists();
    snack(true, done);
}

Future<void> CourseAssignmentsTab::sendPatch(std::string assignmentId, AssignmentPatch patch, std::string verb,
                                             std::string done) {
    return send([this, assignmentId = std::move(assignmentId), patch = std::move(patch)](
                    CbdeApi& api) { return api.patchAssignment(courseSpaceId_, assignmentId, patch); },
                std::move(verb), std::move(done));
}

Future<void> CourseAssignmentsTab::create() {
    auto alive = lifetime_.token();
    auto opening = showAssignmentEditDialog(*this, std::nullopt);
    auto result = co_await std::move(opening);
    if (!result || !alive) co_return;
    auto sending = send(
        [this, r = *result](CbdeApi& api) {
            return api.createAssignment(courseSpaceId_, r.name, r.description, r.dueAt, r.defaultCategoryId);
        },
        "create", "Created \"" + result->name + "\".");
    co_await std::move(sending);
}

AssignmentPatch assignmentEditPatch(const AssignmentModel& before, const AssignmentDialogResult& after) {
    AssignmentPatch patch;
    if (after.name != before.name) patch.name = after.name;
    if (after.description) patch.description = after.description;
    else if (before.description) patch.clearDescription = true;
    if (after.dueAt) patch.dueAt = after.dueAt;
    else if (before.dueAt) patch.clearDueAt = true;
    if (after.defaultCategoryId) patch.defaultCategoryId = after.defaultCategoryId;
    else if (before.defaultCategoryId) patch.clearDefaultCategoryId = true;
    return patch;
}

Future<void> CourseAssignmentsTab::edit(AssignmentModel a) {
    auto alive = lifetime_.token();
    auto opening = showAssignmentEditDialog(*this, a);
    auto result = co_await std::move(opening);
    if (!result || !alive) co_return;
    auto sending = sendPatch(a.id, assignmentEditPatch(a, *result), "update", "Updated \"" + result->name + "\".");
    co_await std::move(sending);
}

Future<void> CourseAssignmentsTab::archive(AssignmentModel a) {
    auto alive = lifetime_.token();
    const std::string name = a.name;
    auto build = [name](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_name("assignment-archive-dialog");
        box->set_border_width(8);
        auto* title = Gtk::make_managed<Gtk::Label>("Archive \"" + name + "\"?");
        title->set_xalign(0);
        title->get_style_context()->add_class("title");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(
            "Students won't see this assignment in the picker. Existing submissions stay intact. You can unarchive at "
            "any time.");
        text->set_line_wrap(true);
        text->set_max_width_chars(48);
        text->set_xalign(0);
        box->pack_start(*text, Gtk::PACK_SHRINK);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* cancel = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                  .onPressed =
                                                                      [weak] {
                                                                          if (auto h = weak.lock()) h->dismiss();
                                                                      },
                                                                  .variant = MButtonVariant::tertiary,
                                                                  .key = "assignment-archive-cancel"});
        auto* go = Gtk::make_managed<MButton>(MButton::Params{.label = "Archive",
                                                              .onPressed =
                                                                  [weak] {
                                                                      if (auto h = weak.lock()) h->close(true);
                                                                  },
                                                              .variant = MButtonVariant::primary,
                                                              .key = "assignment-archive-confirm"});
        actions->pack_start(*cancel, Gtk::PACK_SHRINK);
        actions->pack_start(*go, Gtk::PACK_SHRINK);
        box->pack_start(*actions, Gtk::PACK_SHRINK);
        box->show_all();
        cancel->grab_focus();
        return box;
    };
    auto asking = platform::showDialog<bool>(*this, build);
    auto confirmed = co_await std::move(asking);
    if (!confirmed || !*confirmed || !alive) co_return;
    AssignmentPatch patch;
    patch.archivedAt = platform::Clock::system().now().toUtc();
    auto sending = sendPatch(a.id, patch, "archive", "Archived \"" + a.name + "\".");
    co_await std::move(sending);
}

Future<void> CourseAssignmentsTab::unarchive(AssignmentModel a) {
    auto alive = lifetime_.token();
    AssignmentPatch patch;
    patch.clearArchivedAt = true;
    auto sending = sendPatch(a.id, patch, "unarchive", "Unarchived \"" + a.name + "\".");
    co_await std::move(sending);
}

}  // namespace quorvane
