#include "app/services/auth/session/session_hooks.h"

#include "app/db/db_helper.h"
#include "app/services/auth/session/member_draft_purge.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"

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
Future<void> purgeDatabase() { return DBHelper().clearDB(); }
Future<void> noPushLogout(std::optional<std::string>) { return makeReadyFuture(); }
Future<void> purgeDrafts(std::string id) { return purgeMemberDrafts(std::move(id)); }
Future<void> noPendingTap(std::shared_ptr<platform::Preferences>, std::string) { return makeReadyFuture(); }
bool shellNotMounted() { return false; }
void noReload() {}
Future<void> noPushLogin(std::string, std::optional<std::string>) { return makeReadyFuture(); }
Future<void> noInvitePhoto(platform::ProviderContainer&, std::string) { return makeReadyFuture(); }

}  // namespace

constinit SessionHook<Future<void>()> sessionPhotoDiskCachePurge{&nothingToDo};
constinit SessionHook<Future<void>()> sessionDatabasePurge{&purgeDatabase};
constinit SessionHook<Future<void>()> sessionPushLogout{&nothingToDo};
constinit SessionHook<Future<void>(std::optional<std::string>)> sessionDirectPushLogout{&noPushLogout};
constinit SessionHook<Future<void>(std::string)> sessionDraftPurgeForUser{&purgeDrafts};
constinit SessionHook<Future<void>()> sessionDirectPushLogin{&nothingToDo};
constinit SessionHook<Future<void>(std::shared_ptr<platform::Preferences>, std::string)> sessionResolvePendingPushTap{
    &noPendingTap};
constinit SessionHook<void(const std::string&)> sessionPurgeStepFailed{&recordPurgeStepFailure};
constinit SessionHook<bool()> signedInShellMounted{&shellNotMounted};
constinit SessionHook<void()> signOutHardReload{&noReload};
constinit SessionHook<Future<void>(std::string, std::optional<std::string>)> sessionPushLogin{&noPushLogin};
constinit SessionHook<Future<void>(platform::ProviderContainer&, std::string)> sessionFlushPendingInvitePhoto{
    &noInvitePhoto};

constinit platform::Duration logoutStepTimeout = 5s;
constinit platform::Duration directPushLogoutTimeout = 3s;
constinit platform::Duration pendingPushTapTimeout = 3s;
constinit platform::Duration logoutFlipWatchdog = 1s;
constinit platform::Duration logoutTapBudget = 20s;
constinit platform::Duration signOutRoutePoll = 50ms;
constinit platform::Duration sessionCredentialWriteLimit = 5s;

SessionPurgeSteps& sessionPurgeSteps() {
    static SessionPurgeSteps steps;
    return steps;
}

void resetSessionHooksForTest() {
    sessionPhotoDiskCachePurge.reset();
    sessionDatabasePurge.reset();
    sessionPushLogout.reset();
    sessionDirectPushLogout.reset();
    sessionDraftPurgeForUser.reset();
    sessionDirectPushLogin.reset();
    sessionResolvePendingPushTap.reset();
    sessionPurgeStepFailed.reset();
    signedInShellMounted.reset();
    signOutHardReload.reset();
    sessionPushLogin.reset();
    sessionFlushPendingInvitePhoto.reset();
    sessionPurgeSteps() = SessionPurgeSteps{};

    logoutStepTimeout = 5s;
    directPushLogoutTimeout = 3s;
    pendingPushTapTimeout = 3s;
    logoutFlipWatchdog = 1s;
    logoutTapBudget = 20s;
    signOutRoutePoll = 50ms;
    sessionCredentialWriteLimit = 5s;
}

}  // namespace quorvane
