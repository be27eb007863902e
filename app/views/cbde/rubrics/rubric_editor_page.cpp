#include "app/views/cbde/rubrics/rubric_editor_page.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackswitcher.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

#include "app/api/cbde_api.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/views/cbde/providers/cbde_providers.h"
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
    Gtk::Label* subtitle = nullptr;
    Gtk::Label* chevron = nullptr;
    Gtk::Box* editor = nullptr;
    Gtk::Label* banner = nullptr;
    Gtk::Entry* label = nullptr;
    Gtk::ComboBoxText* type = nullptr;
    Gtk::Label* typeNote = nullptr;
    Gtk::Switch* required = nullptr;
    Gtk::Label* requiredNote = nullptr;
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
      draft_(original_) {
    set_name("rubric-editor-page");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("rubric-editor-bar");
    auto* title = textLabel("Edit rubric · v" + std::to_string(template_.version));
    title->get_style_context()->add_class("rubric-editor-title");
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    publishButton_ = plainButton("Publish");
    publishButton_->get_style_context()->add_class("suggested-action");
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
    cardsBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    editorPane_->pack_start(*cardsBox_, Gtk::PACK_SHRINK);

    auto* adds = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* add = plainButton("Add question");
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
    scale->signal_clicked().connect([this, alive] {
        if (!alive) return;
        std::optional<std::string> label;
        if (draft_.epaDomain) label = EpaFramework::defaults().labelFor(*draft_.epaDomain);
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

    signal_size_allocate().connect([this](Gtk::Allocation& a) { applyWidth(a.get_width()); });
    show_all();
    applyWidth(kSideBySideWidth);
    syncCards();
    rebuildPreview();
}

RubricEditorPage::~RubricEditorPage() = default;

void RubricEditorPage::buildHeader(Gtk::Box& pane) {
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips->pack_start(*textLabel(template_.kind == CbdeTemplateKind::faculty ? "Faculty grading" : "Student self-assessment",
                                 "rubric-editor-chip"),
                      Gtk::PACK_SHRINK);
    chips->pack_start(*textLabel("Current version " + std::to_string(template_.version), "rubric-editor-chip"),
                      Gtk::PACK_SHRINK);
    pane.pack_start(*chips, Gtk::PACK_SHRINK);

    pane.pack_start(*textLabel("Rubric name"), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Entry>();
    name->set_name("rubric-name");
    name->set_max_length(255);
    name->set_text(draft_.name);
    a11y::setName(*name, "Rubric name");
    auto alive = lifetime_.token();
    name->signal_changed().connect([this, alive, name] {
        if (!alive || syncing_) return;
        RubricDraft::Changes c;
        c.name = name->get_text();
        update(draft_.copyWith(c));
    });
    pane.pack_start(*name, Gtk::PACK_SHRINK);

    pane.pack_start(*textLabel("Procedure category"), Gtk::PACK_SHRINK);
    auto* category = Gtk::make_managed<Gtk::ComboBoxText>();
    a11y::setName(*category, "Procedure category");
    const auto categories = platform::read(container_, procedureCategoriesProvider);
    std::string codaNote = "Grading picks this rubric for cases in this category.";
    if (const auto* list = categories.valueOrNull()) {
        for (const auto& c : *list) {
            category->append(c.id, c.displayName + (c.codaDomain ? " (" + *c.codaDomain + ")" : ""));
            if (c.id == draft_.procedureCategoryId && c.codaDomain) codaNote = "CODA: " + *c.codaDomain;
        }
    }
    if (!category->set_active_id(draft_.procedureCategoryId)) category->set_tooltip_text(draft_.procedureCategoryId);
    category->signal_changed().connect([this, alive, category] {
        if (!alive || syncing_) return;
        const std::string id = category->get_active_id();
        if (id.empty()) return;
        RubricDraft::Changes c;
        c.procedureCategoryId = id;
        update(draft_.copyWith(c));
    });
    pane.pack_start(*category, Gtk::PACK_SHRINK);
    pane.pack_start(*textLabel(codaNote, "dim-label"), Gtk::PACK_SHRINK);
    pane.pack_start(*textLabel("Faculty see a read-only copy and fill it in. Publishing never changes assessments that "
                               "were already graded.",
                               "dim-label"),
                    Gtk::PACK_SHRINK);
}

std::set<std::string> RubricEditorPage::epaKeys() const {
    std::set<std::string> keys = EpaFramework::defaults().allowedKeys();
    if (original_.epaDomain) keys.insert(*original_.epaDomain);
    for (const auto& f : original_.fields)
        if (f.epaDomain) keys.insert(*f.epaDomain);
    return keys;
}

std::vector<RubricIssue> RubricEditorPage::issues() const { return draft_.validate(epaKeys()); }

bool RubricEditorPage::dirty() const {
    return draft_.name != original_.name || draft_.procedureCategoryId != original_.procedureCategoryId ||
           draft_.epaDomain != original_.epaDomain || !(draft_.toSchema() == original_.toSchema());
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
    c.row = Gtk::make_managed<Gtk::Button>();
    c.row->set_relief(Gtk::RELIEF_NONE);
    auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    c.title = textLabel("");
    c.title->set_lines(2);
    c.title->set_ellipsize(Pango::ELLIPSIZE_END);
    c.subtitle = textLabel("", "dim-label");
    texts->pack_start(*c.title, Gtk::PACK_SHRINK);
    texts->pack_start(*c.subtitle, Gtk::PACK_SHRINK);
    rowBox->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    c.chevron = textLabel("");
    rowBox->pack_end(*c.chevron, Gtk::PACK_SHRINK);
    c.row->add(*rowBox);
    c.row->signal_clicked().connect([this, alive, id] {
        if (alive) toggle(id);
    });
    c.frame->pack_start(*c.row, Gtk::PACK_SHRINK);

    c.editor = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    c.editor->set_no_show_all(true);
    c.banner = textLabel("", "rubric-issue-banner");
    a11y::setLiveRegion(*c.banner);
    c.banner->set_no_show_all(true);
    c.editor->pack_start(*c.banner, Gtk::PACK_SHRINK);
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
        c.label->signal_changed().connect([this, alive, id, entry = c.label] {
            if (!alive || syncing_) return;
            RubricFieldDraft::Changes ch;
            ch.label = entry->get_text();
            changeField(id, ch);
        });
        c.editor->pack_start(*c.label, Gtk::PACK_SHRINK);

        c.editor->pack_start(*textLabel("Answer type"), Gtk::PACK_SHRINK);
        c.type = Gtk::make_managed<Gtk::ComboBoxText>();
        c.type->set_name(prefix + "type");
        a11y::setName(*c.type, "Answer type");
        for (CbdeFieldType t : kTypeOrder) c.type->append(cbdeFieldTypeWire(t), rubricFieldTypeLabel(t));
        c.type->append("entrustment", "Entrustment scale (1-5)");
        c.type->signal_changed().connect([this, alive, id, combo = c.type] {
            if (!alive || syncing_) return;
            const std::string value = combo->get_active_id();
            for (const auto& f : draft_.fields) {
                if (f.localId != id) continue;
                RubricFieldDraft::Changes ch;
                if (value == "entrustment") {
                    ch.type = CbdeFieldType::likert5;
                    ch.scaleKind = "entrustment";
                    bool filled = f.scaleLabels.size() == 5;
                    for (const auto& l : f.scaleLabels) filled = filled && !trimmed(l).empty();
                    if (!filled) ch.scaleLabels = rubricEntrustmentLevels();
                } else {
                    const auto type = cbdeFieldTypeFromWire(value);
                    if (!type) return;
                    ch.type = *type;
                    ch.clearScaleKind = true;
                    if ((*type == CbdeFieldType::select || *type == CbdeFieldType::multiselect) && f.options.empty())
                        ch.options = std::vector<std::string>{"Option 1"};
                }
                changeField(id, ch);
                return;
            }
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
        c.required->property_active().signal_changed().connect([this, alive, id, sw = c.required] {
            if (!alive || syncing_) return;
            RubricFieldDraft::Changes ch;
            ch.required = sw->get_active();
            changeField(id, ch);
        });
        requiredRow->pack_end(*c.required, Gtk::PACK_SHRINK);
        c.editor->pack_start(*requiredRow, Gtk::PACK_SHRINK);
        c.requiredNote = textLabel("Critical items are always required.", "dim-label");
        c.requiredNote->set_no_show_all(true);
        c.editor->pack_start(*c.requiredNote, Gtk::PACK_SHRINK);
    }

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
    cardsBox_->pack_start(*c.frame, Gtk::PACK_SHRINK);
    return *cards_.emplace(id, std::move(card)).first->second;
}

void RubricEditorPage::syncCard(Card& c, const RubricFieldDraft& f, int index, int count) {
    const std::string text = trimmed(f.label);
    c.title->set_text(std::to_string(index + 1) + ". " + (text.empty() ? "Untitled question" : text));
    std::vector<std::string> parts;
    parts.push_back(f.isEntrustment() ? "Entrustment scale" : rubricFieldTypeLabel(f.type));
    if (f.required) parts.push_back("Required");
    if (f.epaDomain) parts.push_back(EpaFramework::defaults().labelFor(*f.epaDomain));
    if (!trimmed(f.codaCode).empty()) parts.push_back("CODA " + trimmed(f.codaCode));
    if (f.isSignoff()) parts.push_back("Sign-off (locked)");
    std::string subtitle;
    for (const auto& p : parts) subtitle += (subtitle.empty() ? "" : " · ") + p;
    c.subtitle->set_text(subtitle);
    const bool open = expanded_ == f.localId;
    c.chevron->set_text(open ? "▴" : "▾");
    a11y::setName(*c.row, c.title->get_text() + (open ? ", collapse" : ", expand"));
    c.editor->set_visible(open);
    std::string messages;
    if (showIssues_)
        for (const auto& issue : issues())
            if (issue.localId == f.localId) messages += (messages.empty() ? "" : "\n") + issue.message;
    c.banner->set_text(messages);
    c.banner->set_visible(!messages.empty());
    auto style = c.frame->get_style_context();
    if (messages.empty())
        style->remove_class("rubric-field-card-error");
    else
        style->add_class("rubric-field-card-error");
    if (c.label && c.label->get_text() != f.label) c.label->set_text(f.label);
    if (c.type) {
        c.type->set_active_id(f.isEntrustment() ? "entrustment" : cbdeFieldTypeWire(f.type));
        c.type->set_sensitive(!f.isSignoff());
        c.typeNote->set_visible(f.isSignoff());
    }
    if (c.required) {
        const bool critical = f.canBeCritical() && f.critical;
        c.required->set_active(f.required || critical);
        c.required->set_sensitive(!f.isSignoff() && !critical);
        c.requiredNote->set_visible(critical);
    }
    c.up->set_sensitive(index > 0);
    c.down->set_sensitive(index + 1 < count);
    c.duplicate->set_visible(!f.isSignoff());
    c.remove->set_visible(!f.isSignoff());
}

void RubricEditorPage::syncCards() {
    syncing_ = true;
    std::set<int> present;
    const int count = static_cast<int>(draft_.fields.size());
    for (int i = 0; i < count; ++i) {
        const auto& f = draft_.fields[i];
        present.insert(f.localId);
        Card& c = cardFor(f);
        cardsBox_->reorder_child(*c.frame, i);
        syncCard(c, f, i, count);
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        cardsBox_->remove(*it->second->frame);
        it = cards_.erase(it);
    }
    questionsHeading_->set_text("Questions (" + std::to_string(count) + ")");
    syncIssues();
    publishButton_->set_sensitive(!publishing_ && dirty());
    syncing_ = false;
}

void RubricEditorPage::syncIssues() {
    std::string messages;
    if (showIssues_)
        for (const auto& issue : issues())
            if (!issue.localId) messages += (messages.empty() ? "" : "\n") + issue.message;
    banner_->set_text(messages);
    banner_->set_visible(!messages.empty());
}

void RubricEditorPage::schedulePreview() {
    if (previewQueued_) return;
    previewQueued_ = true;
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        previewQueued_ = false;
        rebuildPreview();
    });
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
    p.epaLabelFor = [](const std::string& key) { return EpaFramework::defaults().labelFor(key); };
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
