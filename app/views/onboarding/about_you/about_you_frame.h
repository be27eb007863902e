#pragma once
// One screen of the about-you flow: the top row with Back and Skip, the
// progress bar, the title and subtitle, the scrolling body and the bottom
// bar with the save error and the buttons. From 600 wide it is a centred
// card of at most 560 by 820; narrower, it fills the window.
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/onboarding/about_you/about_you_widgets.h"

namespace quorvane {

struct AboutYouSecondary {
    std::string label;
    std::function<void()> action;
};

class AboutYouFrame : public Gtk::Bin {
public:
    struct Params {
        std::string title;
        std::optional<std::string> subtitle;
        Gtk::Widget* body = nullptr;
        std::optional<double> progress;
        std::string primaryLabel;
        std::function<void()> primary;
        std::optional<std::function<void()>> back;
        std::optional<std::function<void()>> skip;
        bool busy = false;
        std::optional<std::string> error;
        std::optional<AboutYouSecondary> secondary;
        std::string key;
    };
    explicit AboutYouFrame(Params params);
    ~AboutYouFrame() override;

    void setBusy(bool busy);
    void setError(const std::optional<std::string>& error);
    void setSecondary(const std::optional<AboutYouSecondary>& secondary);

    AboutYouPillButton& primary() { return *primary_; }
    AboutYouPillButton* secondary() const { return secondary_; }
    Gtk::Button* backButton() const { return back_; }
    Gtk::Button* skipButton() const { return skip_; }
    Gtk::ProgressBar* progressBar() const { return progress_; }
    Gtk::Label& errorLabel() { return *error_; }
    // "NN percent", or "" without a progress bar.
    std::string progressText() const;
    bool asCard() const { return asCard_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void refreshButtons();

    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Grid buttons_;
    AboutYouPillButton* primary_ = nullptr;
    AboutYouPillButton* secondary_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* skip_ = nullptr;
    Gtk::ProgressBar* progress_ = nullptr;
    Gtk::Label* error_ = nullptr;
    bool busy_ = false;
    bool asCard_ = false;
    std::optional<double> fraction_;
};

}  // namespace quorvane
