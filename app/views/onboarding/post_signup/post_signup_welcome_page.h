#pragma once
// The welcome right after an account was made ("/welcome"): when the
// invitation placed the member in a space, a screen confirming it, then the
// "You're in" screen with a preview of recent cases and the ways on. It takes
// and consumes the pending welcome as it opens; without one it goes home.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/views/onboarding/post_signup/post_signup_scaffold.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kPostSignupCasePreviewKey = "postSignup.casePreview.";

class PostSignupWelcomePage : public Gtk::Box {
public:
    PostSignupWelcomePage(platform::ProviderContainer& container, platform::Router* router, std::string pageKey = {});
    ~PostSignupWelcomePage() override;

    static constexpr const char* kName = "postSignup.welcome";

    const std::optional<PostSignupRecord>& record() const { return record_; }
    int screenIndex() const { return index_; }
    int screenCount() const { return static_cast<int>(screens_.size()); }
    // Moves to screen `index`: slides, or jumps under reduced motion.
    void showScreen(int index);
    // System back: home from the first screen, else the screen before.
    void back();

private:
    enum class Screen { joinedSpace, youreIn };
    Gtk::Widget* joinedSpaceScreen(int step, int count);
    Gtk::Widget* youreInScreen(int step, int count);
    void goHome();

    platform::ProviderContainer& container_;
    platform::Router* router_;
    std::optional<PostSignupRecord> record_;
    std::vector<Screen> screens_;
    int index_ = 0;
    PostSignupScreens pager_;
    platform::BackDispatcher::Registration backScope_;
    platform::WidgetLifetime lifetime_;
};

// The page of the signed-in router's "/welcome".
Gtk::Widget* buildPostSignupWelcomePage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
