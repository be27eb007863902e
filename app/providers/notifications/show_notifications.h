#pragma once
// Whether the desktop's notifications overlay is open; false at start and
// kept for the life of the container.
#include "platform/state/notifier_provider.h"

namespace quorvane {

class ShowNotifications : public platform::Notifier<bool> {
public:
    bool build() override { return false; }
    void hide() { setState(false); }
    void toggle() { setState(!state()); }
};
extern const platform::NotifierProvider<ShowNotifications> showNotificationsProvider;

}  // namespace quorvane
