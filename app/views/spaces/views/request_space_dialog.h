#pragma once
// The dialog in which a member asks the platform for a new space: the
// organisation's name and type, a contact address, the expected size and a
// free message. Opened from the spaces tab's footer and empty states.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class ComboBoxText;
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace quorvane {

class MButton;

inline constexpr const char* kSpaceRequestReceivedText = "Request received. We'll be in touch within one business day.";
inline constexpr const char* kSpaceRequestFallbackError = "Something went wrong. Please try again.";

struct RequestSpaceDialogKeys {
    static constexpr const char* name = "request-space-name";
    static constexpr const char* type = "request-space-type";
    static constexpr const char* typeHint = "request-space-type-hint";
    static constexpr const char* email = "request-space-email";
    static constexpr const char* members = "request-space-members";
    static constexpr const char* message = "request-space-message";
    static constexpr const char* error = "request-space-error";
    static constexpr const char* cancel = "request-space-cancel";
    static constexpr const char* submit = "request-space-submit";
};

class RequestSpaceDialog : public Gtk::Box {
public:
    // `close` ends the dialog with its answer (true once a request was made).
    explicit RequestSpaceDialog(std::function<void(bool)> close);
    ~RequestSpaceDialog() override;

    bool canSubmit() const;
    bool submitting() const { return submitting_; }
    std::optional<std::string> errorText() const { return error_; }
    void submit();

private:
    void bind();
    void refresh();
    void validate(bool force);

    std::function<void(bool)> close_;
    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::ComboBoxText* type_ = nullptr;
    Gtk::Label* typeHint_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::Label* emailError_ = nullptr;
    Gtk::Entry* members_ = nullptr;
    Gtk::TextView* message_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    MButton* submitButton_ = nullptr;
    Gtk::Box* actions_ = nullptr;
    bool typeChosen_ = false;
    bool nameTouched_ = false;
    bool emailTouched_ = false;
    bool submitting_ = false;
    bool prefilled_ = false;
    std::optional<std::string> error_;
    platform::WidgetLifetime lifetime_;
};

// Opens the dialog over `context`; true when a request was made.
platform::Future<std::optional<bool>> showRequestSpaceDialog(Gtk::Widget& context);

}  // namespace quorvane
