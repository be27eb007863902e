#pragma once
// The lifetime type lives with the futures and the event loop, below the
// widgets, so that controllers, services and the provider container use it too.
#include "platform/async/lifetime.h"
