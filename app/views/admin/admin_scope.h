#pragma once
// Administration widgets built before they are in a window find their
// provider container once shown inside a scope.
#include <gtkmm/widget.h>

#include <memory>
#include <string>

#include "app/widgets/shared/permission_aware.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

// Runs `build` with `given`, or once `widget` is shown inside a provider scope.
template <class Build>
void adminBuildWhenScoped(Gtk::Widget& widget, platform::ProviderContainer* given,
                          const platform::WidgetLifetime& lifetime, Build build) {
    if (given) {
        build(*given);
        return;
    }
    auto alive = lifetime.token();
    auto done = std::make_shared<bool>(false);
    auto attempt = [&widget, alive, done, build]() mutable {
        if (!alive || *done) return;
        if (platform::ProviderContainer* found = platform::ProviderScope::of(widget)) {
            *done = true;
            build(*found);
        }
    };
    widget.signal_hierarchy_changed().connect([attempt](Gtk::Widget*) mutable { attempt(); });
    widget.signal_map().connect([attempt]() mutable { attempt(); });
}

// A page behind the administrator gate: "Access denied. Only Quorvane
// Administrators can " with `task` and a full stop for others; for an
// administrator the page `build` makes with the gate's container, built
// once the check passes.
template <class Build>
Gtk::Widget* adminGatedPage(const std::string& task, Build build) {
    auto gateOf = std::make_shared<Gtk::Widget*>(nullptr);
    auto* gate = Gtk::make_managed<PermissionAwareRoute>(PermissionAwareRoute::Params{
        .permission = "isQuorvaneAdmin",
        .page = [gateOf, build]() -> Gtk::Widget* {
            platform::ProviderContainer* container = *gateOf ? platform::ProviderScope::of(**gateOf) : nullptr;
            if (container == nullptr) return nullptr;
            return build(*container);
        },
        .deniedMessage = "Access denied. Only Quorvane Administrators can " + task + "."});
    *gateOf = gate;
    return gate;
}

// What a source shows: "error" once a load fails (even with an earlier value
// kept), "data" with a value (also while it loads again), "error" while a
// failed source loads again, else "loading".
template <class T>
const char* adminStateOf(const platform::AsyncValue<T>& v) {
    if (v.hasError() && !v.isLoading()) return "error";
    if (v.hasValue()) return "data";
    return v.hasError() ? "error" : "loading";
}

}  // namespace quorvane
