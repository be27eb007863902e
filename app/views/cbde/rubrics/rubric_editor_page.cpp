#include "app/views/cbde/rubrics/rubric_editor_page.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackswitcher.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <charconv>

#include "app/api/cbde_api.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/rubrics/rubric_field_editors.h"
#include "app/widgets/cbde/cbde_critical_badge.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/reorderable_items.h"

namespace quorvane {

using platform::Future;

namespace {

const std::vector<CbdeFieldType> kTypeOrder{CbdeFieldType::likert5, CbdeFieldType::select, CbdeFieldType::multiselect,
                                            CbdeFieldType::boolean, CbdeFieldType::text,   CbdeFieldType::longtext,
                                            CbdeFieldType::number,  CbdeFieldType::date};

std::string trimmed(const std::string& text) { return platform::asciiTrim(text); }

Gtk::Label* textLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* plainButton(const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>(text);
    a11y::setName(*button, text);
    return button;
}

// The number the field's digits read as; none when empty or too large.
std::optional<int> digitsValue(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string publishFailureText(std::exception_ptr e) {
    if (const auto* refusal = platform::errorAs<CbdeApiException>(e)) {
        if (refusal->code == std::string("rubric_version_stale"))
            return "Someone published a newer version. Go back and reopen the rubric to edit the latest version.";
        if (refusal->code == std::string("rubric_slot_taken"))
            return "Your school already has a rubric of this type for that category.";
        return refusal->error;
    }
    return "Could not publish. Please try again.";
}

}  // namespace

std::string rubricFieldTypeLabel(CbdeFieldType type) {
    switch (type) {
        case CbdeFieldType::likert5: return "Rating scale (1-5)";
        case CbdeFieldType::select: return "Single choice";
        case CbdeFieldType::multiselect: return "Multiple choice";
        case CbdeFieldType::boolean: return "Yes / No";
        case CbdeFieldType::text: return "Short answer";
        case CbdeFieldType::longtext: return "Paragraph";
        case CbdeFieldType::number: return "Number";
        case CbdeFieldType::date: return "Date";
    }
    return "Short answer";
}

// One question's card; its inputs live as long as the question does.
struct RubricEditorPage::Card {
    int localId = 0;
    Gtk::Box* frame = nullptr;
    Gtk::Button* row = nullptr;
    Gtk::Label* title = nullptr;
    CbdeCriticalBadge* badge = nullptr;
    Gtk::Label* subtitle = nullptr;
    Gtk::Image* chevron = nullptr;
    std::optional<bool> open;
    std::string rowName;
    Gtk::Box* editor = nullptr;
    Gtk::Label* banner = nullptr;
    Gtk::Entry* label = nullptr;
    Gtk::ComboBoxText* type = nullptr;
    Gtk::Label* typeNote = nullptr;
    Gtk::Switch* required = nullptr;
    Gtk::Label* requiredNote = nullptr;
    RubricOptionsEditor* options = nullptr;
    RubricCriticalEditor* critical = nullptr;
    RubricScaleLabelsEditor* scale = nullptr;
    Gtk::Box* maxBox = nullptr;
    Gtk::Entry* maxChars = nullptr;
    Gtk::Entry* hint = nullptr;
    RubricEpaDropdown* epa = nullptr;
    Gtk::Entry* coda = nullptr;
    Gtk::Label* answerKey = nullptr;
    Gtk::Button* up = nullptr;
    Gtk::Button* down = nullptr;
    Gtk::Button* duplicate = nullptr;
    Gtk::Button* remove = nullptr;
};

Future<std::optional<CaseReviewTemplate>> RubricEditorPage::push(Gtk::Widget& context, CaseReviewTemplate rubric) {
    platform::Router* router = platform::routerOf(context);
    if (!router) co_return std::nullopt;
    auto page = std::make_shared<RubricEditorPage*>(nullptr);
    platform::PageRoute route;
    route.name = "rubric-editor";
    route.builder = [rubric, page](platform::RouteContext& ctx) -> Gtk::Widget* {
        auto* editor = Gtk::make_managed<RubricEditorPage>(ctx.container(), rubric);
        *page = editor;
        platform::Router* r = &ctx.router();
        editor->onClose = [r](std::optional<CaseReviewTemplate> result) {
            if (result)
                r->pop(std::any(*result));
            else
                r->pop();
        };
        editor->signal_unrealize().connect([page] { *page = nullptr; });
        return editor;
    };
    route.onExit = [page]() -> Future<bool> {
        if (!*page) return platform::makeReadyFuture(true);
        return (*page)->confirmLeave();
    };
    auto pushing = router->pushPage(std::move(route));
    std::any answer = co_await std::move(pushing);
    if (const auto* published = std::any_cast<CaseReviewTemplate>(&answer)) co_return *published;
    co_return std::nullopt;
}

RubricEditorPage::RubricEditorPage(platform::ProviderContainer& container, CaseReviewTemplate rubric)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      template_(std::move(rubric)),
      original_(RubricDraft::fromTemplate(template_)),
      draft_(original_),
      originalSchema_(original_.toSchema()) {
    set_name("rubric-editor-page");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("rubric-editor-bar");
    auto* title = textLabel("Edit rubric · v" + std::to_string(template_.version));
    title->get_style_context()->add_class("rubric-editor-title");
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    publishButton_ = Gtk::make_managed<Gtk::Button>();
    publishButton_->set_name("rubric-publish");
    a11y::setName(*publishButton_, "Publish");
    publishButton_->get_style_context()->add_class("suggested-action");
    auto* publishFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    publishIcon_ = Gtk::make_managed<Gtk::Image>();
    publishIcon_->set_from_icon_name("document-send-symbolic", Gtk::ICON_SIZE_BUTTON);
    a11y::exclude(*publishIcon_);
    publishFace->pack_start(*publishIcon_, Gtk::PACK_SHRINK);
    publishSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    publishSpinner_->set_size_request(16, 16);
    publishSpinner_->set_no_show_all(true);
    publishSpinner_->get_style_context()->add_class("rubric-publish-spinner");
    publishFace->pack_start(*publishSpinner_, Gtk::PACK_SHRINK);
    publishFace->pack_start(*Gtk::make_managed<Gtk::Label>("Publish"), Gtk::PACK_SHRINK);
    publishButton_->add(*publishFace);
    auto alive = lifetime_.token();
    publishButton_->signal_clicked().connect([this, alive] {
        if (alive) publish().ignore();
    });
    bar->pack_end(*publishButton_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_stack(*stack_);
    switcher->set_halign(Gtk::ALIGN_CENTER);
    tabs_ = switcher;
    pack_start(*switcher, Gtk::PACK_SHRINK);

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    body_->set_homogeneous(false);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);

    // The editor pane.
    auto* editorScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    editorScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    editorPane_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    editorPane_->set_border_width(16);
    editorScroll->add(*editorPane_);
    buildHeader(*editorPane_);
    banner_ = textLabel("", "rubric-issue-banner");
    a11y::setLiveRegion(*banner_);
    banner_->set_no_show_all(true);
    editorPane_->pack_start(*banner_, Gtk::PACK_SHRINK);
    questionsHeading_ = textLabel("");
    questionsHeading_->get_style_context()->add_class("heading");
    editorPane_->pack_start(*questionsHeading_, Gtk::PACK_SHRINK);
    platform::ReorderableItems::Options listOptions;
    listOptions.columns = 1;
    listOptions.squareCells = false;
    questionList_ = Gtk::make_managed<platform::ReorderableItems>(listOptions);
    questionList_->set_name("rubric-question-list");
    questionList_->setMoveHandler([this, alive](int from, int to) {
        if (alive) update(draft_.moveField(from, to));
    });
    editorPane_->pack_start(*questionList_, Gtk::PACK_SHRINK);

    auto* adds = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* add = plainButton("Add question");
    add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    add->set_always_show_image(true);
    add->get_style_context()->add_class("rubric-tonal-button");
    add->signal_clicked().connect([this, alive, add] {
        if (!alive) return;
        std::vector<platform::MenuItem> items;
        for (CbdeFieldType type : kTypeOrder) items.push_back({cbdeFieldTypeWire(type), rubricFieldTypeLabel(type)});
        [](RubricEditorPage* self, platform::WidgetLifetime::Token token, Gtk::Widget* anchor,
           std::vector<platform::MenuItem> menu) -> Future<void> {
            auto choosing = platform::showPopoverMenu(*anchor, std::move(menu));
            std::optional<std::string> chosen = co_await std::move(choosing);
            if (!chosen || !token) co_return;
            const auto type = cbdeFieldTypeFromWire(*chosen);
            if (!type) co_return;
            self->addQuestion(*type);
        }(this, alive, add, std::move(items))
            .ignore();
    });
    adds->pack_start(*add, Gtk::PACK_SHRINK);
    auto* scale = plainButton("Add entrustment scale");
    scale->set_image_from_icon_name("view-sort-ascending-symbolic", Gtk::ICON_SIZE_BUTTON);
    scale->set_always_show_image(true);
    scale->signal_clicked().connect([this, alive] {
        if (!alive) return;
        std::optional<std::string> label;
        if (draft_.epaDomain) label = framework().labelFor(*draft_.epaDomain);
        RubricDraft next = draft_.addEntrustmentField(draft_.epaDomain, label);
        expanded_ = next.fields.back().localId;
        update(std::move(next));
    });
    adds->pack_start(*scale, Gtk::PACK_SHRINK);
    editorPane_->pack_start(*adds, Gtk::PACK_SHRINK);

    // The preview pane.
    auto* previewScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    previewScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    previewPane_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    previewPane_->set_border_width(16);
    auto* previewHeading = textLabel("Preview");
    previewHeading->get_style_context()->add_class("heading");
    previewPane_->pack_start(*previewHeading, Gtk::PACK_SHRINK);
    previewPane_->pack_start(*textLabel("What faculty and students will see. Nothing you enter here is saved.", "dim-label"),
                             Gtk::PACK_SHRINK);
    previewBody_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    previewPane_->pack_start(*previewBody_, Gtk::PACK_EXPAND_WIDGET);
    previewScroll->add(*previewPane_);

    editorScroll->set_name("rubric-editor-pane");
    previewScroll->set_name("rubric-preview-pane");
    stack_->add(*editorScroll, "edit", "Edit");
    stack_->add(*previewScroll, "preview", "Preview");
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
    divider_ = divider;
    body_->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*divider, Gtk::PACK_SHRINK);

    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        // The window's width decides, not what is left of it beside other panes.
        int width = a.get_width();
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) width = std::max(width, top->get_allocated_width());
        applyWidth(width);
    });
    show_all();
    applyWidth(kSideBySideWidth);
    const std::string org = template_.organizationId.value_or("");
    frameworkWatch_ = platform::listen(container_, epaFrameworkProvider(org), [this, alive](const auto*, const auto&) {
        if (alive) syncCards();
    });
    categoriesWatch_ = platform::listen(container_, procedureCategoriesProvider, [this, alive](const auto*, const auto&) {
        if (alive) fillCategories();
    });
    fillCategories();
    syncCards();
    rebuildPreview();
}

