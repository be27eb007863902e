#include "app/providers/notifications/show_notifications.h"

namespace quorvane {

const platform::NotifierProvider<ShowNotifications> showNotificationsProvider("showNotificationsProvider",
                                                                              platform::Lifetime::kept);

}  // namespace quorvane
