#pragma once
// The editor's HTML body: raw HTML as plain monospace text, a set number
// of lines high and scrolling inside when longer, its label above and a
// check's message under it. It looks like the form's other fields.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class TextView;
}

namespace quorvane {

class EmailTemplateBodyField : public Gtk::Box {
public:
    using Validator = std::function<std::optional<std::string>(const std::string& text)>;
    struct Params {
        std::string label;
        int lines = 15;
        Validator validator;
        std::function<void(const std::string&)> onChanged;
        // The view's widget name, for tests and support.
        std::string key;
    };
    explicit EmailTemplateBodyField(Params params);

    Gtk::TextView* textView() const { return view_; }
    std::string text() const;
    void setText(const std::string& text);
    // Runs the validator now and shows its message; true when there is none.
    bool validate();
    const std::optional<std::string>& errorText() const { return error_; }

private:
    void showError();

    Params params_;
    Gtk::Label label_;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow scroller_;
    Gtk::TextView* view_ = nullptr;
    Gtk::Widget* errorLine_ = nullptr;
    std::optional<std::string> error_;
};

}  // namespace quorvane
