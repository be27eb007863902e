#include "app/config/router/feature_locations.h"

namespace quorvane {

PageShellWrapper& pageShellWrapper() {
    static PageShellWrapper wrapper;
    return wrapper;
}

Gtk::Widget* inPageShell(Gtk::Widget* page, const PageShellOptions& options) {
    if (const auto& wrap = pageShellWrapper()) return wrap(page, options);
    return page;
}

}  // namespace quorvane
