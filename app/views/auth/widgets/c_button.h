#pragma once
// The full-width button of the authentication forms, 56 high: filled or
// outlined, with an enabled flag (no press while disabled) and a loading
// flag (a spinner takes the label's place).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <string>

namespace quorvane {

class CButton : public Gtk::Button {
public:
    enum class Type { filled, outlined };
    CButton(std::string label, std::function<void()> onPressed, Type type = Type::filled, std::string key = {});

    void setLabel(const std::string& label);
    void setEnabled(bool enabled);
    void setLoading(bool loading);
    std::string label() const { return label_.get_text(); }
    bool enabled() const { return enabled_; }
    bool loading() const { return loading_; }

private:
    void on_clicked() override;
    void refresh();

    std::function<void()> onPressed_;
    bool enabled_ = true;
    bool loading_ = false;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label label_;
    Gtk::Spinner spinner_;
};

}  // namespace quorvane
