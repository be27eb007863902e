#include "app/services/auth/session/session_hooks.h"

#include "app/db/db_helper.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;
using platform::makeReadyFuture;

namespace {

void recordPurgeStepFailure(const std::string& step) {
    platform::bestEffort("purge step report", [&] {
        platform::sentry::Breadcrumb crumb;
        crumb.message = "session purge: step failed: " + step;
        crumb.category = "auth";
        crumb.level = platform::sentry::Level::warning;
        platform::sentry::Sentry::addBreadcrumb(std::move(crumb));
        // The step's name is an identifier of the purge's own code; any other
        // text leaves the report without it.
        platform::sentry::Message message;
        message.templateText = platform::sentry::MessageTemplate::withIdentifier("session purge step failed: ", step)
                                   .value_or(platform::sentry::MessageTemplate("session purge step failed"));
        platform::sentry::Sentry::captureMessage(std::move(message), platform::sentry::Level::warning);
    });
}

Future<void> nothingToDo() { return makeReadyFuture(); }

}  // namespace

SessionSteps::SessionSteps()
    : photoDiskCachePurge([](platform::ProviderContainer&) { return makeReadyFuture(); }),
      databasePurge([](platform::ProviderContainer& c) { return dbHelperOf(c).clearDB(); }),
      pushLogout(nothingToDo),
      directPushLogout([](std::optional<std::string>) { return makeReadyFuture(); }),
      draftPurgeForUser([](platform::ProviderContainer&, std::string) { return makeReadyFuture(); }),
      directPushLogin(nothingToDo),
      resolvePendingPushTap([](std::shared_ptr<platform::Preferences>, std::string) { return makeReadyFuture(); }),
      purgeStepFailed(recordPurgeStepFailure),
      signedInShellMounted(
          [](platform::ProviderContainer& c) { return platform::read(c, signedInShellShownProvider); }),
      signOutHardReload([] {}),
      pushLogin([](std::string, std::optional<std::string>) { return makeReadyFuture(); }),
      flushPendingInvitePhoto([](platform::ProviderContainer&, std::string) { return makeReadyFuture(); }),
      logoutStepTimeout(5s),
      directPushLogoutTimeout(3s),
      pendingPushTapTimeout(3s),
      logoutFlipWatchdog(1s),
      logoutTapBudget(20s),
      signOutRoutePoll(50ms),
      sessionCredentialWriteLimit(5s) {}

const platform::Provider<std::shared_ptr<const SessionSteps>> sessionStepsProvider(
    "sessionStepsProvider", [](platform::Ref) { return std::make_shared<const SessionSteps>(); },
    platform::Lifetime::kept);

std::shared_ptr<const SessionSteps> sessionStepsOf(platform::ProviderContainer& container) {
    return platform::read(container, sessionStepsProvider);
}

const platform::StateProvider<bool> signedInShellShownProvider("signedInShellShownProvider",
                                                               [](platform::Ref) { return false; },
                                                               platform::Lifetime::kept);

}  // namespace quorvane
