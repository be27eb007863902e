#include "app/views/admin/email_templates/email_template_editor_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include "app/config/router/records/admin.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/email_template/email_template_providers.h"
#include "app/views/admin/email_templates/email_template_body_field.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr int kBodyLines = 15;

Gtk::Widget* centredTemplateText(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    return label;
}

}  // namespace

EmailTemplateEditorPage::EmailTemplateEditorPage(platform::ProviderContainer& container, std::string templateId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), templateId_(std::move(templateId)) {
    set_name("email-template-editor-page");
    bar_ = Gtk::make_managed<PageBar>("Loading...", PageBar::backOr(*this, EmailTemplatesPageRoute{}.location()));
    save_ = Gtk::make_managed<Gtk::Button>();
    save_->set_name("email-template-save");
    save_->set_relief(Gtk::RELIEF_NONE);
    save_->set_valign(Gtk::ALIGN_CENTER);
    save_->set_no_show_all(true);
    auto alive = lifetime_.token();
    save_->signal_clicked().connect([this, alive] {
        if (alive) _saveTemplate().ignore();
    });
    bar_->pack_end(*save_, Gtk::PACK_SHRINK);
    pack_start(*bar_, Gtk::PACK_SHRINK);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("email-template-editor-area");
    stack_->set_vexpand(true);
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("email-template-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading template");
    stack_->add(*spinner, "loading");
    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorBox_->set_name("email-template-error");
    stack_->add(*errorBox_, "error");
    stack_->add(*centredTemplateText("The requested template was not found.", "email-template-missing"), "missing");
    _buildEditor();

    guard_ = Gtk::make_managed<UnsavedChangesGuard>(
        UnsavedChangesGuard::Params{.isDirty = [this, alive] { return alive && hasChanges_; },
                                    .title = "Discard your changes?",
                                    .message = "Your changes to this template will be lost.",
                                    .discardLabel = "Discard"},
        *stack_);
    pack_start(*guard_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    state_ = "loading";
    stack_->set_visible_child("loading");
    platform::ProviderBinding::watch(*this, container_, emailTemplateProvider(templateId_), [this, alive](const auto&) {
        if (alive) render();
    });
    platform::ProviderBinding::watch(*this, container_, emailTemplateActionProvider, [this, alive](const auto&) {
        if (alive) renderSave();
    });
}

EmailTemplateEditorPage::~EmailTemplateEditorPage() { lifetime_.end(); }

std::string EmailTemplateEditorPage::barTitle() const { return bar_->title().get_text(); }

void EmailTemplateEditorPage::_buildEditor() {
    auto required = [this](const char* message) {
        return [this, message](const std::string& text) -> std::optional<std::string> {
            // Only a save checks; text of spaces passes.
            if (validating_ && text.empty()) return std::string(message);
            return std::nullopt;
        };
    };
    auto changed = [this](const std::string&) { _markChanged(); };
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_name("email-template-form");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    // The form starts at the top, not centred in the page.
    column->set_vexpand(true);
    _nameController = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Template Name", .validator = required("Name is required"), .onChanged = changed,
        .key = "email-template-name"});
    _subjectController = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Email Subject", .validator = required("Subject is required"), .onChanged = changed,
        .key = "email-template-subject"});
    _preheaderController = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Preheader (optional)", .onChanged = changed, .helperText = std::string("Text shown in email preview"),
        .key = "email-template-preheader"});
    // Raw HTML, edited as text: no preview, no rich-text tools.
    _bodyController = Gtk::make_managed<EmailTemplateBodyField>(
        EmailTemplateBodyField::Params{.label = "Email Body (HTML)",
                                       .lines = kBodyLines,
                                       .validator = required("Body is required"),
                                       .onChanged = changed,
                                       .key = "email-template-body"});
    column->pack_start(*_nameController, Gtk::PACK_SHRINK);
    column->pack_start(*_subjectController, Gtk::PACK_SHRINK);
    column->pack_start(*_preheaderController, Gtk::PACK_SHRINK);
    column->pack_start(*_bodyController, Gtk::PACK_SHRINK);
    auto* note = Gtk::make_managed<Gtk::Label>("Note: Use HTML to format your email content.");
    note->set_xalign(0);
    note->get_style_context()->add_class("email-template-small");
    column->pack_start(*note, Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("email-template-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*Gtk::make_managed<MPageWidth>(960, column));
    stack_->add(*scrolled, "editor");
}

void EmailTemplateEditorPage::render() {
    const auto v = platform::read(container_, emailTemplateProvider(templateId_));
    // Once filled, the editor stays: a reload never replaces what was typed.
    if (filled_) return;
    if (v.hasError() && !(v.isLoading() && state_ != "error")) {
        state_ = "error";
        bar_->title().set_text("Error");
        for (Gtk::Widget* child : errorBox_->get_children()) platform::discardChild(*errorBox_, *child);
        auto alive = lifetime_.token();
        auto* error = Gtk::make_managed<MErrorState>(MErrorState::Params{
            .title = "Error loading template",
            .message = userMessageFor(v.error(), "Couldn't load this template. Please try again."),
            .error = v.error(),
            .onRetry =
                [this, alive] {
                    if (alive) container_.invalidate(emailTemplateProvider(templateId_).def());
                },
            .retryLabel = "Retry"});
        errorBox_->pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
        errorBox_->show_all();
        stack_->set_visible_child("error");
        return;
    }
    const auto* loaded = v.valueOrNull();
    if (!loaded || v.isLoading()) {
        if (state_ == "loading") stack_->set_visible_child("loading");
        return;
    }
    if (!*loaded) {
        state_ = "missing";
        bar_->title().set_text("Template Not Found");
        stack_->set_visible_child("missing");
        return;
    }
    _initializeControllers(**loaded);
    state_ = "editor";
    bar_->title().set_text("Edit Template");
    stack_->set_visible_child("editor");
    renderSave();
}

void EmailTemplateEditorPage::_initializeControllers(const EmailTemplate& t) {
    if (filled_) return;
    filling_ = true;
    _nameController->setText(t.name);
    _subjectController->setText(t.subject.value_or(""));
    _bodyController->setText(t.body.value_or(""));
    _preheaderController->setText(t.preheader.value_or(""));
    filling_ = false;
    loadedPreheader_ = t.preheader;
    filled_ = true;
}

void EmailTemplateEditorPage::_markChanged() {
    if (filling_ || hasChanges_) return;
    hasChanges_ = true;
    renderSave();
}

void EmailTemplateEditorPage::renderSave() {
    const bool show = state_ == "editor" && hasChanges_;
    save_->set_visible(show);
    if (!show) return;
    const bool saving = platform::read(container_, emailTemplateActionProvider).isLoading();
    if (save_->get_child()) save_->remove();
    if (saving) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        save_->add(*spinner);
    } else {
        save_->add(*Gtk::make_managed<Gtk::Label>("Save"));
    }
    a11y::setName(*save_, saving ? "Saving" : "Save");
    save_->set_sensitive(!saving);
    // The button itself is outside show_all(); its content is not.
    save_->get_child()->show_all();
}

