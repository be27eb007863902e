#pragma once
// The page the about-you flow runs on ("/about-you", and "/rebuilt" in
// re-engage mode): it seeds the flow from the signed-in member, shows one
// frame per phase (the re-engage welcome, a frame per question, the done
// screen), keeps the system back action inside the flow and leaves when the
// flow ends. Also the done screen's checklist, the practice-management
// hand-off card and the re-engage welcome's artwork.
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/stack.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/views/onboarding/about_you/about_you_state.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"

namespace platform {
class ProviderContainer;
class RouteContext;
class Router;
struct RouterState;
}  // namespace platform

namespace quorvane {

class AboutYouFrame;

// Opens the practice-management set-up link for `reason` in the browser,
// after recording the tap ("pms_handoff_tapped"); nothing without a link.
void openPmsHandoff(platform::ProviderContainer& container, PmsHandoffReason reason);
void openPmsHandoff(Gtk::Widget& context, PmsHandoffReason reason);

// The hand-off card above the done checklist; takes no space without a link.
class PmsHandoffCard : public Gtk::Box {
public:
    PmsHandoffCard(platform::ProviderContainer& container, PmsHandoffReason reason);
    bool linked() const { return linked_; }

private:
    bool linked_ = false;
};

// The product logo for the re-engage welcome, in the theme's variant.
class ReengageWelcomeArt : public Gtk::Box {
public:
    explicit ReengageWelcomeArt(platform::ProviderContainer& container);
    const std::string& file() const { return file_; }

private:
    void show(bool dark);
    Gtk::Image image_;
    std::string file_;
};

// The done screen's body: the hand-off card when wanted, then the checklist
// whose lines turn done one every 600 ms (all at once under reduced motion).
class DoneStep : public Gtk::Box {
public:
    explicit DoneStep(platform::ProviderContainer& container);
    ~DoneStep() override;
    int counter() const { return counter_; }
    bool ticking() const { return timer_.isActive(); }
    // "done", "in progress" or "waiting" for line i.
    std::string lineState(int i) const;

private:
    void start();
    void tick();
    void redraw();

    platform::ProviderContainer& container_;
    std::vector<std::string> lines_;
    std::vector<Gtk::Box*> markers_;
    std::vector<Gtk::Label*> texts_;
    std::vector<Gtk::Widget*> rows_;
    int counter_ = 0;
    bool started_ = false;
    platform::TimerHandle timer_;
    platform::WidgetLifetime lifetime_;
};

class AboutYouPage : public Gtk::Box {
public:
    AboutYouPage(platform::ProviderContainer& container, platform::Router* router, bool reengage, std::string pageKey = {});
    ~AboutYouPage() override;

    static constexpr const char* kName = "aboutYou.page";

    AboutYouFrame* frame() const { return frame_; }
    // The system back action as the flow takes it.
    void back();

private:
    void scheduleStart(const std::optional<UserModel>& member);
    void onState(const AboutYouState& state);
    void showFrame(const AboutYouState& state);
    void refreshFrame(const AboutYouState& state);
    void leave(const AboutYouState& state);
    std::optional<std::vector<AboutYouSuggestion>> followAllRest(const AboutYouState& state) const;

    platform::ProviderContainer& container_;
    platform::Router* router_;
    bool reengage_;
    Gtk::Stack stack_;
    AboutYouFrame* frame_ = nullptr;
    std::string shownFrame_;
    int frames_ = 0;
    bool left_ = false;
    platform::BackDispatcher::Registration backScope_;
    platform::WidgetLifetime lifetime_;
};

// The page of "/about-you" and of "/rebuilt" (re-engage mode).
Gtk::Widget* buildAboutYouPage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildReengagePage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
