#pragma once
// Until the root application widget arrives with the session, the start-up
// mounts this minimal root: the signed-out router's pages in the view.
namespace platform {
class ProviderContainer;
}
typedef struct _GtkWidget GtkWidget;

namespace quorvane {

// Fills `view` (a GtkContainer) with a navigator of the signed-out router,
// which reads providers from `container`. Returns the navigator widget.
GtkWidget* mountMinimalRoot(GtkWidget* view, platform::ProviderContainer& container);

}  // namespace quorvane
