#include "app/views/cbde/rubrics/school_rubrics_tab.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/cbde_api.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/views/cbde/rubrics/rubric_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/pull_to_refresh.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

Gtk::Label* rubricsLabel(const std::string& text, const char* cls = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cls) l->get_style_context()->add_class(cls);
    return l;
}

// An icon, a centred text below it and, with a retry, "Retry".
Gtk::Widget* rubricsMessage(const std::string& icon, const std::string& text, std::function<void()> retry) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("school-rubrics-message");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_border_width(24);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 40);
    a11y::markIconGlyph(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_max_width_chars(56);
    label->set_name("school-rubrics-message-text");
    box->pack_start(*label, Gtk::PACK_SHRINK);
    if (retry) {
        auto* button = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Retry", .onPressed = retry, .variant = MButtonVariant::secondary, .key = "school-rubrics-retry"});
        button->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*button, Gtk::PACK_SHRINK);
    }
    return box;
}

Gtk::Widget* rubricsSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("school-rubrics-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading");
    return spinner;
}

Gtk::Box* rubricsCard(const std::string& icon, const std::string& title, const std::optional<std::string>& subtitle) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->get_style_context()->add_class("school-rubric-tile");
    if (!icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
        a11y::markIconGlyph(*glyph);
        card->pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->pack_start(*rubricsLabel(title, "school-rubric-title"), Gtk::PACK_SHRINK);
    if (subtitle) column->pack_start(*rubricsLabel(*subtitle, "dim-label"), Gtk::PACK_SHRINK);
    card->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    return card;
}

std::set<std::string> takenSlotsOf(const std::vector<CaseReviewTemplate>& school) {
    std::set<std::string> out;
    for (const auto& t : school) out.insert(rubricSlotKey(t.procedureCategoryId, t.kind));
    return out;
}

// The exception's own sentence for a refusal; the rest is not handled here.
std::optional<std::string> refusalText(std::exception_ptr e) {
    if (const auto* refusal = platform::errorAs<CbdeApiException>(e)) return refusal->error;
    return std::nullopt;
}

}  // namespace

std::string rubricSlotKey(const std::string& procedureCategoryId, CbdeTemplateKind kind) {
    return procedureCategoryId + "/" + cbdeTemplateKindWire(kind);
}