RubricEditorPage::~RubricEditorPage() {
    previewTimer_.cancel();
    frameworkWatch_.close();
    categoriesWatch_.close();
}

void RubricEditorPage::buildHeader(Gtk::Box& pane) {
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* kind = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    kind->get_style_context()->add_class("rubric-editor-chip");
    auto* person = Gtk::make_managed<Gtk::Image>();
    person->set_from_icon_name("avatar-default-symbolic", Gtk::ICON_SIZE_MENU);
    a11y::exclude(*person);
    kind->pack_start(*person, Gtk::PACK_SHRINK);
    kind->pack_start(*textLabel(template_.kind == CbdeTemplateKind::faculty ? "Faculty grading" : "Student self-assessment"),
                     Gtk::PACK_SHRINK);
    chips->pack_start(*kind, Gtk::PACK_SHRINK);
    chips->pack_start(*textLabel("Current version " + std::to_string(template_.version), "rubric-editor-chip"),
                      Gtk::PACK_SHRINK);
    pane.pack_start(*chips, Gtk::PACK_SHRINK);

    pane.pack_start(*textLabel("Rubric name"), Gtk::PACK_SHRINK);
    nameEntry_ = Gtk::make_managed<Gtk::Entry>();
    nameEntry_->set_name("rubric-name");
    nameEntry_->set_max_length(255);
    nameEntry_->set_text(draft_.name);
    a11y::setName(*nameEntry_, "Rubric name");
    auto alive = lifetime_.token();
    nameEntry_->signal_changed().connect([this, alive] {
        if (!alive || syncing_) return;
        RubricDraft::Changes c;
        c.name = nameEntry_->get_text();
        update(draft_.copyWith(c));
    });
    pane.pack_start(*nameEntry_, Gtk::PACK_SHRINK);

    pane.pack_start(*textLabel("Procedure category"), Gtk::PACK_SHRINK);
    category_ = Gtk::make_managed<Gtk::ComboBoxText>(true);
    category_->set_name("rubric-category");
    a11y::nameDropDown(*category_, "Procedure category");
    if (auto* entry = category_->get_entry()) {
        // Shows the raw id of a category not among the entries; never typed into.
        entry->set_editable(false);
        entry->set_can_focus(false);
    }
    category_->signal_changed().connect([this, alive] {
        if (!alive || syncing_) return;
        const std::string id = category_->get_active_id();
        if (id.empty()) return;
        RubricDraft::Changes c;
        c.procedureCategoryId = id;
        update(draft_.copyWith(c));
    });
    pane.pack_start(*category_, Gtk::PACK_SHRINK);
    categoryNote_ = textLabel("", "dim-label");
    pane.pack_start(*categoryNote_, Gtk::PACK_SHRINK);

    headerEpa_ = Gtk::make_managed<RubricEpaDropdown>("rubric-epa-picker", [this, alive](const std::optional<std::string>& key) {
        if (!alive || syncing_) return;
        RubricDraft::Changes c;
        if (key)
            c.epaDomain = *key;
        else
            c.clearEpaDomain = true;
        update(draft_.copyWith(c));
    });
    pane.pack_start(*headerEpa_, Gtk::PACK_SHRINK);
    pane.pack_start(*textLabel("Faculty see a read-only copy and fill it in. Publishing never changes assessments that "
                               "were already graded.",
                               "dim-label"),
                    Gtk::PACK_SHRINK);
}

