#pragma once
// A labelled single-line text field with helper text and an error line, and
// the filled input decoration of profile-style forms.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/utils/text_input_formatter.h"

namespace quorvane {

enum class KeyboardType { text, multiline, number, phone, email, url, name, password };
// The input method's purpose for a keyboard kind.
Gtk::InputPurpose inputPurposeOf(KeyboardType kind);
enum class TextInputAction { none, done, search, next, go, send };

class MTextField : public Gtk::Box {
public:
    struct Params {
        std::string label{};
        Glib::RefPtr<Gtk::EntryBuffer> controller{};  // when given, initialValue is ignored
        std::optional<std::string> initialValue{};
        std::optional<std::string> hint{};
        std::optional<std::string> helper{};
        std::optional<std::string> errorText{};
        bool required = false;
        bool enabled = true;
        std::optional<KeyboardType> keyboardType{};
        std::optional<TextInputAction> textInputAction{};
        std::optional<int> maxLength{};
        std::optional<std::string> prefixIcon{};
        std::function<void(const std::string&)> onChanged{};
        std::function<void(const std::string&)> onSubmitted{};
        TextInputFormatters inputFormatters{};
        bool autofocus = false;
    };
    explicit MTextField(Params params);

    Gtk::Entry& entry() { return entry_; }
    std::string text() const { return entry_.get_text(); }
    // The error line, when one is shown.
    Gtk::Widget* errorLine() const { return errorLine_; }
    Gtk::Label& labelLine() { return label_; }

private:
    Params params_;
    Gtk::Label label_;
    Gtk::Entry entry_;
    Gtk::Label* counter_ = nullptr;
    Gtk::Widget* errorLine_ = nullptr;
};

// The error line under a field: icon, then the text; a live region.
class MFieldErrorLine : public Gtk::Box {
public:
    explicit MFieldErrorLine(const std::string& text);
};

struct InputDecoration {
    std::string label;
    std::optional<std::string> hintText;
    std::optional<std::string> prefixIcon;
    double hintFontSize = 16;
    // Puts the decoration on an entry: hint, prefix icon, style, and the
    // entry's accessible name.
    void applyTo(Gtk::Entry& entry) const;
    // A label above `entry` (the label always floats) and the entry.
    Gtk::Box* wrap(Gtk::Entry& entry) const;
};

InputDecoration quorvaneFilledInputDecoration(const Gtk::Widget& context, const std::string& label,
                                              std::optional<std::string> hintText = std::nullopt,
                                              std::optional<std::string> prefixIcon = std::nullopt,
                                              double hintFontSize = 16);

}  // namespace quorvane
