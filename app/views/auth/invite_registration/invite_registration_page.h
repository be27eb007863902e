#pragma once
// The screen an invitation link opens signed out ("/invite/:inviteId"): one
// of loading, signing in, account created, server unreachable, the
// registration steps, an existing account or an unusable invitation, chosen
// afresh on every refresh of its controller. The steps run in a scaffold
// with a back button, the step bar, a pager the person cannot swipe and, on
// wide windows, the brand panel's slot.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>

#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_step_frame.h"
#include "app/views/auth/invite_registration/invite_registration_views.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"
#include "platform/router/route.h"

namespace platform {
class Router;
}

namespace quorvane {

class OnboardingProgressBar;

// Stands in for a step's panel not built yet: the step's title and "Continue".
class InviteStepStandIn : public InviteStepPanel {
public:
    InviteStepStandIn(const std::string& title, std::function<void()> onContinue);
    Gtk::Button& continueButton() { return *continue_; }

private:
    Gtk::Button* continue_ = nullptr;
};

class InviteRegistrationPage : public Gtk::Box {
public:
    static constexpr const char* kName = "inviteRegistrationPage";
    // Wide from this width on: the brand panel beside the steps.
    static constexpr int kWideWidth = 900;

    InviteRegistrationPage(platform::ProviderContainer& container, platform::Router* router, std::string inviteId);
    ~InviteRegistrationPage() override;

    InviteRegistrationView view() const { return view_; }
    InviteRegistrationController& controller() { return *controller_; }
    // The steps' parts, while the steps are shown.
    Gtk::Button* backButton() { return back_; }
    OnboardingProgressBar* progressBar() { return progress_; }
    Gtk::Widget* brandPanelSlot() { return brandSlot_; }
    Gtk::Stack* pages() { return stack_; }
    InviteStepStandIn* currentStandIn();
    // The panel of the step on screen.
    InviteStepPanel* currentPanel();
    bool wide() const { return wide_; }

    // The legal pages of the password step, opened in the outside browser;
    // one that cannot be opened says so while the page lives.
    void openTermsOfService();
    void openPrivacyPolicy();
    // Steps move without sliding when the desktop asks for no animations.
    static bool animationsEnabled();

protected:
    void on_map() override;

private:
    void render();
    void clearContent();
    void showView(Gtk::Widget& view);
    void attachView(Gtk::Widget& view);
    void buildSteps();
    void updateSteps(const InviteOnboardingState* before, const InviteOnboardingState& now);
    void syncChrome(const InviteOnboardingState& s);
    void syncPanels();
    InviteStepPanel* buildPanel(InviteOnboardingStep step);
    void applyWidth(int width);
    void openLegalPage(const std::string& url);
    // Back leaves the page only from the first step; later it steps back.
    bool backMayLeave() const;
    const InviteModel* invite() const;

    platform::ProviderContainer& container_;
    std::shared_ptr<InviteRegistrationController> controller_;
    platform::ProviderSubscription stepsWatch_;
    InviteRegistrationView view_ = InviteRegistrationView::loading;
    std::optional<InviteRegistrationView> built_;
    Gtk::Widget* content_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Box* progressSlot_ = nullptr;
    OnboardingProgressBar* progress_ = nullptr;
    Gtk::Widget* brandSlot_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    InviteOnboardingSteps stackSteps_;
    bool wide_ = false;
    sigc::connection widthChange_;
    platform::BackDispatcher::Registration popScope_;
    platform::WidgetLifetime lifetime_;
};

Gtk::Widget* buildInviteRegistrationPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
