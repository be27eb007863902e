#pragma once
// The pieces of error reporting's privacy rules: what a report may carry is
// rebuilt from allow-listed parts, text is bounded and scrubbed, and a
// report's hint is emptied before the event leaves. `SentryService` wires
// them into the client; tests and fuzzers call them one by one.
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/error_reporting/sentry_service.h"

namespace quorvane::scrubbing {

using Event = SentryService::Event;
using Transaction = SentryService::Transaction;
using Breadcrumb = SentryService::Breadcrumb;
using Hint = SentryService::Hint;
using StackTrace = SentryService::StackTrace;

// -- release ---------------------------------------------------------------------
std::optional<std::string> resolveRelease(const SentryService::PackageInfoReader& read);
std::optional<std::string> resolveDist(const SentryService::PackageInfoReader& read);

// -- text ------------------------------------------------------------------------
std::optional<std::string> boundedLine(const std::optional<std::string>& text);
std::string stripQuery(std::string_view text);
std::optional<std::string> safeSpanText(const std::optional<std::string>& text);
std::optional<std::string> safeDiagnosticToken(const std::optional<std::string>& text);
std::optional<std::string> safeFunctionName(const std::optional<std::string>& text);
std::optional<std::string> safeSourceFile(const std::optional<std::string>& text);
std::optional<std::string> safeBaseName(const std::optional<std::string>& path);
std::optional<std::string> safeRouteText(const std::optional<std::string>& text);
std::optional<std::string> safeRouteTemplate(const std::optional<std::string>& text);
std::optional<std::string> safeTypeName(const std::optional<std::string>& text);
// A request body's key, kept in diagnostics when it is one of the keys the
// app's own requests send (`sentBodyKeys`); the body may be keyed by what
// the member typed.
std::optional<std::string> safeBodyKey(const std::string& key);
const std::vector<std::string>& sentBodyKeys();

// -- event rebuild -----------------------------------------------------------------
Event safeEvent(const Event& event);
platform::sentry::SentryException safeException(const platform::sentry::SentryException& exception,
                                                const std::exception_ptr& eventError);
std::optional<std::string> safeExceptionValue(const std::exception_ptr& error);
std::optional<platform::sentry::Mechanism> safeMechanism(const std::optional<platform::sentry::Mechanism>& mechanism);
std::optional<StackTrace> safeStackTrace(const std::optional<StackTrace>& trace);
platform::sentry::StackFrame safeStackFrame(const platform::sentry::StackFrame& frame);
std::optional<platform::sentry::DebugMeta> safeDebugMeta(const std::optional<platform::sentry::DebugMeta>& meta);
std::optional<platform::sentry::Message> safeMessage(const std::optional<platform::sentry::Message>& message);
std::vector<std::string> safeFingerprint(const std::vector<std::string>& fingerprint);
std::optional<platform::sentry::StringMap> safeTags(const platform::sentry::StringMap& tags);
std::optional<platform::sentry::User> safeUser(const std::optional<platform::sentry::User>& user);
platform::sentry::Contexts safeContexts(const platform::sentry::Contexts& contexts);
std::optional<platform::sentry::TraceContext> scrubTraceContext(
    const std::optional<platform::sentry::TraceContext>& trace);
std::optional<platform::sentry::ValueMap> safeSpanData(const platform::sentry::ValueMap& data);
std::optional<std::vector<Breadcrumb>> safeCrumbs(const std::vector<Breadcrumb>& crumbs);
std::optional<platform::sentry::ValueMap> allowlistedCrumbData(const std::optional<platform::sentry::ValueMap>& data);
Transaction safeTransaction(const Transaction& transaction);

// -- client hooks --------------------------------------------------------------------
std::optional<Breadcrumb> scrubCrumbBeforeScope(Breadcrumb crumb);
std::optional<Breadcrumb> scrubCrumb(Breadcrumb crumb);
void clearHint(Hint& hint);
std::optional<Event> scrubBeforeSend(Event event, Hint& hint);
std::optional<Transaction> scrubBeforeSendTransaction(Transaction transaction, Hint& hint);
std::optional<Breadcrumb> scrubBeforeBreadcrumb(std::optional<Breadcrumb> crumb, Hint& hint);

// -- noise and transport failures ------------------------------------------------------
bool isWrongPassword(std::optional<int> status, const std::optional<std::string>& code);
std::optional<std::string> machineErrorCodeOf(const nlohmann::ordered_json* body);
// A server's error code as a report may carry it: one of the codes the
// backend contract names (or "http_" and a status), else "<code>". A code
// is the server's word: any other could be whatever the request held.
std::optional<std::string> reportedErrorCode(const std::optional<std::string>& code);
const std::vector<std::string>& knownErrorCodes();

}  // namespace quorvane::scrubbing
