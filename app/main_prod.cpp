// The production entry point: what the program's embedding runs with the
// command-line arguments (which the application does not read).
#include "app/startup/startup.h"
#include "embedding/app/app_host.h"

namespace quorvane {

platform::Future<void> main();

void mainProd() { runProductionEntryPoint(&main).ignore(); }

}  // namespace quorvane

QUORVANE_APP_ENTRY_POINT(&quorvane::mainProd)
