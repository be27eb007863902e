#include "app/providers/notifications/show_notifications.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::NotifierProvider<ShowNotifications> showNotificationsProvider("showNotificationsProvider",
                                                                              platform::Lifetime::kept);

}  // namespace quorvane