std::string rubricTileSubtitle(const CaseReviewTemplate& rubric, const std::vector<ProcedureCategoryModel>& categories,
                               const EpaFramework& framework) {
    std::vector<std::string> parts;
    const ProcedureCategoryModel* category = nullptr;
    for (const auto& c : categories)
        if (c.id == rubric.procedureCategoryId) category = &c;
    parts.push_back(category ? category->displayName : rubric.procedureCategoryId);
    if (category && category->codaDomain && !category->codaDomain->empty()) parts.push_back(*category->codaDomain);
    if (rubric.epaDomain) parts.push_back("EPA: " + framework.labelFor(*rubric.epaDomain));
    parts.push_back(rubric.kind == CbdeTemplateKind::self ? "Student self" : "Faculty");
    parts.push_back("v" + std::to_string(rubric.version));
    parts.push_back(std::to_string(rubric.schemaJson.fields.size()) + " questions");
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

Future<std::optional<RubricCloneChoice>> showRubricCloneDialog(Gtk::Widget& context, CaseReviewTemplate source,
                                                               std::vector<ProcedureCategoryModel> categories,
                                                               std::set<std::string> takenSlots) {
    auto build = [source, categories, takenSlots](std::shared_ptr<platform::DialogHandle<RubricCloneChoice>> handle)
        -> Gtk::Widget* {
        struct State {
            Gtk::Entry* name = nullptr;
            Gtk::Label* slotError = nullptr;
            MButton* create = nullptr;
            std::string categoryId;
        };
        auto state = std::make_shared<State>();
        state->categoryId = source.procedureCategoryId;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        box->set_name("rubric-clone-dialog");
        box->set_border_width(8);
        box->set_size_request(420, -1);
        auto* title = rubricsLabel("Customize for your school", "title");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        box->pack_start(*rubricsLabel("Rubric name"), Gtk::PACK_SHRINK);
        state->name = Gtk::make_managed<Gtk::Entry>();
        state->name->set_name("rubric-clone-name");
        state->name->set_text(source.name);
        a11y::setName(*state->name, "Rubric name");
        box->pack_start(*state->name, Gtk::PACK_SHRINK);
        const bool known = std::any_of(categories.begin(), categories.end(),
                                       [&](const ProcedureCategoryModel& c) { return c.id == source.procedureCategoryId; });
        if (!categories.empty()) {
            if (!known) state->categoryId.clear();
            box->pack_start(*rubricsLabel("Procedure category"), Gtk::PACK_SHRINK);
            auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
            combo->set_name("rubric-clone-category");
            for (const auto& c : categories) combo->append(c.id, c.displayName);
            if (known) combo->set_active_id(source.procedureCategoryId);
            a11y::nameDropDown(*combo, "Procedure category");
            box->pack_start(*combo, Gtk::PACK_SHRINK);
            state->slotError = rubricsLabel("Your school already has this rubric type here.", "error");
            state->slotError->set_name("rubric-clone-slot-error");
            state->slotError->set_no_show_all(true);
            box->pack_start(*state->slotError, Gtk::PACK_SHRINK);
            combo->signal_changed().connect([state, combo] {
                const std::string id = combo->get_active_id();
                if (!id.empty()) state->categoryId = id;
            });
        }
        box->pack_start(*rubricsLabel("You get an editable copy. The default stays unchanged.", "dim-label"),
                        Gtk::PACK_SHRINK);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        std::weak_ptr<platform::DialogHandle<RubricCloneChoice>> weak = handle;
        actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                        .onPressed =
                                                                            [weak] {
                                                                                if (auto h = weak.lock()) h->dismiss();
                                                                            },
                                                                        .variant = MButtonVariant::tertiary,
                                                                        .key = "rubric-clone-cancel"}),
                            Gtk::PACK_SHRINK);
        auto* createSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        actions->pack_start(*createSlot, Gtk::PACK_SHRINK);
        box->pack_start(*actions, Gtk::PACK_SHRINK);
        const CbdeTemplateKind kind = source.kind;
        // The button is made anew when whether it may be pressed changes.
        auto update = std::make_shared<std::function<void()>>();
        *update = [state, weak, createSlot, kind, takenSlots] {
            const std::string name = platform::asciiTrim(state->name->get_text().raw());
            const bool taken = takenSlots.count(rubricSlotKey(state->categoryId, kind)) > 0;
            if (state->slotError) state->slotError->set_visible(taken);
            const bool ok = !name.empty() && !taken;
            if (state->create && state->create->enabled() == ok) return;
            if (state->create) platform::discardChild(*createSlot, *state->create);
            std::function<void()> press;
            if (ok)
                press = [state, weak, name, id = state->categoryId] {
                    if (auto h = weak.lock()) h->close(RubricCloneChoice{name, id});
                };
            state->create = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Create and edit", .onPressed = press, .variant = MButtonVariant::primary, .key = "rubric-clone-create"});
            createSlot->pack_start(*state->create, Gtk::PACK_SHRINK);
            state->create->show_all();
        };
        state->name->signal_changed().connect([update] { (*update)(); });
        for (Gtk::Widget* w : box->get_children())
            if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(w)) combo->signal_changed().connect([update] { (*update)(); });
        box->show_all();
        (*update)();
        // The state lives as long as the dialog's widgets.
        box->set_data("rubric-clone-state", new std::shared_ptr<State>(state),
                      [](void* p) { delete static_cast<std::shared_ptr<State>*>(p); });
        box->set_data("rubric-clone-update", new std::shared_ptr<std::function<void()>>(update),
                      [](void* p) { delete static_cast<std::shared_ptr<std::function<void()>>*>(p); });
        state->name->grab_focus();
        return box;
    };
    return platform::showDialog<RubricCloneChoice>(context, build);
}

