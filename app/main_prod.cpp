// The production entry point: what the program's embedding runs with the
// command-line arguments (which the application does not read).
#include "embedding/app/app_host.h"

namespace quorvane {

void main();

void mainProd() { main(); }

}  // namespace quorvane

QUORVANE_APP_ENTRY_POINT(&quorvane::mainProd)
