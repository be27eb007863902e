#include "app/views/shared/npi/npi_location_selection_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/practice/practice_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pickers.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

// The roles a registry location can be imported with.
constexpr PracticeRelationType kImportRoles[] = {PracticeRelationType::owner, PracticeRelationType::partner,
                                                 PracticeRelationType::associate, PracticeRelationType::employee};

Gtk::Label* npiSelectionText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* npiSelectionChip(const std::string& icon, const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->get_style_context()->add_class("npi-chip");
    box->pack_start(*Gtk::make_managed<MIcon>(icon, 14), Gtk::PACK_SHRINK);
    box->pack_start(*npiSelectionText(text), Gtk::PACK_SHRINK);
    a11y::merge(*box, text);
    return box;
}

Gtk::Widget* npiIconLine(const std::string& icon, const std::string& text, const char* name = nullptr) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 16), Gtk::PACK_SHRINK);
    row->pack_start(*npiSelectionText(text), Gtk::PACK_EXPAND_WIDGET);
    if (name) row->set_name(name);
    a11y::merge(*row, text);
    return row;
}

platform::CivilDate npiToday(const platform::Clock& clock) { return platform::CivilDate::fromDateTime(clock.now()); }

}  // namespace

NPILocationSelectionView::NPILocationSelectionView(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      params_(std::move(params)),
      state_(params_.locations, params_.providerName) {
    set_name("npi-location-selection");
    ensurePracticeStyles();
    set_size_request(520, -1);
    header_.pack_start(*Gtk::make_managed<MIcon>("location_on", 22), Gtk::PACK_SHRINK);
    title_.set_xalign(0);
    title_.get_style_context()->add_class("text-title-medium");
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    badge_.set_name("npi-step-badge");
    badge_.get_style_context()->add_class("npi-chip");
    header_.pack_end(badge_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);
    steps_.set_transition_duration(300);
    steps_.set_vhomogeneous(false);
    pack_start(steps_, Gtk::PACK_EXPAND_WIDGET);
    actions_.set_halign(Gtk::ALIGN_END);
    pack_start(actions_, Gtk::PACK_SHRINK);
    rebuild();
}

void NPILocationSelectionView::rebuild() {
    title_.set_text(state_.title());
    badge_.set_text(state_.stepBadge());
    for (Gtk::Widget* old : steps_.get_children()) steps_.remove(*old);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    scroller->add(*(state_.step() == 0 ? selectionStep() : configurationStep()));
    const std::string name = "step" + std::to_string(state_.step());
    // Forward slides in from the right, back from the left.
    steps_.set_transition_type(shownStep_ < 0 || shownStep_ == state_.step()
                                   ? Gtk::STACK_TRANSITION_TYPE_NONE
                                   : (state_.step() > shownStep_ ? Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT
                                                                 : Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT));
    steps_.add(*scroller, name);
    scroller->show_all();
    steps_.set_visible_child(name);
    shownStep_ = state_.step();
    for (Gtk::Widget* old : actions_.get_children()) actions_.remove(*old);
    actions_.pack_start(*actions(), Gtk::PACK_SHRINK);
    actions_.show_all();
}

Gtk::Widget* NPILocationSelectionView::selectionStep() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("npi-card");
    card->pack_start(*npiIconLine("verified", state_.foundText(), "npi-found"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<platform::ChipRow>();
    const int linked = state_.linkedCount();
    const int fresh = static_cast<int>(state_.locations().size()) - linked;
    if (linked > 0) chips->append(*npiSelectionChip("link", std::to_string(linked) + " already linked"));
    if (fresh > 0) chips->append(*npiSelectionChip("add", std::to_string(fresh) + " new"));
    card->pack_start(*chips, Gtk::PACK_SHRINK);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    column->pack_start(*npiSelectionText("Select locations to import:", "text-title-small"), Gtk::PACK_SHRINK);

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    for (std::size_t i = 0; i < state_.locations().size(); ++i) {
        const EnrichedNPILocation& e = state_.locations()[i];
        const bool on = state_.isSelected(i);
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_name("npi-location-row-" + std::to_string(i));
        row->get_style_context()->add_class(on ? "npi-row-selected" : "npi-row");
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        body->pack_start(*Gtk::make_managed<MIcon>(on ? "check_box" : "check_box_outline_blank", 24), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        const std::string name = state_.nameOf(i);
        texts->pack_start(*npiSelectionText(name, "text-title-small"), Gtk::PACK_SHRINK);
        auto* address = npiSelectionText(e.location.formattedAddress(), "dim-label");
        address->set_line_wrap(false);
        address->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*address, Gtk::PACK_SHRINK);
        std::string composed = name + ", " + e.location.formattedAddress();
        if (e.location.practicePhone) {
            texts->pack_start(*npiSelectionText(*e.location.practicePhone, "dim-label"), Gtk::PACK_SHRINK);
            composed += ", " + *e.location.practicePhone;
        }
        if (e.isAlreadyLinked) {
            texts->pack_start(*npiSelectionChip("check", state_.linkedBadge(i)), Gtk::PACK_SHRINK);
            composed += ", " + state_.linkedBadge(i);
        }
        body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->add(*body);
        a11y::setName(*row, composed + (on ? ", selected. Tap to leave it out" : ". Tap to import it"));
        a11y::setSelection(*row, true, on);
        row->signal_clicked().connect(lifetime_.guard([this, i] {
            state_.toggle(i);
            Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
        }));
        list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* listScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    listScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    listScroll->set_propagate_natural_height(true);
    listScroll->set_max_content_height(350);
    listScroll->add(*list);
    column->pack_start(*listScroll, Gtk::PACK_SHRINK);

    auto* all = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* toggleAll = Gtk::make_managed<MButton>(MButton::Params{
        .label = state_.allSelected() ? "Deselect All" : "Select All",
        .onPressed = lifetime_.guard([this] {
            state_.toggleAll();
            Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
        }),
        .variant = MButtonVariant::tertiary,
        .key = "npi-select-all"});
    all->pack_start(*toggleAll, Gtk::PACK_SHRINK);
    auto* count = npiSelectionText(std::to_string(state_.selectedCount()) + " selected", "dim-label");
    count->set_name("npi-selected-count");
    all->pack_end(*count, Gtk::PACK_SHRINK);
    column->pack_start(*all, Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* NPILocationSelectionView::configurationStep() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->pack_start(*npiSelectionText("Configure your role at each location:", "text-title-small"), Gtk::PACK_SHRINK);
    for (std::size_t i = 0; i < state_.locations().size(); ++i)
        if (state_.isSelected(i)) column->pack_start(*locationCard(i), Gtk::PACK_SHRINK);
    if (auto banner = state_.missingRolesBanner()) {
        auto* warn = npiIconLine("warning", *banner, "npi-missing-roles");
        warn->get_style_context()->add_class("npi-error-banner");
        column->pack_start(*warn, Gtk::PACK_SHRINK);
    }
    column->pack_start(*summaryBox(), Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* NPILocationSelectionView::locationCard(std::size_t i) {
    const EnrichedNPILocation& e = state_.locations()[i];
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("npi-role-card-" + std::to_string(i));
    card->get_style_context()->add_class("npi-card");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->pack_start(*Gtk::make_managed<MIcon>(e.isAlreadyLinked ? "link" : "business", 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*npiSelectionText(state_.nameOf(i), "text-title-small"), Gtk::PACK_SHRINK);
    auto* address = npiSelectionText(e.location.formattedAddress(), "dim-label");
    address->set_line_wrap(false);
    address->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*address, Gtk::PACK_SHRINK);
    head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*head, Gtk::PACK_SHRINK);
    if (e.isAlreadyLinked)
        card->pack_start(*npiIconLine("info", "This will update your existing relationship"), Gtk::PACK_SHRINK);

    card->pack_start(*npiSelectionText("Your role at this practice"), Gtk::PACK_SHRINK);
    auto* roles = Gtk::make_managed<Gtk::ComboBoxText>();
    roles->set_name("npi-role-" + std::to_string(i));
    for (PracticeRelationType r : kImportRoles) roles->append(std::string(r.relationshipType()), std::string(r.displayName()));
    const auto chosen = state_.role(i);
    if (chosen) roles->set_active_id(std::string(chosen->relationshipType()));
    a11y::setName(*roles, "Your role at " + state_.nameOf(i) + (chosen ? ": " + std::string(chosen->displayName())
                                                                         : ": Select role"));
    roles->signal_changed().connect(lifetime_.guard([this, i, roles] {
        const std::string id = roles->get_active_id();
        for (PracticeRelationType r : kImportRoles)
            if (id == r.relationshipType() && state_.role(i) != r) {
                state_.setRole(i, r);
                Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
            }
    }));
    card->pack_start(*roles, Gtk::PACK_SHRINK);
    if (!chosen) {
        auto* required = npiSelectionText("Role required", "error");
        required->set_name("npi-role-required");
        card->pack_start(*required, Gtk::PACK_SHRINK);
    }

    auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    status->pack_start(*npiSelectionText("Status:"), Gtk::PACK_SHRINK);
    auto* segments = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
        .options = {{"current", "Current"}, {"previous", "Previous"}},
        .selected = std::string(state_.isCurrent(i) ? "current" : "previous"),
        .accessibleName = "Status at " + state_.nameOf(i),
        .showCheckmark = false,
        .onChanged = lifetime_.guard([this, i](const std::optional<std::string>& id) {
            if (!id) return;
            state_.setCurrent(i, *id == "current");
            Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
        })});
    segments->set_name("npi-status-" + std::to_string(i));
    status->pack_start(*segments, Gtk::PACK_SHRINK);
    card->pack_start(*status, Gtk::PACK_SHRINK);
    card->pack_start(*datesSection(i), Gtk::PACK_SHRINK);
    return card;
}

Gtk::Widget* NPILocationSelectionView::datesSection(std::size_t i) {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    const bool open = state_.datesExpanded(i);
    const bool has = state_.startDate(i) || state_.endDate(i);
    auto* header = Gtk::make_managed<Gtk::Button>();
    header->set_relief(Gtk::RELIEF_NONE);
    header->set_name("npi-dates-" + std::to_string(i));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MIcon>(open ? "expand_less" : "expand_more", 18), Gtk::PACK_SHRINK);
    const std::string text = has ? "Employment dates" : "Add employment dates (optional)";
    row->pack_start(*npiSelectionText(text), Gtk::PACK_SHRINK);
    if (has) row->pack_start(*Gtk::make_managed<MIcon>("check_circle", 14), Gtk::PACK_SHRINK);
    header->add(*row);
    a11y::setName(*header, text + (open ? ". Tap to hide" : ". Tap to show"));
    a11y::setExpanded(*header, open);
    header->signal_clicked().connect(lifetime_.guard([this, i] {
        state_.toggleDates(i);
        Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
    }));
    section->pack_start(*header, Gtk::PACK_SHRINK);
    if (open) {
        section->pack_start(*dateRow(i, false), Gtk::PACK_SHRINK);
        if (!state_.isCurrent(i)) section->pack_start(*dateRow(i, true), Gtk::PACK_SHRINK);
    }
    return section;
}

Gtk::Widget* NPILocationSelectionView::dateRow(std::size_t i, bool endRow) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const char* label = endRow ? "End Date" : "Start Date";
    const char* question = endRow ? "When did you leave?" : "When did you start?";
    row->pack_start(*npiSelectionText(std::string(label) + ":"), Gtk::PACK_SHRINK);
    const auto stored = endRow ? state_.endDate(i) : state_.startDate(i);
    auto* field = Gtk::make_managed<Gtk::Button>();
    field->set_name(std::string(endRow ? "npi-end-date-" : "npi-start-date-") + std::to_string(i));
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    const std::string shown = stored ? npiMonthYear(*stored) : question;
    face->pack_start(*npiSelectionText(shown), Gtk::PACK_EXPAND_WIDGET);
    face->pack_end(*Gtk::make_managed<MIcon>("calendar_today", 16), Gtk::PACK_SHRINK);
    field->add(*face);
    a11y::setName(*field, std::string(label) + ": " + shown);
    field->signal_clicked().connect(lifetime_.guard([this, i, endRow] { openPicker(i, endRow); }));
    row->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
    if (stored) {
        auto* clear = Gtk::make_managed<Gtk::Button>();
        clear->set_name(std::string(endRow ? "npi-clear-end-" : "npi-clear-start-") + std::to_string(i));
        clear->add(*Gtk::make_managed<MIcon>("clear", 16));
        clear->set_tooltip_text("Clear date");
        a11y::setName(*clear, "Clear date");
        clear->signal_clicked().connect(lifetime_.guard([this, i, endRow] {
            if (endRow) state_.setEndDate(i, std::nullopt);
            else state_.setStartDate(i, std::nullopt);
            Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
        }));
        row->pack_start(*clear, Gtk::PACK_SHRINK);
    }
    return row;
}

void NPILocationSelectionView::openPicker(std::size_t i, bool endRow) {
    const platform::CivilDate today = npiToday(*params_.clock);
    const auto [first, last] = state_.dateBounds(i, endRow, today);
    const auto stored = endRow ? state_.endDate(i) : state_.startDate(i);
    platform::DatePickerOptions options;
    options.initialDate = stored.value_or(today);
    options.firstDate = first;
    options.lastDate = last;
    options.helpText = endRow ? "When did you leave?" : "When did you start?";
    auto picking = platform::showDatePicker(*this, options);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    picking.onResult([this, alive, i, endRow](const std::optional<platform::CivilDate>* day, std::exception_ptr) {
        if (alive.alive() && day && *day) pickDate(i, endRow, *day);
    });
}

void NPILocationSelectionView::pickDate(std::size_t i, bool endRow, std::optional<platform::CivilDate> day) {
    if (!day) return;  // dismissed: the stored date stays
    if (endRow) state_.setEndDate(i, day);
    else state_.setStartDate(i, day);
    rebuild();
}

Gtk::Widget* NPILocationSelectionView::summaryBox() {
    const NPIImportSummary s = state_.summary();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_name("npi-import-summary");
    box->get_style_context()->add_class("npi-card");
    box->pack_start(*npiIconLine("summarize", "This will:"), Gtk::PACK_SHRINK);
    if (s.created > 0) box->pack_start(*npiIconLine("add", s.lines()[0]), Gtk::PACK_SHRINK);
    if (s.updated > 0) box->pack_start(*npiIconLine("sync", s.lines().back()), Gtk::PACK_SHRINK);
    if (state_.selectedCount() > 0) {
        auto* chips = Gtk::make_managed<platform::ChipRow>();
        if (s.current > 0) chips->append(*npiSelectionChip("work", std::to_string(s.current) + " current"));
        if (s.previous > 0) chips->append(*npiSelectionChip("history", std::to_string(s.previous) + " previous"));
        box->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    if (!s.roles.empty()) {
        box->pack_start(*npiSelectionText("Role assignments:"), Gtk::PACK_SHRINK);
        for (const auto& [role, count] : s.roles)
            box->pack_start(*npiSelectionText("• " + std::to_string(count) + " as " + std::string(role.displayName())),
                            Gtk::PACK_SHRINK);
    }
    if (s.created > 0) box->pack_start(*npiIconLine("star", "First new practice will be set as primary"), Gtk::PACK_SHRINK);
    if (s.withDates >= 1)
        box->pack_start(*npiSelectionChip("calendar_today", std::to_string(s.withDates) + " with employment dates"),
                        Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* NPILocationSelectionView::actions() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (state_.step() == 0) {
        row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Cancel", .onPressed = params_.onCancel, .variant = MButtonVariant::tertiary,
                            .key = "npi-cancel"}),
                        Gtk::PACK_SHRINK);
        std::function<void()> next;
        if (state_.selectedCount() > 0)
            next = lifetime_.guard([this] {
                state_.next();
                Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
            });
        row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = state_.nextLabel(),
                                                                    .onPressed = next,
                                                                    .icon = std::string("arrow_forward"),
                                                                    .key = "npi-next"}),
                        Gtk::PACK_SHRINK);
    } else {
        row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Back",
                            .onPressed = lifetime_.guard([this] {
                                state_.back();
                                Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
                            }),
                            .variant = MButtonVariant::tertiary,
                            .icon = std::string("arrow_back"),
                            .key = "npi-back"}),
                        Gtk::PACK_SHRINK);
        std::function<void()> confirm;
        if (state_.canConfirm())
            confirm = lifetime_.guard([this] {
                if (params_.onImport) params_.onImport(state_.confirm());
            });
        row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = state_.importLabel(), .onPressed = confirm, .key = "npi-import"}),
                        Gtk::PACK_SHRINK);
    }
    return row;
}

platform::Future<std::optional<NPILocationSelectionResult>> NPILocationSelectionDialog::show(Gtk::Widget& context,
                                                                                           Params params) {
    return platform::showDialog<NPILocationSelectionResult>(
        context, [params = std::move(params)](std::shared_ptr<platform::DialogHandle<NPILocationSelectionResult>> handle) mutable {
            std::weak_ptr<platform::DialogHandle<NPILocationSelectionResult>> weak = handle;
            params.onImport = [weak](NPILocationSelectionResult result) {
                if (auto h = weak.lock()) h->close(std::move(result));
            };
            params.onCancel = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return Gtk::make_managed<NPILocationSelectionView>(std::move(params));
        });
}

}  // namespace quorvane
