// The production entry point: what the program's embedding runs with the
// command-line arguments (which the application does not read).
#include <chrono>

#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/startup/startup.h"
#include "embedding/app/app_host.h"
#include "platform/db/database.h"
#include "platform/prefs/file_preferences.h"
#include "platform/sentry/sentry.h"

namespace quorvane {

platform::Future<void> main();

namespace {

// What the program keeps when its window closes, in this order.
void addShutdownSteps() {
    // Before the preferences: a finished keyring write updates the plain store.
    embedding::AppHost::addShutdownStep("credentials", [] { return SecureCredentialPreferences::shutdown(); });
    embedding::AppHost::addShutdownStep("preferences", [] { return platform::FilePreferences::shutdown(); });
    embedding::AppHost::addShutdownStep("local database", [] { return platform::DatabaseFactory::closeAll(); });
    embedding::AppHost::addShutdownStep("error reports", [] {
        platform::sentry::Sentry::flush(std::chrono::milliseconds(1500));
        return platform::makeReadyFuture();
    });
}

}  // namespace

void mainProd() {
    addShutdownSteps();
    runProductionEntryPoint(&main).ignore();
}

}  // namespace quorvane

QUORVANE_APP_ENTRY_POINT(&quorvane::mainProd)
