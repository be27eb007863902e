#pragma once
// The form field of the authentication screens: a label above an entry,
// a hint inside it, and an error line under it. It validates when it loses
// focus, and on every change once asked to (a form does so after a failed
// submit).
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/quorvane/m_text_field.h"
#include "platform/ui/widget_lifetime.h"

namespace quorvane {

class InputField : public Gtk::Box {
public:
    using Validator = std::function<std::optional<std::string>(const std::string& text)>;
    struct Params {
        std::string label;
        std::optional<std::string> hint;
        KeyboardType keyboardType = KeyboardType::text;
        TextInputAction keyboardAction = TextInputAction::none;
        Validator validator;
        bool validateOnChange = false;
        std::function<void(const std::string&)> onChanged;
        // Enter in the field.
        std::function<void(const std::string&)> onSubmitted;
        // The entry's widget name, for tests and support.
        std::string key;
    };
    explicit InputField(Params params);
    ~InputField() override;

    Gtk::Entry& entry() { return entry_; }
    const Gtk::Entry& entry() const { return entry_; }
    std::string text() const { return entry_.get_text(); }
    void setText(const std::string& text) { entry_.set_text(text); }
    // Runs the validator now and shows its message; true when there is none.
    bool validate();
    void setValidateOnChange(bool on) { validateOnChange_ = on; }
    // The message shown under the field, if any.
    const std::optional<std::string>& errorText() const { return error_; }
    // Something at the end of the entry (a spinner, a toggle).
    void setTrailing(Gtk::Widget* widget);
    void setEnabled(bool enabled);

protected:
    Gtk::Box& row() { return row_; }

private:
    void showError(std::optional<std::string> error);

    Params params_;
    bool validateOnChange_;
    Gtk::Label label_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Entry entry_;
    Gtk::Widget* trailing_ = nullptr;
    Gtk::Widget* errorLine_ = nullptr;
    std::optional<std::string> error_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