void RubricEditorPage::fillCategories() {
    const auto categories = platform::read(container_, procedureCategoriesProvider);
    const auto* list = categories.valueOrNull();
    std::vector<ProcedureCategoryModel> now = list ? *list : std::vector<ProcedureCategoryModel>{};
    if (now == categories_ && category_->get_model()->children().size() == now.size()) return;
    categories_ = std::move(now);
    const bool was = syncing_;
    syncing_ = true;
    category_->remove_all();
    for (const auto& c : categories_)
        category_->append(c.id, c.displayName + (c.codaDomain ? " (" + *c.codaDomain + ")" : ""));
    syncing_ = was;
    syncHeader();
}

void RubricEditorPage::syncHeader() {
    const bool was = syncing_;
    syncing_ = true;
    if (nameEntry_->get_text() != draft_.name) nameEntry_->set_text(draft_.name);
    std::string note = "Grading picks this rubric for cases in this category.";
    bool listed = false;
    for (const auto& c : categories_)
        if (c.id == draft_.procedureCategoryId) {
            listed = true;
            if (c.codaDomain) note = "CODA: " + *c.codaDomain;
        }
    if (listed) {
        if (category_->get_active_id() != draft_.procedureCategoryId) category_->set_active_id(draft_.procedureCategoryId);
    } else if (auto* entry = category_->get_entry()) {
        category_->set_active(-1);
        entry->set_text("");
        entry->set_placeholder_text(draft_.procedureCategoryId);
    }
    setChangedText(*categoryNote_, note);
    const EpaFramework fw = framework();
    std::optional<std::string> supporting;
    if (draft_.epaDomain)
        if (auto node = fw.nodeFor(*draft_.epaDomain)) supporting = node->codaLabel();
    if (!supporting)
        supporting = fw.isNested() ? "Map the whole rubric to one of your school's nested EPAs for competency reporting "
                                     "and the CODA export."
                                   : "Map the whole rubric to an Entrustable Professional Activity domain for competency "
                                     "reporting.";
    headerEpa_->set(fw, epaLabel(true), supporting, draft_.epaDomain);
    syncing_ = was;
}

std::optional<EpaFramework> RubricEditorPage::loadedFramework() const {
    const auto state = platform::read(container_, epaFrameworkProvider(template_.organizationId.value_or("")));
    if (const auto* fw = state.valueOrNull()) return *fw;
    return std::nullopt;
}

EpaFramework RubricEditorPage::framework() const { return loadedFramework().value_or(EpaFramework::defaults()); }

