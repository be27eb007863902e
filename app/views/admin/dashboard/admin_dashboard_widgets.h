#pragma once
// The console's pieces: a row that leads to a page, a count in a pill and
// the tinted square behind an icon.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "app/config/theme/color.h"

namespace quorvane {

// The icon in `color` on a small square tinted with it at 10 %.
Gtk::Widget* adminIconTile(const std::string& icon, Color color);

class AdminCountBadge : public Gtk::Box {
public:
    struct Params {
        long long count = 0;
        Color color;
        bool emphasised = false;
        std::optional<std::string> label{};
    };
    explicit AdminCountBadge(Params params);
    const Params& params() const { return params_; }

    // "12 templates" with a label; else 999, 1.0K, 1000.0K, 1.2M.
    static std::string text(long long count, const std::optional<std::string>& label);
    std::string shownText() const;

private:
    Params params_;
};

class AdminManagementTile : public Gtk::Button {
public:
    struct Params {
        std::string icon;
        std::string title;
        std::string subtitle;
        std::function<void()> onTap;
    };
    explicit AdminManagementTile(Params params);
    const std::string& title() const { return params_.title; }
    // Puts `trailing` (managed; a badge or a spinner) before the chevron in
    // place of what was there; null leaves the place empty.
    void setTrailing(Gtk::Widget* trailing);
    Gtk::Widget* trailing() const { return trailing_; }

protected:
    void on_clicked() override;

private:
    Params params_;
    Gtk::Box row_;
    Gtk::Box trailingSlot_;
    Gtk::Widget* trailing_ = nullptr;
};

}  // namespace quorvane
