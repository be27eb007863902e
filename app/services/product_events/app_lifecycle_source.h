#pragma once
// Where the application's lifecycle comes from: the UI toolkit's binding to
// the main window. Without a binding (headless runs, before the start-up
// mounts the view) no state has been reported and nothing changes.
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/state/provider_types.h"
#include "platform/ui/app_lifecycle.h"

typedef struct _GtkWidget GtkWidget;

namespace quorvane {

class AppLifecycleSource {
public:
    virtual ~AppLifecycleSource();
    // None until the toolkit has reported a state.
    virtual std::optional<platform::AppLifecycleState> state() const = 0;
    virtual platform::Stream<platform::AppLifecycleState> changes() const = 0;
};

// The lifecycle of the window that holds `view` (now or once it is added to one).
std::shared_ptr<AppLifecycleSource> windowLifecycleSource(GtkWidget* view);

// The binding; null when there is none. The start-up overrides it with the
// main window's.
extern const platform::Provider<std::shared_ptr<AppLifecycleSource>> appLifecycleSourceProvider;

}  // namespace quorvane
