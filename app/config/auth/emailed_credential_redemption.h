#pragma once
// The bookkeeping once an e-mailed link (invitation, reset, activation) has
// been used: the first launch counts as done, so the first-run carousel no
// longer interrupts, and a stashed destination, which may point back at the
// used link, is dropped.
#include "platform/async/future.h"

namespace platform {
class Preferences;
}

namespace quorvane {

// Sets "IS_FIRST_TIME" to false, then removes "DEEP_LINK_INTENDED_ROUTE".
// Completes once both writes have answered; never fails.
platform::Future<void> completeEmailedCredentialRedemption(platform::Preferences& preferences);

}  // namespace quorvane