std::string RubricEditorPage::epaLabel(bool forRubric) const {
    const std::string base = framework().isNested() ? "Nested EPA" : "EPA domain";
    return forRubric ? base + " (optional)" : base;
}

std::set<std::string> RubricEditorPage::epaKeys() const {
    if (auto fw = loadedFramework()) return fw->allowedKeys();
    // While the school's framework loads, what the rubric already used stays valid.
    std::set<std::string> keys = EpaFramework::defaults().allowedKeys();
    if (original_.epaDomain) keys.insert(*original_.epaDomain);
    for (const auto& f : original_.fields)
        if (f.epaDomain) keys.insert(*f.epaDomain);
    return keys;
}

std::vector<RubricIssue> RubricEditorPage::issues() const { return draft_.validate(epaKeys()); }

bool RubricEditorPage::dirty() const {
    return draft_.name != original_.name || draft_.procedureCategoryId != original_.procedureCategoryId ||
           draft_.epaDomain != original_.epaDomain || !(draft_.toSchema() == originalSchema_);
}

void RubricEditorPage::update(RubricDraft draft) {
    draft_ = std::move(draft);
    if (expanded_) {
        bool present = false;
        for (const auto& f : draft_.fields) present = present || f.localId == *expanded_;
        if (!present) expanded_.reset();
    }
    syncCards();
    schedulePreview();
}

void RubricEditorPage::addQuestion(CbdeFieldType type) {
    RubricDraft next = draft_.addField(type);
    expanded_ = next.fields.back().localId;
    update(std::move(next));
}

void RubricEditorPage::toggle(int localId) {
    if (expanded_ == localId)
        expanded_.reset();
    else
        expanded_ = localId;
    syncCards();
}

void RubricEditorPage::changeField(int localId, const RubricFieldDraft::Changes& changes) {
    for (const auto& f : draft_.fields) {
        if (f.localId != localId) continue;
        update(draft_.replaceField(f.copyWith(changes)));
        return;
    }
}

bool RubricEditorPage::addOption(int localId, const std::string& text) {
    for (const auto& f : draft_.fields) {
        if (f.localId != localId) continue;
        if (std::find(f.options.begin(), f.options.end(), text) != f.options.end()) {
            WidgetSnackBarContext messenger(*this);
            SnackBarMessenger::showInfo(messenger, "\"" + text + "\" is already an option.", std::chrono::seconds(4));
            return false;
        }
        RubricFieldDraft::Changes ch;
        ch.options = f.options;
        ch.options->push_back(text);
        changeField(localId, ch);
        return true;
    }
    return false;
}

void RubricEditorPage::setCritical(int localId, bool on) {
    for (const auto& f : draft_.fields) {
        if (f.localId != localId) continue;
        RubricFieldDraft::Changes ch;
        ch.critical = on;
        if (on) {
            ch.required = true;
            if (f.effectiveFailValues().empty()) ch.criticalFailValues = rubricDefaultFailValues(f.options);
        }
        changeField(localId, ch);
        return;
    }
}

void RubricEditorPage::syncPublishButton() {
    publishButton_->set_sensitive(!publishing_ && dirty());
    publishIcon_->set_visible(!publishing_);
    publishSpinner_->set_visible(publishing_);
    if (publishing_)
        publishSpinner_->start();
    else
        publishSpinner_->stop();
}

