#pragma once
// Administration widgets built before they are in a window find their
// provider container once shown inside a scope.
#include <gtkmm/widget.h>

#include <memory>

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