SchoolRubricsTab::OpenEditor& SchoolRubricsTab::editorSlot() {
    static OpenEditor slot;
    return slot;
}

SchoolRubricsTab::SchoolRubricsTab(platform::ProviderContainer& container, std::string schoolSpaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), spaceId_(std::move(schoolSpaceId)) {
    set_name("school-rubrics-tab");
    set_vexpand(true);
    watchAccess();
    render();
}

SchoolRubricsTab::~SchoolRubricsTab() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

void SchoolRubricsTab::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void SchoolRubricsTab::watchAccess() {
    watches_.push_back(platform::listen(container_, rubricAccessProvider(spaceId_),
                                        [this](const auto*, const auto&) { scheduleRender(); }));
}

void SchoolRubricsTab::refresh() {
    if (organizationId_) invalidateRubricLibrary(container_, *organizationId_);
}

void SchoolRubricsTab::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    schoolTiles_.clear();
    defaultTiles_.clear();
    const auto access = platform::read(container_, rubricAccessProvider(spaceId_));
    if (access.hasError()) {
        shown_ = "access-error";
        pack_start(*rubricsMessage("error_outline", "Could not check rubric access.",
                                   [this] { container_.invalidate(rubricAccessProvider(spaceId_).def()); }),
                   Gtk::PACK_EXPAND_WIDGET);
    } else if (!access.valueOrNull()) {
        shown_ = "loading";
        pack_start(*rubricsSpinner(), Gtk::PACK_EXPAND_WIDGET);
    } else if (!access.valueOrNull()->canEdit || !access.valueOrNull()->organizationId) {
        shown_ = "locked";
        pack_start(*rubricsMessage("lock", "Only this school's admins can edit grading rubrics. Faculty fill in the "
                                           "published rubric when grading.",
                                   nullptr),
                   Gtk::PACK_EXPAND_WIDGET);
    } else {
        renderLists(*access.valueOrNull()->organizationId);
    }
    show_all();
}

