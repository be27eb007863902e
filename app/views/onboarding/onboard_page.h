#pragma once
// The first-run carousel: three pages about the product before the very
// first sign-in, with progress dots and one button ("Skip", or "Get
// Started" on the last page). Finishing it, on any page, stores
// "IS_FIRST_TIME" = false and replaces the page with "/login".
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class CButton;

struct OnboardItem {
    std::string title;
    std::vector<std::string> lines;
};
const std::array<OnboardItem, 3>& onboardContent();

class OnboardPage : public Gtk::Box {
public:
    OnboardPage(platform::ProviderContainer& container, platform::Router* router);
    ~OnboardPage() override;

    // The page the dots and the button show: during a drag, the page that is
    // at least half in view.
    int currentIndex() const { return shownIndex_ >= 0 ? shownIndex_ : index_; }
    // Moves to page `index` as a swipe or an arrow key does.
    void showPage(int index);
    // A drag of the pages by dx pixels, and its end there.
    void dragTo(double dx);
    void endDrag(double dx);
    // The logo's asset, by the theme's brightness.
    const std::string& logoFile() const;
    CButton& button() { return *button_; }
    void finish();

private:
    bool onKey(GdkEventKey* event);
    void refresh();
    int pageUnderDrag(double dx) const;

    platform::ProviderContainer& container_;
    platform::Router* router_;
    platform::WidgetLifetime lifetime_;
    Gtk::Stack pages_;
    std::array<Gtk::Widget*, 3> dots_{};
    CButton* button_ = nullptr;
    Gtk::Widget* logo_ = nullptr;
    int index_ = 0;
    int shownIndex_ = -1;  // during a drag
};

// The page of the signed-out router's "/onboard".
Gtk::Widget* buildOnboardPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
