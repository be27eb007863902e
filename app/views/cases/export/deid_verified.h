#pragma once
// Whether image de-identification is verified, so that case photos may be
// shown in exports and previews. A setting of the build: on only in the
// development flavour until verification lands.
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<bool> deidVerifiedProvider;

}  // namespace quorvane