void SchoolRubricsTab::renderLists(const std::string& organizationId) {
    organizationId_ = organizationId;
    if (watchedOrganization_ != organizationId) {
        watchedOrganization_ = organizationId;
        auto again = [this](const auto*, const auto&) { scheduleRender(); };
        watches_.push_back(platform::listen(container_, schoolRubricsProvider(organizationId), again));
        watches_.push_back(platform::listen(container_, defaultRubricsProvider, again));
        watches_.push_back(platform::listen(container_, procedureCategoriesProvider, again));
        watches_.push_back(platform::listen(container_, epaFrameworkProvider(organizationId), again));
        watches_.push_back(platform::listen(container_, epaFrameworkProvider(""), again));
    }
    const auto school = platform::read(container_, schoolRubricsProvider(organizationId));
    const auto defaults = platform::read(container_, defaultRubricsProvider);
    if (school.hasError() || defaults.hasError()) {
        shown_ = "lists-error";
        pack_start(*rubricsMessage("error_outline", "Could not load rubrics.", [this] { refresh(); }), Gtk::PACK_EXPAND_WIDGET);
        return;
    }
    if (!school.valueOrNull() || !defaults.valueOrNull()) {
        shown_ = "lists-loading";
        pack_start(*rubricsSpinner(), Gtk::PACK_EXPAND_WIDGET);
        return;
    }
    shown_ = "lists";
    const auto categoriesValue = platform::read(container_, procedureCategoriesProvider);
    const std::vector<ProcedureCategoryModel> categories =
        categoriesValue.valueOrNull() ? *categoriesValue.valueOrNull() : std::vector<ProcedureCategoryModel>{};
    auto frameworkOf = [&](const std::string& org) {
        const auto v = platform::read(container_, epaFrameworkProvider(org));
        return v.valueOrNull() ? *v.valueOrNull() : EpaFramework::defaults();
    };
    const std::vector<CaseReviewTemplate> own = *school.valueOrNull();
    const std::vector<CaseReviewTemplate> shipped = *defaults.valueOrNull();
    const std::set<std::string> taken = takenSlotsOf(own);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_border_width(16);
    column->pack_start(*rubricsLabel("Your school's rubrics", "school-rubrics-heading"), Gtk::PACK_SHRINK);
    column->pack_start(*rubricsLabel("Grading uses your school rubric for a category when one exists, and the Quorvane "
                                     "default otherwise. Editing publishes a new version; graded assessments keep the "
                                     "version they used.",
                                     "dim-label"),
                       Gtk::PACK_SHRINK);
    if (own.empty())
        column->pack_start(*rubricsCard("info", "No school rubrics yet", std::string("Customize a default below to create one.")),
                           Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    const bool editable = static_cast<bool>(editorSlot());
    for (const CaseReviewTemplate& t : own) {
        auto* more = Gtk::make_managed<Gtk::Button>();
        more->set_relief(Gtk::RELIEF_NONE);
        more->add(*Gtk::make_managed<MIcon>("more_vert", 20));
        more->set_tooltip_text("More");
        a11y::setName(*more, "More: " + t.name);
        more->set_valign(Gtk::ALIGN_CENTER);
        more->signal_clicked().connect([this, more, t, alive, editable] {
            std::vector<platform::MenuItem> items;
            if (editable) items.push_back({"edit", "Edit"});
            items.push_back({"retire", "Retire (use the default)"});
            for (auto& item : items) item.name = "school-rubric-action-" + item.id;
            auto picked = platform::showPopoverMenu(*more, items);
            picked.then([this, t, alive](const std::optional<std::string>& id) {
                if (!alive || !id) return;
                if (*id == "edit") edit(t).ignore();
                else if (*id == "retire") retire(t).ignore();
            }).ignore();
        });
        auto* card = tile(t, categories, frameworkOf(t.organizationId.value_or("")), more, editable);
        schoolTiles_.push_back(card);
        column->pack_start(*card, Gtk::PACK_SHRINK);
    }
    auto* defaultsHeading = rubricsLabel("Quorvane defaults", "school-rubrics-heading");
    defaultsHeading->set_margin_top(24);
    column->pack_start(*defaultsHeading, Gtk::PACK_SHRINK);
    if (shipped.empty()) column->pack_start(*rubricsCard("", "No default rubrics.", std::nullopt), Gtk::PACK_SHRINK);
    for (const CaseReviewTemplate& t : shipped) {
        Gtk::Widget* trailing = nullptr;
        if (taken.count(rubricSlotKey(t.procedureCategoryId, t.kind))) {
            auto* chip = Gtk::make_managed<Gtk::Label>("✓ Customized");
            chip->get_style_context()->add_class("school-rubric-customized");
            chip->set_tooltip_text("Your school already has its own version");
            chip->set_valign(Gtk::ALIGN_CENTER);
            trailing = chip;
        } else {
            auto* button = Gtk::make_managed<MButton>(MButton::Params{.label = "Customize",
                                                                      .onPressed =
                                                                          [this, t, alive] {
                                                                              if (alive) customize(t).ignore();
                                                                          },
                                                                      .variant = MButtonVariant::secondary,
                                                                      .key = "school-rubric-customize"});
            a11y::setName(*button, "Customize " + t.name);
            button->set_valign(Gtk::ALIGN_CENTER);
            trailing = button;
        }
        auto* card = tile(t, categories, frameworkOf(t.organizationId.value_or("")), trailing, false);
        defaultTiles_.push_back(card);
        column->pack_start(*card, Gtk::PACK_SHRINK);
    }
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    scrolled->add(*column);
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive]() -> Future<void> {
        if (alive) refresh();
        return platform::makeReadyFuture();
    });
    pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::Widget* SchoolRubricsTab::tile(const CaseReviewTemplate& rubric, const std::vector<ProcedureCategoryModel>& categories,
                                    const EpaFramework& framework, Gtk::Widget* trailing, bool tappable) {
    const std::string subtitle = rubricTileSubtitle(rubric, categories, framework);
    auto* card = rubricsCard(rubric.kind == CbdeTemplateKind::self ? "assignment_ind" : "checklist", rubric.name, subtitle);
    card->set_name("school-rubric-tile");
    Gtk::Widget* out = card;
    if (tappable) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("school-rubric-open");
        button->add(*card);
        a11y::setName(*button, rubric.name + ", " + subtitle);
        auto alive = lifetime_.token();
        button->signal_clicked().connect([this, rubric, alive] {
            if (alive) edit(rubric).ignore();
        });
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("school-rubric-tile");
        row->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        if (trailing) row->pack_start(*trailing, Gtk::PACK_SHRINK);
        return row;
    }
    a11y::setName(*card, rubric.name + ", " + subtitle);
    if (trailing) card->pack_start(*trailing, Gtk::PACK_SHRINK);
    return out;
}