RubricEditorPage::Card& RubricEditorPage::cardFor(const RubricFieldDraft& field) {
    auto found = cards_.find(field.localId);
    if (found != cards_.end()) return *found->second;
    auto card = std::make_unique<Card>();
    Card& c = *card;
    c.localId = field.localId;
    const int id = field.localId;
    const std::string prefix = "rubric_" + std::to_string(id) + "_";
    auto alive = lifetime_.token();
    c.frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    c.frame->set_name("rubric_field_" + std::to_string(id));
    c.frame->get_style_context()->add_class("rubric-field-card");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    // Hold and drag the card to move it; the buttons below move it by keyboard.
    auto* handle = Gtk::make_managed<Gtk::Image>();
    handle->set_from_icon_name("list-drag-handle-symbolic", Gtk::ICON_SIZE_BUTTON);
    handle->set_tooltip_text("Drag to reorder");
    handle->get_style_context()->add_class("rubric-drag-handle");
    a11y::exclude(*handle);
    head->pack_start(*handle, Gtk::PACK_SHRINK);
    c.row = Gtk::make_managed<Gtk::Button>();
    c.row->set_relief(Gtk::RELIEF_NONE);
    auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    c.title = textLabel("");
    c.title->set_lines(2);
    c.title->set_ellipsize(Pango::ELLIPSIZE_END);
    titleRow->pack_start(*c.title, Gtk::PACK_SHRINK);
    c.badge = Gtk::make_managed<CbdeCriticalBadge>();
    c.badge->set_no_show_all(true);
    titleRow->pack_start(*c.badge, Gtk::PACK_SHRINK);
    c.subtitle = textLabel("", "dim-label");
    texts->pack_start(*titleRow, Gtk::PACK_SHRINK);
    texts->pack_start(*c.subtitle, Gtk::PACK_SHRINK);
    rowBox->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    c.chevron = Gtk::make_managed<Gtk::Image>();
    a11y::exclude(*c.chevron);
    rowBox->pack_end(*c.chevron, Gtk::PACK_SHRINK);
    c.row->add(*rowBox);
    c.row->signal_clicked().connect([this, alive, id] {
        if (alive) toggle(id);
    });
    head->pack_start(*c.row, Gtk::PACK_EXPAND_WIDGET);
    c.frame->pack_start(*head, Gtk::PACK_SHRINK);

    c.editor = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    c.editor->set_no_show_all(true);
    c.banner = textLabel("", "rubric-issue-banner");
    a11y::setLiveRegion(*c.banner);
    c.banner->set_no_show_all(true);
    c.editor->pack_start(*c.banner, Gtk::PACK_SHRINK);
    // An edit from one of the question's inputs, applied to the question as it is now.
    auto edit = [this, alive, id](auto makeChanges) {
        if (!alive || syncing_) return;
        for (const auto& f : draft_.fields)
            if (f.localId == id) {
                RubricFieldDraft::Changes ch;
                if (!makeChanges(f, ch)) return;
                changeField(id, ch);
                return;
            }
    };
    if (field.unknownType()) {
        c.editor->pack_start(*textLabel("This question needs a newer version of Quorvane to be edited.", "dim-label"),
                             Gtk::PACK_SHRINK);
    } else {
        c.editor->pack_start(*textLabel("Question"), Gtk::PACK_SHRINK);
        c.label = Gtk::make_managed<Gtk::Entry>();
        c.label->set_name(prefix + "label");
        c.label->set_max_length(300);
        c.label->set_text(field.label);
        a11y::setName(*c.label, "Question");
        c.label->signal_changed().connect([edit, entry = c.label] {
            edit([entry](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                ch.label = entry->get_text();
                return true;
            });
        });
        c.editor->pack_start(*c.label, Gtk::PACK_SHRINK);

        c.editor->pack_start(*textLabel("Answer type"), Gtk::PACK_SHRINK);
        c.type = Gtk::make_managed<Gtk::ComboBoxText>();
        c.type->set_name(prefix + "type");
        a11y::nameDropDown(*c.type, "Answer type");
        for (CbdeFieldType t : kTypeOrder) c.type->append(cbdeFieldTypeWire(t), rubricFieldTypeLabel(t));
        c.type->append("entrustment", "Entrustment scale (1-5)");
        c.type->signal_changed().connect([edit, combo = c.type] {
            edit([combo](const RubricFieldDraft& f, RubricFieldDraft::Changes& ch) {
                const std::string value = combo->get_active_id();
                if (value == "entrustment") {
                    ch.type = CbdeFieldType::likert5;
                    ch.scaleKind = "entrustment";
                    bool filled = f.scaleLabels.size() == 5;
                    for (const auto& l : f.scaleLabels) filled = filled && !trimmed(l).empty();
                    if (!filled) ch.scaleLabels = rubricEntrustmentLevels();
                    return true;
                }
                const auto type = cbdeFieldTypeFromWire(value);
                if (!type) return false;
                ch.type = *type;
                ch.clearScaleKind = true;
                if ((*type == CbdeFieldType::select || *type == CbdeFieldType::multiselect) && f.options.empty())
                    ch.options = std::vector<std::string>{"Option 1"};
                return true;
            });
        });
        c.editor->pack_start(*c.type, Gtk::PACK_SHRINK);
        c.typeNote = textLabel("The sign-off question drives the case status and is locked.", "dim-label");
        c.typeNote->set_no_show_all(true);
        c.editor->pack_start(*c.typeNote, Gtk::PACK_SHRINK);

        auto* requiredRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        requiredRow->pack_start(*textLabel("Required"), Gtk::PACK_EXPAND_WIDGET);
        c.required = Gtk::make_managed<Gtk::Switch>();
        c.required->set_name(prefix + "required");
        a11y::setName(*c.required, "Required");
        c.required->property_active().signal_changed().connect([edit, sw = c.required] {
            edit([sw](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                ch.required = sw->get_active();
                return true;
            });
        });
        requiredRow->pack_end(*c.required, Gtk::PACK_SHRINK);
        c.editor->pack_start(*requiredRow, Gtk::PACK_SHRINK);
        c.requiredNote = textLabel("Critical items are always required.", "dim-label");
        c.requiredNote->set_no_show_all(true);
        c.editor->pack_start(*c.requiredNote, Gtk::PACK_SHRINK);

        RubricOptionsEditor::Actions optionActions;
        optionActions.remove = [edit](const std::string& option) {
            edit([option](const RubricFieldDraft& f, RubricFieldDraft::Changes& ch) {
                std::vector<std::string> kept;
                for (const auto& o : f.options)
                    if (o != option) kept.push_back(o);
                ch.options = std::move(kept);
                return true;
            });
        };
        optionActions.add = [this, alive, id](const std::string& text) { return alive && addOption(id, text); };
        c.options = Gtk::make_managed<RubricOptionsEditor>(prefix, std::move(optionActions));
        c.options->set_no_show_all(true);
        c.editor->pack_start(*c.options, Gtk::PACK_SHRINK);

        RubricCriticalEditor::Actions criticalActions;
        criticalActions.toggle = [this, alive, id](bool on) {
            if (alive && !syncing_) setCritical(id, on);
        };
        criticalActions.mark = [edit](const std::string& option, bool failing) {
            edit([option, failing](const RubricFieldDraft& f, RubricFieldDraft::Changes& ch) {
                std::vector<std::string> fails = f.effectiveFailValues();
                fails.erase(std::remove(fails.begin(), fails.end(), option), fails.end());
                if (failing) fails.push_back(option);
                ch.criticalFailValues = std::move(fails);
                return true;
            });
        };
        c.critical = Gtk::make_managed<RubricCriticalEditor>(prefix + "critical", std::move(criticalActions));
        c.critical->set_no_show_all(true);
        c.editor->pack_start(*c.critical, Gtk::PACK_SHRINK);

        c.scale = Gtk::make_managed<RubricScaleLabelsEditor>(prefix + "scale_", [edit](std::vector<std::string> labels) {
            edit([&labels](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                ch.scaleLabels = labels;
                return true;
            });
        });
        c.scale->set_no_show_all(true);
        c.editor->pack_start(*c.scale, Gtk::PACK_SHRINK);

        c.maxBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        c.maxBox->pack_start(*textLabel("Character limit (optional)"), Gtk::PACK_SHRINK);
        c.maxChars = Gtk::make_managed<Gtk::Entry>();
        c.maxChars->set_name(prefix + "max");
        c.maxChars->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
        c.maxChars->set_max_length(9);
        a11y::setName(*c.maxChars, "Character limit (optional)");
        if (field.maxChars) c.maxChars->set_text(std::to_string(*field.maxChars));
        // Digits only: anything else typed or pasted is dropped.
        c.maxChars->signal_insert_text().connect(
            [entry = c.maxChars](const Glib::ustring& text, int*) {
                for (char ch : text.raw())
                    if (ch < '0' || ch > '9') {
                        g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
                        return;
                    }
            },
            false);
        c.maxChars->signal_changed().connect([edit, entry = c.maxChars] {
            edit([entry](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                const std::string text = entry->get_text();
                if (text.empty()) {
                    ch.clearMaxChars = true;
                    return true;
                }
                const auto value = digitsValue(text);
                if (!value) return false;
                ch.maxChars = *value;
                return true;
            });
        });
        c.maxBox->pack_start(*c.maxChars, Gtk::PACK_SHRINK);
        c.maxBox->set_no_show_all(true);
        c.maxBox->show_all_children();
        c.editor->pack_start(*c.maxBox, Gtk::PACK_SHRINK);

        c.editor->pack_start(*textLabel("Help text (optional)"), Gtk::PACK_SHRINK);
        c.hint = Gtk::make_managed<Gtk::Entry>();
        c.hint->set_name(prefix + "hint");
        c.hint->set_max_length(1000);
        c.hint->set_text(field.hint);
        a11y::setName(*c.hint, "Help text (optional)");
        a11y::setDescription(*c.hint, "Shown under the question to guide the grader.");
        c.hint->signal_changed().connect([edit, entry = c.hint] {
            edit([entry](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                ch.hint = entry->get_text();
                return true;
            });
        });
        c.editor->pack_start(*c.hint, Gtk::PACK_SHRINK);
        c.editor->pack_start(*textLabel("Shown under the question to guide the grader.", "dim-label"), Gtk::PACK_SHRINK);

        c.epa = Gtk::make_managed<RubricEpaDropdown>(prefix + "epa", [edit](const std::optional<std::string>& key) {
            edit([&key](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                if (key)
                    ch.epaDomain = *key;
                else
                    ch.clearEpaDomain = true;
                return true;
            });
        });
        c.editor->pack_start(*c.epa, Gtk::PACK_SHRINK);

        c.editor->pack_start(*textLabel("CODA code (optional)"), Gtk::PACK_SHRINK);
        c.coda = Gtk::make_managed<Gtk::Entry>();
        c.coda->set_name(prefix + "coda");
        c.coda->set_max_length(64);
        c.coda->set_placeholder_text("e.g. 2-23 (a)");
        c.coda->set_text(field.codaCode);
        a11y::setName(*c.coda, "CODA code (optional)");
        c.coda->signal_changed().connect([edit, entry = c.coda] {
            edit([entry](const RubricFieldDraft&, RubricFieldDraft::Changes& ch) {
                ch.codaCode = entry->get_text();
                return true;
            });
        });
        c.editor->pack_start(*c.coda, Gtk::PACK_SHRINK);
    }
    c.answerKey = textLabel("", "dim-label");
    c.answerKey->get_style_context()->add_class("rubric-answer-key");
    c.answerKey->set_no_show_all(true);
    c.editor->pack_start(*c.answerKey, Gtk::PACK_SHRINK);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    actions->set_halign(Gtk::ALIGN_END);
    auto position = [this](int localId) {
        for (size_t i = 0; i < draft_.fields.size(); ++i)
            if (draft_.fields[i].localId == localId) return static_cast<int>(i);
        return -1;
    };
    c.up = plainButton("Move up");
    c.up->signal_clicked().connect([this, alive, id, position] {
        if (!alive) return;
        const int i = position(id);
        if (i > 0) update(draft_.moveField(i, i - 1));
    });
    c.down = plainButton("Move down");
    c.down->signal_clicked().connect([this, alive, id, position] {
        if (!alive) return;
        const int i = position(id);
        if (i >= 0 && i + 1 < static_cast<int>(draft_.fields.size())) update(draft_.moveField(i, i + 1));
    });
    c.duplicate = plainButton("Duplicate");
    c.duplicate->signal_clicked().connect([this, alive, id] {
        if (alive) update(draft_.duplicateField(id));
    });
    c.remove = plainButton("Delete question");
    c.remove->get_style_context()->add_class("destructive-action");
    c.remove->signal_clicked().connect([this, alive, id] {
        if (alive) update(draft_.removeField(id));
    });
    for (auto* b : {c.up, c.down, c.duplicate, c.remove}) actions->pack_start(*b, Gtk::PACK_SHRINK);
    c.editor->pack_start(*actions, Gtk::PACK_SHRINK);
    c.editor->show_all_children();
    c.frame->pack_start(*c.editor, Gtk::PACK_SHRINK);
    c.frame->show_all();
    return *cards_.emplace(id, std::move(card)).first->second;
}

