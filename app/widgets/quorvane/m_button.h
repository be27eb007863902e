#pragma once
// The design system's text button and icon button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

class MIcon;

enum class MButtonVariant { primary, secondary, tertiary, destructive };
enum class MButtonSize { regular, large };

class MButton : public Gtk::Button {
public:
    struct Params {
        std::string label{};
        std::function<void()> onPressed{};  // none: disabled
        MButtonVariant variant = MButtonVariant::primary;
        MButtonSize size = MButtonSize::regular;
        std::optional<std::string> icon{};
        bool loading = false;
        bool expand = false;
        std::string key{};  // widget name, for tests and analytics
    };
    explicit MButton(Params params);

    const Params& params() const { return params_; }
    bool enabled() const { return params_.onPressed && !params_.loading; }

private:
    void on_clicked() override;
    Params params_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label label_;
    Gtk::Spinner spinner_;
    MIcon* icon_ = nullptr;
};

class MIconButton : public Gtk::Button {
public:
    struct Params {
        std::string icon{};
        std::string tooltip{};
        std::function<void()> onPressed{};
        bool selected = false;
    };
    explicit MIconButton(Params params);
    const Params& params() const { return params_; }

private:
    void on_clicked() override;
    Params params_;
    MIcon* icon_ = nullptr;
};

}  // namespace quorvane
