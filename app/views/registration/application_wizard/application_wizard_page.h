#pragma once
// The page at "/apply" where a person without an invitation applies for
// access: a progress header, the steps one at a time in a pager that cannot
// be swiped, a footer with the step buttons, a guard before the answers are
// dropped and the dialog that says the application was received.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_draft.h"
#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"
#include "platform/state/provider_container.h"

namespace platform {
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

class CButton;
class PageBar;
class WaitlistService;
class WizardAutoFill;
class WizardFormControllers;

// The steps' titles by type, in order.
std::vector<std::string> wizardStepTitles(std::optional<ProfileType> type);

class WizardProgressHeader : public Gtk::Box {
public:
    static constexpr int kCurrentWidth = 32;
    static constexpr int kOtherWidth = 12;
    WizardProgressHeader();
    void update(int step, int count, const std::string& title);
    // The widths the markers move to, and those drawn now.
    std::vector<int> targetWidths() const;
    std::vector<int> drawnWidths() const;
    const Gtk::Label& stepLine() const { return *stepLine_; }
    const Gtk::Label& title() const { return *title_; }

private:
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    Gtk::Box* markers_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* stepLine_ = nullptr;
    std::vector<Gtk::Widget*> marks_;
    std::vector<double> from_;
    std::vector<int> to_;
    std::vector<double> drawn_;
    gint64 startedAt_ = -1;
    guint tick_ = 0;
};

class WizardFooter : public Gtk::Box {
public:
    struct Actions {
        std::function<void()> previous;
        std::function<void()> next;
        std::function<void()> leave;
        std::function<void()> submit;
    };
    explicit WizardFooter(Actions actions);
    void update(int step, int count, bool submitting, bool termsAccepted);
    CButton& primary() { return *primary_; }
    CButton& previous() { return *previous_; }
    Gtk::Button& signIn() { return *signIn_; }

private:
    Actions actions_;
    Gtk::Button* signIn_ = nullptr;
    CButton* previous_ = nullptr;
    CButton* primary_ = nullptr;
    bool last_ = false;
};

class ApplicationReceivedDialog {
public:
    // Shown until "OK"; a click beside it or Escape leaves it open.
    static void show(Gtk::Widget& context, const std::string& email, std::function<void()> onOk);
};

class ApplicationWizardPage : public Gtk::Box {
public:
    struct Inputs {
        std::optional<std::string> profileType;
        bool termsAccepted = false;
        std::optional<std::string> email;
        std::optional<std::string> referralCode;
    };
    ApplicationWizardPage(platform::ProviderContainer& container, Inputs inputs);
    ~ApplicationWizardPage() override;

    WizardFormControllers& controllers() { return *controllers_; }
    WizardProgressHeader& header() { return *header_; }
    WizardFooter& footer() { return *footer_; }
    PageBar& bar() { return *bar_; }
    Gtk::ProgressBar& progress() { return progress_; }
    WizardStepView* step(const std::string& name) const;
    // The step shown now: "professional", "education", "interests", "practice" or "review".
    std::string shownStep() const;
    int stepCount() const;
    // The pager has finished sliding.
    bool pagerAtRest() const { return !stack_.get_transition_running(); }

    void nextStep();
    void previousStep();
    void leaveWizard();
    // The back guard: whether Back may close the page at once.
    bool mayPopAtOnce() const;

protected:
    void on_map() override;

private:
    void start();
    void onState(const ApplicationState* previous, const ApplicationState& next);
    void refresh(const ApplicationState& state);
    std::vector<std::string> stepNames(const ApplicationState& state) const;
    WizardStepView* ensureStep(const std::string& name);
    void updateBasicInfo();
    void updateProfessionalProfile();
    void updatePracticeInfo();
    void onSecondaryEmailChanged(const std::string& text);
    void checkSecondaryEmail();
    void showLoginModal();
    void showValidationError();
    platform::Future<bool> confirmLeave();
    void exitToSignIn();
    WizardDraft draftOf(const ApplicationState& state) const;
    void saveDraft(const ApplicationState& state);
    void showApplicationSuccessDialog();
    void openLink(const std::string& which);

    platform::ProviderContainer& container_;
    Inputs inputs_;
    std::unique_ptr<WizardFormControllers> controllers_;
    std::shared_ptr<ApplicationController> controller_;
    std::unique_ptr<WizardAutoFill> autoFill_;
    std::shared_ptr<WaitlistService> waitlist_;
    std::shared_ptr<WizardDraftStore> draftStore_;
    std::optional<WizardDraft> lastDraft_;
    platform::TimerHandle secondaryTimer_;
    WizardStepContext ctx_;
    platform::ProviderSubscription subscription_;
    platform::BackDispatcher::Registration popScope_;
    bool leaving_ = false;
    bool dialogOpen_ = false;

    PageBar* bar_ = nullptr;
    Gtk::ProgressBar progress_;
    WizardProgressHeader* header_ = nullptr;
    Gtk::Stack stack_;
    WizardFooter* footer_ = nullptr;
    std::map<std::string, WizardStepView*> steps_;
    std::string shown_;
    std::string frameShown_;
    int stepShown_ = -1;
    int countShown_ = -1;
    platform::WidgetLifetime lifetime_;
};

Gtk::Widget* buildApplicationWizardPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