void RubricEditorPage::syncCard(Card& c, const RubricFieldDraft& f, int index, int count,
                                const std::vector<RubricIssue>& shown, const EpaFramework& fw) {
    const std::string text = trimmed(f.label);
    setChangedText(*c.title, std::to_string(index + 1) + ". " + (text.empty() ? "Untitled question" : text));
    c.badge->set_visible(f.canBeCritical() && f.critical);
    std::vector<std::string> parts;
    parts.push_back(f.isEntrustment() ? "Entrustment scale" : rubricFieldTypeLabel(f.type));
    if (f.required) parts.push_back("Required");
    if (f.epaDomain) parts.push_back(fw.labelFor(*f.epaDomain));
    if (!trimmed(f.codaCode).empty()) parts.push_back("CODA " + trimmed(f.codaCode));
    if (f.isSignoff()) parts.push_back("Sign-off (locked)");
    std::string subtitle;
    for (const auto& p : parts) subtitle += (subtitle.empty() ? "" : " · ") + p;
    setChangedText(*c.subtitle, subtitle);
    const bool open = expanded_ == f.localId;
    if (c.open != open) {
        c.chevron->set_from_icon_name(open ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
        a11y::setExpanded(*c.row, open);
    }
    c.open = open;
    const std::string rowName = c.title->get_text() + (open ? ", collapse" : ", expand");
    if (rowName != c.rowName) {
        c.rowName = rowName;
        a11y::setName(*c.row, rowName);
    }
    c.editor->set_visible(open);
    std::string messages;
    for (const auto& issue : shown)
        if (issue.localId == f.localId) messages += (messages.empty() ? "" : "\n") + issue.message;
    setChangedText(*c.banner, messages);
    c.banner->set_visible(!messages.empty());
    auto style = c.frame->get_style_context();
    if (messages.empty())
        style->remove_class("rubric-field-card-error");
    else
        style->add_class("rubric-field-card-error");
    // A closed card's inputs are not seen; they catch up when it opens.
    if (open) {
        if (c.label && c.label->get_text() != f.label) c.label->set_text(f.label);
        if (c.type) {
            const std::string active = f.isEntrustment() ? "entrustment" : cbdeFieldTypeWire(f.type);
            if (c.type->get_active_id() != active) c.type->set_active_id(active);
            c.type->set_sensitive(!f.isSignoff());
            c.typeNote->set_visible(f.isSignoff());
        }
        if (c.required) {
            const bool critical = f.canBeCritical() && f.critical;
            if (c.required->get_active() != (f.required || critical)) c.required->set_active(f.required || critical);
            c.required->set_sensitive(!f.isSignoff() && !critical);
            c.requiredNote->set_visible(critical);
        }
        if (c.options) {
            const bool choice = f.type == CbdeFieldType::select || f.type == CbdeFieldType::multiselect;
            c.options->set_visible(choice);
            if (choice) c.options->set(f.options, f.isSignoff());
            c.critical->set_visible(f.canBeCritical());
            if (f.canBeCritical()) c.critical->set(f.critical, f.options, f.effectiveFailValues());
            const bool scale = f.type == CbdeFieldType::likert5;
            c.scale->set_visible(scale);
            if (scale) c.scale->set(f.isEntrustment(), f.scaleLabels);
            const bool paragraph = f.type == CbdeFieldType::longtext;
            c.maxBox->set_visible(paragraph);
            // The field keeps what is typed; it follows the draft only when they disagree.
            const std::string shownMax = c.maxChars->get_text();
            const std::string wantedMax = f.maxChars ? std::to_string(*f.maxChars) : "";
            if (shownMax != wantedMax) {
                if (digitsValue(shownMax) != f.maxChars) c.maxChars->set_text(wantedMax);
            }
            if (c.hint->get_text() != f.hint) c.hint->set_text(f.hint);
            if (c.coda->get_text() != f.codaCode) c.coda->set_text(f.codaCode);
            std::optional<std::string> codaLabel;
            if (f.epaDomain)
                if (auto node = fw.nodeFor(*f.epaDomain)) codaLabel = node->codaLabel();
            c.epa->set(fw, fw.isNested() ? "Nested EPA" : "EPA domain", codaLabel, f.epaDomain);
        }
    }
    const bool keyed = f.key && !f.key->empty();
    if (keyed) setChangedText(*c.answerKey, "Answer key: " + *f.key);
    c.answerKey->set_visible(keyed);
    c.up->set_sensitive(index > 0);
    c.down->set_sensitive(index + 1 < count);
    c.duplicate->set_visible(!f.isSignoff());
    c.remove->set_visible(!f.isSignoff());
}

void RubricEditorPage::syncCards() {
    syncing_ = true;
    const int count = static_cast<int>(draft_.fields.size());
    std::vector<std::string> keys;
    keys.reserve(draft_.fields.size());
    for (const auto& f : draft_.fields) keys.push_back("rubric_field_" + std::to_string(f.localId));
    // Re-placing every card queues a layout of all of them: only when the order changed.
    if (keys != questionList_->keys()) {
        questionList_->setItems(keys, [this](const std::string& key, int) -> Gtk::Widget* {
            const int localId = std::stoi(key.substr(std::string("rubric_field_").size()));
            for (const auto& f : draft_.fields)
                if (f.localId == localId) return cardFor(f).frame;
            return nullptr;
        });
        std::set<int> present;
        for (const auto& f : draft_.fields) present.insert(f.localId);
        for (auto it = cards_.begin(); it != cards_.end();)
            it = present.count(it->first) ? std::next(it) : cards_.erase(it);
    }
    const std::vector<RubricIssue> shown = showIssues_ ? issues() : std::vector<RubricIssue>{};
    const EpaFramework fw = framework();
    for (int i = 0; i < count; ++i) {
        const auto& f = draft_.fields[static_cast<std::size_t>(i)];
        syncCard(cardFor(f), f, i, count, shown, fw);
    }
    setChangedText(*questionsHeading_, "Questions (" + std::to_string(count) + ")");
    std::string messages;
    for (const auto& issue : shown)
        if (!issue.localId) messages += (messages.empty() ? "" : "\n") + issue.message;
    setChangedText(*banner_, messages);
    banner_->set_visible(!messages.empty());
    syncHeader();
    syncPublishButton();
    syncing_ = false;
}

void RubricEditorPage::schedulePreview() {
    auto alive = lifetime_.token();
    auto run = [this, alive] {
        if (!alive) return;
        previewQueued_ = false;
        rebuildPreview();
    };
    // Each edit pushes the rebuild back: a typist sees the preview follow once they pause.
    if (platform::EventLoop* loop = platform::EventLoop::currentOrNull()) {
        previewTimer_.cancel();
        previewQueued_ = true;
        previewTimer_ = loop->postDelayed(kPreviewPause, [run] { Glib::signal_idle().connect_once(run); });
        return;
    }
    if (previewQueued_) return;
    previewQueued_ = true;
    Glib::signal_idle().connect_once(run);
}

void RubricEditorPage::rebuildPreview() {
    ++previewBuilds_;
    for (Gtk::Widget* child : previewBody_->get_children()) previewBody_->remove(*child);
    if (draft_.fields.empty()) {
        auto* empty = textLabel("Add a question to see it here.");
        empty->set_xalign(0.5);
        previewBody_->pack_start(*empty, Gtk::PACK_SHRINK);
        empty->show();
        return;
    }
    DynamicAssessmentForm::Params p;
    p.schema = draft_.toSchema().toJson();
    p.key = p.schema.dump();
    p.submitLabel = "Submit (preview)";
    p.onChanged = [](const nlohmann::ordered_json&) {};
    p.epaLabelFor = [fw = framework()](const std::string& key) { return fw.labelFor(key); };
    auto alive = lifetime_.token();
    p.onSubmit = [this, alive](nlohmann::ordered_json) -> Future<void> {
        if (alive) {
            WidgetSnackBarContext messenger(*this);
            SnackBarMessenger::showInfo(messenger, "Preview only. Nothing was submitted.", std::chrono::seconds(4));
        }
        return platform::makeReadyFuture();
    };
    auto* form = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
    previewBody_->pack_start(*form, Gtk::PACK_EXPAND_WIDGET);
    form->show_all();
}

void RubricEditorPage::applyWidth(int width) {
    const bool wide = width >= kSideBySideWidth;
    if (wide == sideBySide_ && stack_->get_parent() == body_ && width != kSideBySideWidth) return;
    sideBySide_ = wide;
    Gtk::Widget* editor = stack_->get_child_by_name("edit");
    Gtk::Widget* preview = stack_->get_child_by_name("preview");
    if (wide) {
        // Both panes visible: the stack shows the editor, the preview stands beside it.
        if (preview && preview->get_parent() == stack_) {
            stack_->remove(*preview);
            body_->pack_start(*preview, Gtk::PACK_EXPAND_WIDGET);
        }
        stack_->set_size_request(width * 3 / 5, -1);
        tabs_->hide();
        divider_->show();
    } else {
        auto* side = body_->get_children().size() > 2 ? body_->get_children().back() : nullptr;
        if (side && side != divider_ && side != stack_) {
            body_->remove(*side);
            stack_->add(*side, "preview", "Preview");
        }
        stack_->set_size_request(-1, -1);
        tabs_->show();
        divider_->hide();
    }
    (void)editor;
}

Future<void> RubricEditorPage::publish() {
    if (publishing_) co_return;
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    const auto found = issues();
    if (!found.empty()) {
        showIssues_ = true;
        if (found.front().localId) expanded_ = found.front().localId;
        syncCards();
        SnackBarMessenger::showError(messenger, "Fix " + std::to_string(found.size()) + " issue(s) to publish.");
        co_return;
    }
    const int next = template_.version + 1;
    platform::ConfirmationOptions ask;
    ask.title = "Publish version " + std::to_string(next) + "?";
    ask.message = "New assessments will use version " + std::to_string(next) +
                  ". Assessments already graded keep version " + std::to_string(template_.version) +
                  ", so their scores and answers do not change.";
    ask.confirmLabel = "Publish";
    ask.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, ask);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    publishing_ = true;
    syncCards();
    std::shared_ptr<CbdeApi> api = platform::read(container_, cbdeApiProvider);
    std::optional<std::string> name;
    if (trimmed(draft_.name) != template_.name) name = trimmed(draft_.name);
    std::optional<std::string> category;
    if (draft_.procedureCategoryId != template_.procedureCategoryId) category = draft_.procedureCategoryId;
    std::optional<CaseReviewTemplate> published;
    std::exception_ptr failure;
    try {
        auto sending = api->publishTemplateVersion(template_.id, draft_.toSchema(), draft_.epaDomain, name, category);
        published = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) {
        publishing_ = false;
        syncCards();
        if (platform::errorAs<CbdeApiException>(failure))
            SnackBarMessenger::showError(messenger, publishFailureText(failure));
        else
            SnackBarMessenger::showError(messenger, publishFailureText(failure), std::chrono::seconds(4));
        co_return;
    }
    SnackBarMessenger::showSuccess(messenger, "Published version " + std::to_string(published->version) + ".");
    close(*published);
}

void RubricEditorPage::close(std::optional<CaseReviewTemplate> result) {
    closing_ = true;
    if (onClose) onClose(std::move(result));
}

Future<bool> RubricEditorPage::confirmLeave() {
    if (closing_ || !dirty()) co_return true;
    // Leaving mid-publish waits for it, so the page closes with the new version.
    if (publishing_) co_return false;
    auto alive = lifetime_.token();
    platform::ConfirmationOptions ask;
    ask.title = "Discard changes?";
    ask.message = "Your edits have not been published and will be lost.";
    ask.confirmLabel = "Discard";
    ask.cancelLabel = "Keep editing";
    ask.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, ask);
    const bool yes = co_await std::move(asking);
    co_return yes && alive;
}

}  // namespace quorvane
