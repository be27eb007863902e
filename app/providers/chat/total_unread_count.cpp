#include "app/providers/chat/total_unread_count.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<int> totalUnreadCountProvider("totalUnreadCountProvider", [](platform::Ref) { return 0; });

}  // namespace quorvane
