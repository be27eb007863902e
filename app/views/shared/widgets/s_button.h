#pragma once
// The small classic pill button: filled (primary, 38 high) or outlined
// (a 1.5 px on-surface border, 36 high), everything scaled by `scale`,
// corner radius 30. There is no disabled look.
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace quorvane {

class SButton : public Gtk::Button {
public:
    struct Params {
        std::function<void()> onTap;
        std::string label;
        bool filled = false;
        double scale = 1;
        // Before scaling.
        double width = 102;
        std::string key{};
    };
    explicit SButton(Params params);

    int scaledHeight() const;
    int scaledWidth() const;

private:
    void on_clicked() override;

    Params params_;
    Gtk::Label label_;
    Glib::RefPtr<Gtk::CssProvider> css_;
};

}  // namespace quorvane