Future<void> SchoolRubricsTab::edit(CaseReviewTemplate rubric) {
    if (!editorSlot()) co_return;
    auto alive = lifetime_.token();
    auto opening = editorSlot()(*this, std::move(rubric));
    std::optional<CaseReviewTemplate> published = co_await std::move(opening);
    // Closed without publishing: nothing changed.
    if (published && alive) refresh();
}

Future<void> SchoolRubricsTab::customize(CaseReviewTemplate source) {
    if (!organizationId_) co_return;
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    const std::string org = *organizationId_;
    const auto categoriesValue = platform::read(container_, procedureCategoriesProvider);
    std::vector<ProcedureCategoryModel> categories =
        categoriesValue.valueOrNull() ? *categoriesValue.valueOrNull() : std::vector<ProcedureCategoryModel>{};
    const auto school = platform::read(container_, schoolRubricsProvider(org));
    const std::set<std::string> taken = school.valueOrNull() ? takenSlotsOf(*school.valueOrNull()) : std::set<std::string>{};
    auto asking = showRubricCloneDialog(*this, source, std::move(categories), taken);
    std::optional<RubricCloneChoice> choice = co_await std::move(asking);
    if (!choice || !alive) co_return;
    std::shared_ptr<CbdeApi> api = platform::read(container_, cbdeApiProvider);
    std::optional<CaseReviewTemplate> copy;
    std::exception_ptr failure;
    try {
        auto cloning = api->cloneTemplate(source.id, choice->name, org, choice->procedureCategoryId);
        copy = co_await std::move(cloning);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto text = refusalText(failure);
        if (!text) std::rethrow_exception(failure);
        SnackBarMessenger::showError(messenger, *text);
        co_return;
    }
    if (!alive) co_return;
    refresh();
    auto editing = edit(*copy);
    co_await std::move(editing);
}

Future<void> SchoolRubricsTab::retire(CaseReviewTemplate rubric) {
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    auto asking = platform::showConfirmationDialog(
        *this, platform::ConfirmationOptions{.title = "Retire \"" + rubric.name + "\"?",
                                             .message = "New grading will use the Quorvane default for this category. "
                                                        "Assessments already graded with this rubric are kept as they are.",
                                             .confirmLabel = "Retire",
                                             .cancelLabel = "Cancel"});
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    std::shared_ptr<CbdeApi> api = platform::read(container_, cbdeApiProvider);
    std::exception_ptr failure;
    try {
        auto archiving = api->archiveTemplate(rubric.id);
        co_await std::move(archiving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto text = refusalText(failure);
        if (!text) std::rethrow_exception(failure);
        SnackBarMessenger::showError(messenger, *text);
        co_return;
    }
    if (alive) refresh();
    SnackBarMessenger::showSuccess(messenger, "Rubric retired.", std::chrono::seconds(4));
}

}  // namespace quorvane
