#pragma once
// Widgets that reflect providers: a widget watches providers and its
// subscriptions end when it is destroyed. The UI's root attaches its
// provider container so any widget below it can find it.
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "platform/state/provider.h"

namespace Gtk {
class Widget;
}

namespace platform {

class ProviderScope {
public:
    // `container` must outlive the widget.
    static void attach(Gtk::Widget& root, ProviderContainer& container);
    // The container of the nearest attached ancestor (or the widget itself).
    static ProviderContainer* of(Gtk::Widget& widget);
};

class ProviderBinding {
public:
    // Ends with the widget: the subscription is closed when it is destroyed.
    static void keep(Gtk::Widget& widget, ProviderSubscription subscription);
    static std::size_t subscriptionCount(Gtk::Widget& widget);

    // Calls onValue(value) now and after every change while `widget` lives.
    template <class P, class F>
    static void watch(Gtk::Widget& widget, ProviderContainer& container, const P& provider, F onValue) {
        keep(widget, platform::listen(
                         container, provider,
                         [onValue](const auto*, const auto& next) mutable { onValue(next); }, true));
    }
    // The same, with the container of the nearest scope.
    template <class P, class F>
    static void watch(Gtk::Widget& widget, const P& provider, F onValue) {
        ProviderContainer* container = ProviderScope::of(widget);
        if (!container) throw std::logic_error("no provider scope above this widget");
        watch(widget, *container, provider, std::move(onValue));
    }
};

}  // namespace platform
