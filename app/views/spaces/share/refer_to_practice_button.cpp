#include "app/views/spaces/share/refer_to_practice_button.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/services/error_reporting/sentry_service.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/spaces/share/referral_form_uri.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

ReferToPracticeButton::ReferToPracticeButton(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)), uri_(referralFormUri(params_.referralFormUrl)) {
    if (!params_.key.empty()) set_name(params_.key);
    if (!uri_) {
        // Nothing to open: no room taken and nothing announced.
        set_no_show_all(true);
        hide();
        a11y::exclude(*this);
        return;
    }
    set_margin_top(12);
    button_ = Gtk::make_managed<Gtk::Button>();
    button_->set_size_request(48, 48);
    button_->get_style_context()->add_class("outlined");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("window-new-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>(params_.label);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    button_->add(*row);
    a11y::merge(*button_, accessibleLabel());
    a11y::setDescription(*button_, "Opens the practice's own referral form in your browser");
    button_->signal_clicked().connect([this] { (void)press(); });
    pack_start(*button_, Gtk::PACK_SHRINK);
    show_all();
}

ReferToPracticeButton::~ReferToPracticeButton() { lifetime_.end(); }

std::string ReferToPracticeButton::accessibleLabel() const {
    if (params_.label == kReferToPracticeLabel) return "Refer to " + params_.practiceName;
    return params_.label;
}

platform::Future<void> ReferToPracticeButton::press() {
    if (!uri_) co_return;
    SentryService::instance().captureUIEvent("SpaceReferToPracticePressed");
    auto alive = lifetime_.token();
    bool opened = false;
    try {
        ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
        if (launcher.launch) {
            auto launching = launcher.launch(*uri_);
            opened = co_await std::move(launching);
        }
    } catch (...) {
        opened = false;
    }
    if (opened || !alive) co_return;
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(*this)) {
        platform::SnackbarOptions options;
        options.message = kReferralLaunchFailed;
        options.duration = std::chrono::seconds(4);
        host->showSnackbar(std::move(options));
    }
}

}  // namespace quorvane
