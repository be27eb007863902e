#pragma once
// The roadmap and the changelog on one scrolling page, for signed-in
// members inside the navigation shell and for signed-out visitors as a
// public page. "?section=changelog" scrolls to the changelog once it is
// there.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class RoadmapPage : public Gtk::Box {
public:
    RoadmapPage(platform::ProviderContainer& container, std::optional<std::string> section);
    ~RoadmapPage() override;

    // Pushes "/roadmap".
    static void open(platform::Router& router);

    struct Impl;

private:
    void _vote(const std::string& itemId);
    void _goToSignIn();
    void on_size_allocate(Gtk::Allocation& allocation) override;

    std::unique_ptr<Impl> impl_;
    std::function<void()> sizeChanged_;
    platform::WidgetLifetime lifetime_;
};

// The page of "/roadmap" on both routers.
Gtk::Widget* buildRoadmapPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
