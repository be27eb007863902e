#pragma once
// The backend's remote flags: one map fetched with GET "/app/flags", read for
// the transport mode of each backend area and for feature switches.
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/http/vexo.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

// The flag map: text keys to JSON values of any kind. Empty: no flag set.
class RemoteFlags {
public:
    RemoteFlags();
    // The entries of a JSON object, in order; anything else gives the empty map.
    static RemoteFlags fromJsonObject(const nlohmann::ordered_json& object);

    bool empty() const;
    std::size_t size() const;
    // The value under `key`, or null.
    const nlohmann::ordered_json* value(const std::string& key) const;
    // The value under `key` when it is text.
    std::optional<std::string> text(const std::string& key) const;
    std::vector<std::string> keys() const;
    bool operator==(const RemoteFlags& other) const;

    // A switch: on only when its value is text that, trimmed and lower-cased, is "on".
    bool switchOn(const std::string& key) const;
    // "perf_trace": on unless its value is the text "off" (any case, trimmed).
    bool perfTraceEnabled() const;
    // "pms_practice_setup_url" when it is an https URL with a host, else "".
    std::string pmsPracticeSetupUrl() const;

private:
    std::shared_ptr<const nlohmann::ordered_json> map_;  // always an object
};

enum class GrpcArea {
    chat,
    notifications,
    feed,
    posts,
    spaces,
    profiles,
    users,
    organizations,
    galleries,
    invites,
    schedules,
    jobs,
    cbde,
    locations,
    assistant,
};
const std::vector<GrpcArea>& allGrpcAreas();
const char* grpcAreaName(GrpcArea area);
// "grpc_" followed by the area's name.
std::string flagKey(GrpcArea area);

// In this order: off below shadow below on.
enum class GrpcMode { off, shadow, on };
const char* grpcModeName(GrpcMode mode);
// Only text counts: trimmed, lower-cased "off", "shadow" or "on".
std::optional<GrpcMode> tryParseGrpcMode(const nlohmann::ordered_json* value);
std::optional<GrpcMode> tryParseGrpcMode(const std::string& text);

// The area's flag, else the build-time default mode, else off.
GrpcMode resolveGrpcMode(GrpcArea area, const RemoteFlags& flags, const std::string& defaultMode);
GrpcMode resolveGrpcMode(GrpcArea area, const RemoteFlags& flags);

// Wait before the next fetch after `retryCount` retries: 2, 4, 8 s; then none.
std::optional<std::chrono::milliseconds> grpcRemoteFlagsRetry(int retryCount);

class GrpcFlagSource {
public:
    virtual ~GrpcFlagSource();
    virtual platform::Future<RemoteFlags> fetch() = 0;
};

// GET "/app/flags" through the shared REST client; the body bare or under "flags".
class RestGrpcFlagSource : public GrpcFlagSource {
public:
    explicit RestGrpcFlagSource(std::shared_ptr<platform::Vexo> client);
    platform::Future<RemoteFlags> fetch() override;
    // The flag map of an answer's body.
    static RemoteFlags parseBody(const platform::ResponseData& body);

private:
    std::shared_ptr<platform::Vexo> client_;
};

// What the flags follow of the session: whether a member is signed in, and
// how many sessions have ended. The session services override it; until
// then nobody is signed in and no flag is fetched.
struct RemoteFlagsSessionState {
    bool signedIn = false;
    std::uint64_t sessionEnds = 0;
    bool operator==(const RemoteFlagsSessionState&) const = default;
};
extern const platform::Provider<RemoteFlagsSessionState> remoteFlagsSessionStateProvider;

// A RestGrpcFlagSource over the client of the API base URL, read once.
extern const platform::Provider<std::shared_ptr<GrpcFlagSource>> grpcFlagSourceProvider;

// The flag map: empty while signed out, fetched again on every change of the
// session state; a failed fetch is retried after 2, 4 and 8 seconds.
class GrpcRemoteFlags : public platform::AsyncNotifier<RemoteFlags> {
public:
    platform::Future<RemoteFlags> build() override;
};
extern const platform::AsyncNotifierProvider<GrpcRemoteFlags> grpcRemoteFlagsProvider;

// The mode of an area: from the held map; the empty map while loading or failed.
extern const platform::ProviderFamily<GrpcMode, GrpcArea> grpcModeProvider;

}  // namespace quorvane