bool EmailTemplateEditorPage::validateForm() {
    validating_ = true;
    bool ok = true;
    for (InputField* field : {_nameController, _subjectController, _preheaderController}) ok = field->validate() && ok;
    ok = _bodyController->validate() && ok;
    validating_ = false;
    return ok;
}

platform::Future<void> EmailTemplateEditorPage::_saveTemplate() {
    auto alive = lifetime_.token();
    if (state_ != "editor" || !validateForm()) co_return;
    std::optional<std::string> preheader = _preheaderController->text();
    // Emptied: absent, unless a stored preheader is to be cleared.
    if (preheader->empty() && !(loadedPreheader_ && !loadedPreheader_->empty())) preheader.reset();
    std::shared_ptr<EmailTemplateAction> action = platform::notifier(container_, emailTemplateActionProvider);
    auto saving = action->updateTemplate(templateId_, _nameController->text(), _subjectController->text(),
                                         _bodyController->text(), preheader);
    EmailTemplateActionResponse answer = co_await std::move(saving);
    if (!alive) co_return;
    if (answer.success) {
        SnackBarMessenger::showSuccess(WidgetSnackBarContext(*this), "Template saved successfully");
        hasChanges_ = false;
        loadedPreheader_ = preheader ? (preheader->empty() ? std::nullopt : preheader) : loadedPreheader_;
        renderSave();
        if (platform::Router* router = platform::routerOf(*this)) router->go(EmailTemplatesPageRoute{}.location());
        co_return;
    }
    SnackBarMessenger::showError(WidgetSnackBarContext(*this), answer.message);
    renderSave();
}

Gtk::Widget* emailTemplateEditorRoute(platform::ProviderContainer& container, std::string templateId) {
    platform::ProviderContainer* c = &container;
    return Gtk::make_managed<PermissionAwareRoute>(
        PermissionAwareRoute::Params{.permission = "isQuorvaneAdmin",
                                     .page = [c, id = std::move(templateId)]() -> Gtk::Widget* {
                                         return Gtk::make_managed<EmailTemplateEditorPage>(*c, id);
                                     },
                                     .deniedMessage =
                                         "Access denied. Only Quorvane Administrators can edit email templates."},
        &container);
}

}  // namespace quorvane
