#include "app/services/product_events/app_lifecycle_source.h"

#include <gtkmm/widget.h>

#include "platform/state/providers.h"

namespace quorvane {

AppLifecycleSource::~AppLifecycleSource() = default;

namespace {

class WindowLifecycleSource final : public AppLifecycleSource {
public:
    explicit WindowLifecycleSource(Gtk::Widget& view) : lifecycle_(view) {}
    std::optional<platform::AppLifecycleState> state() const override { return lifecycle_.state(); }
    platform::Stream<platform::AppLifecycleState> changes() const override { return lifecycle_.changes(); }

private:
    platform::AppLifecycle lifecycle_;
};

}  // namespace

std::shared_ptr<AppLifecycleSource> windowLifecycleSource(GtkWidget* view) {
    if (!view) return nullptr;
    return std::make_shared<WindowLifecycleSource>(*Glib::wrap(view));
}

const platform::Provider<std::shared_ptr<AppLifecycleSource>> appLifecycleSourceProvider(
    "appLifecycleSourceProvider", [](platform::Ref) { return std::shared_ptr<AppLifecycleSource>(); },
    platform::Lifetime::kept);

}  // namespace quorvane
