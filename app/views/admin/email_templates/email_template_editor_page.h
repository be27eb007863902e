#pragma once
// The editor of one e-mail template: its name, subject, preheader and HTML
// body, checked only when saving, with Save shown once something changed.
// Leaving with unsaved changes asks first; a save that is refused keeps
// what was typed.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/repositories/email_template/email_template.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class EmailTemplateBodyField;
class InputField;
class PageBar;
class UnsavedChangesGuard;

class EmailTemplateEditorPage : public Gtk::Box {
public:
    EmailTemplateEditorPage(platform::ProviderContainer& container, std::string templateId);
    ~EmailTemplateEditorPage() override;

    const std::string& templateId() const { return templateId_; }
    // "loading", "error", "missing" or "editor".
    const std::string& shownState() const { return state_; }
    std::string barTitle() const;
    bool hasChanges() const { return hasChanges_; }
    Gtk::Button* saveButton() const { return save_; }
    InputField* nameField() const { return _nameController; }
    InputField* subjectField() const { return _subjectController; }
    InputField* preheaderField() const { return _preheaderController; }
    EmailTemplateBodyField* bodyField() const { return _bodyController; }
    UnsavedChangesGuard* guard() const { return guard_; }

    platform::Future<void> _saveTemplate();

private:
    void render();
    void renderSave();
    void _initializeControllers(const EmailTemplate& emailTemplate);
    void _markChanged();
    void _buildEditor();
    bool validateForm();

    platform::ProviderContainer& container_;
    std::string templateId_;
    std::string state_;
    bool filled_ = false;
    bool hasChanges_ = false;
    // Set while the controllers take the loaded template, so that is no edit.
    bool filling_ = false;
    // Set while saving: the fields are checked only then.
    bool validating_ = false;
    // The preheader as loaded: emptying a stored one must clear it.
    std::optional<std::string> loadedPreheader_;
    PageBar* bar_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    UnsavedChangesGuard* guard_ = nullptr;
    InputField* _nameController = nullptr;
    InputField* _subjectController = nullptr;
    InputField* _preheaderController = nullptr;
    EmailTemplateBodyField* _bodyController = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The page behind the administrator gate ("isQuorvaneAdmin").
Gtk::Widget* emailTemplateEditorRoute(platform::ProviderContainer& container, std::string templateId);

}  // namespace quorvane
