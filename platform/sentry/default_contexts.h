#pragma once
// The device, operating system, app and runtime facts the client adds to
// every event. The host name is never collected.
#include "platform/sentry/event.h"

namespace platform::sentry {

Contexts defaultContexts(WallTime appStart);

}  // namespace platform::sentry
