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

    int currentIndex() const { return index_; }
    // Moves to page `index` as a swipe or an arrow key does.
    void showPage(int index);
    CButton& button() { return *button_; }
    void finish();

private:
    bool onKey(GdkEventKey* event);
    void refresh();

    platform::ProviderContainer& container_;
    platform::Router* router_;
    platform::WidgetLifetime lifetime_;
    Gtk::Stack pages_;
    std::array<Gtk::Widget*, 3> dots_{};
    CButton* button_ = nullptr;
    int index_ = 0;
};

// The page of the signed-out router's "/onboard".
Gtk::Widget* buildOnboardPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
