#pragma once
// Every provider kind and the families, for sources and tests that use many
// of them. A header includes the kind it needs (provider.h,
// notifier_provider.h, future_provider.h, stream_provider.h,
// async_notifier_provider.h, provider_family.h), or provider_types.h when it
// only declares providers or names them in signatures.
#include "platform/state/async_notifier_provider.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"
#include "platform/state/stream_provider.h"
