#include "app/services/auth/session/session_hooks.h"

#include "app/db/db_helper.h"
#include "app/services/auth/session/member_draft_purge.h"
#include "platform/sentry/sentry.h"

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;
using platform::makeReadyFuture;

namespace {

void recordPurgeStepFailure(const std::string& step) {
    try {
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
    } catch (...) {
    }
}

}  // namespace

std::function<Future<void>()> sessionPhotoDiskCachePurge;
std::function<Future<void>()> sessionDatabasePurge;
std::function<Future<void>()> sessionPushLogout;
std::function<Future<void>(std::optional<std::string>)> sessionDirectPushLogout;
std::function<Future<void>(std::string)> sessionDraftPurgeForUser;
std::function<Future<void>()> sessionDirectPushLogin;
std::function<Future<void>(std::shared_ptr<platform::Preferences>, std::string)> sessionResolvePendingPushTap;
std::function<void(const std::string&)> sessionPurgeStepFailed;
std::function<bool()> signedInShellMounted;
std::function<void()> signOutHardReload;
std::function<Future<void>(std::string, std::optional<std::string>)> sessionPushLogin;
std::function<Future<void>(platform::ProviderContainer&, std::string)> sessionFlushPendingInvitePhoto;

platform::Duration logoutStepTimeout;
platform::Duration directPushLogoutTimeout;
platform::Duration pendingPushTapTimeout;
platform::Duration logoutFlipWatchdog;
platform::Duration logoutTapBudget;
platform::Duration signOutRoutePoll;
platform::Duration sessionCredentialWriteLimit;

SessionPurgeSteps& sessionPurgeSteps() {
    static SessionPurgeSteps steps;
    return steps;
}

namespace {

void installDefaults() {
    sessionPhotoDiskCachePurge = [] { return makeReadyFuture(); };
    sessionDatabasePurge = [] { return DBHelper().clearDB(); };
    sessionPushLogout = [] { return makeReadyFuture(); };
    sessionDirectPushLogout = [](std::optional<std::string>) { return makeReadyFuture(); };
    sessionDraftPurgeForUser = [](std::string id) { return purgeMemberDrafts(std::move(id)); };
    sessionDirectPushLogin = [] { return makeReadyFuture(); };
    sessionResolvePendingPushTap = [](std::shared_ptr<platform::Preferences>, std::string) {
        return makeReadyFuture();
    };
    sessionPurgeStepFailed = recordPurgeStepFailure;
    signedInShellMounted = [] { return false; };
    signOutHardReload = [] {};
    sessionPushLogin = [](std::string, std::optional<std::string>) { return makeReadyFuture(); };
    sessionFlushPendingInvitePhoto = [](platform::ProviderContainer&, std::string) { return makeReadyFuture(); };
    sessionPurgeSteps() = SessionPurgeSteps{};

    logoutStepTimeout = 5s;
    directPushLogoutTimeout = 3s;
    pendingPushTapTimeout = 3s;
    logoutFlipWatchdog = 1s;
    logoutTapBudget = 20s;
    signOutRoutePoll = 50ms;
    sessionCredentialWriteLimit = 5s;
}

// The defaults are in place before any code of the session runs.
const bool defaultsInstalled = (installDefaults(), true);

}  // namespace

void resetSessionHooksForTest() { installDefaults(); }

}  // namespace quorvane
