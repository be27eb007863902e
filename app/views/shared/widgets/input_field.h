#pragma once
// The classic filled text input: the label floats inside the field (it reads
// as the placeholder while the field is empty and unfocused), an optional
// prefix icon and suffix component, a helper and an error line under it, a
// counter when the length is limited, and one or several lines. It validates
// when it loses focus, or on every change when asked to (a form does so after
// a failed submit).
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/text_input_formatter.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Entry;
class TextView;
}  // namespace Gtk

namespace platform {
class CountedEntry;
class CountedTextView;
}  // namespace platform

namespace quorvane {

class InputField : public Gtk::Box {
public:
    using Validator = std::function<std::optional<std::string>(const std::string& text)>;
    // The counter's text from the length and the limit.
    using CounterBuilder = std::function<std::string(std::size_t length, std::size_t maxLength)>;
    struct Params {
        std::string label;
        std::optional<std::string> hint;
        // Multi-line when more than one line is allowed, plain text otherwise.
        std::optional<KeyboardType> keyboardType;
        TextInputAction keyboardAction = TextInputAction::none;
        int minLines = 1;
        // None: no limit.
        std::optional<int> maxLines = 1;
        Validator validator;
        // Validate while typing instead of when the field loses focus.
        bool validateOnChange = false;
        std::function<void(const std::string&)> onChanged;
        // Enter in a one-line field.
        std::function<void(const std::string&)> onSubmitted;
        std::optional<std::size_t> maxLength;
        std::optional<std::string> prefixIcon;
        // Shown at the end of the field; the field takes it over.
        Gtk::Widget* suffixIcon = nullptr;
        double hintFontSize = 16;
        std::vector<std::string> autofillHints;
        // One-line fields only.
        TextInputFormatters inputFormatters;
        // Shown under the field (up to 3 lines) while no validator message is.
        std::optional<std::string> errorText;
        std::optional<std::string> helperText;
        CounterBuilder buildCounter;
        // The input's widget name, for tests and support.
        std::string key;
    };
    explicit InputField(Params params);
    ~InputField() override;

    bool multiline() const { return view_ != nullptr; }
    KeyboardType keyboardType() const { return keyboardType_; }
    // The one-line entry; only for fields of one line.
    Gtk::Entry& entry();
    const Gtk::Entry& entry() const;
    // The text view of a multi-line field, else none.
    Gtk::TextView* textView();
    // The entry or the text view.
    Gtk::Widget& input();
    std::string text() const;
    void setText(const std::string& text);
    // The line under the field while no validator message shows.
    void setHelperText(const std::string& text);
    // The field's label, also its accessible name.
    void setLabel(const std::string& label);
    // Runs the validator now and shows its message; true when there is none.
    bool validate();
    void setValidateOnChange(bool on) { validateOnChange_ = on; }
    // The validator's message shown under the field, if any.
    const std::optional<std::string>& errorText() const { return error_; }
    // Something at the end of the field (a spinner, a toggle); replaces the suffix.
    void setTrailing(Gtk::Widget* widget);
    void setEnabled(bool enabled);
    // A multi-line field drawn `height` high, its text filling the frame.
    void setFieldHeight(int height);
    // Whether the label stands above the text (focused or not empty).
    bool labelFloats() const;
    const std::vector<std::string>& autofillHints() const { return params_.autofillHints; }

protected:
    Gtk::Box& row() { return row_; }

private:
    void showError();
    void refreshLabel();

    Params params_;
    bool validateOnChange_;
    KeyboardType keyboardType_;
    Gtk::Box frame_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label floatLabel_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    platform::CountedEntry* single_ = nullptr;
    platform::CountedTextView* multi_ = nullptr;
    Gtk::TextView* view_ = nullptr;
    Gtk::Widget* trailing_ = nullptr;
    Gtk::Label helper_;
    Gtk::Widget* errorLine_ = nullptr;
    std::optional<std::string> error_;
    std::optional<std::string> shownError_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
