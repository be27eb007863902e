#include "app/views/cases/export/deid_verified.h"

#include "app/flavors.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<bool> deidVerifiedProvider("deidVerifiedProvider",
                                                    [](platform::Ref) { return F::appFlavor == Flavor::dev; });

}  // namespace quorvane
