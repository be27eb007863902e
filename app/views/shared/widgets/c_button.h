#pragma once
// The classic full-width button, 56 high unless told otherwise: filled or
// outlined, corner radius 12, with an enabled flag (no press while disabled)
// and a loading flag (a spinner takes the label's place; it does not disable
// the button by itself).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config/theme/color.h"

namespace Gtk {
class CssProvider;
}

namespace quorvane {

class CButton : public Gtk::Button {
public:
    enum class Type { filled, outlined };
    static constexpr int kHeight = 56;
    CButton(std::string label, std::function<void()> onPressed, Type type = Type::filled, std::string key = {});

    void setLabel(const std::string& label);
    void setEnabled(bool enabled);
    void setLoading(bool loading);
    // The fill of an enabled filled button; the theme's primary when none.
    void setColor(std::optional<Color> color);
    void setHeight(int height);
    std::string label() const { return label_.get_text(); }
    bool enabled() const { return enabled_; }
    bool loading() const { return loading_; }

private:
    void on_clicked() override;
    void refresh();

    std::function<void()> onPressed_;
    bool enabled_ = true;
    bool loading_ = false;
    Glib::RefPtr<Gtk::CssProvider> colorCss_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label label_;
    Gtk::Spinner spinner_;
};

using CButtonType = CButton::Type;

}  // namespace quorvane
