// The main start-up of the application library, run by error reporting once
// its client is set up.
#include "app/startup/startup.h"

namespace quorvane {

platform::Future<void> main() { return runMainStartup(productionStartupSteps()); }

}  // namespace quorvane
