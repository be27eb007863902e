#include "app/api/grpc_remote_flags.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "platform/http/url.h"
#include "platform/state/providers.h"

namespace quorvane {

using json = nlohmann::ordered_json;

namespace {
std::string trimLower(const std::string& s) {
    gchar* stripped = g_strstrip(g_strdup(s.c_str()));
    gchar* lowered = g_utf8_validate(stripped, -1, nullptr) ? g_utf8_strdown(stripped, -1) : g_ascii_strdown(stripped, -1);
    std::string out = lowered;
    g_free(lowered);
    g_free(stripped);
    return out;
}

const std::shared_ptr<const json>& emptyObject() {
    static const std::shared_ptr<const json> empty = std::make_shared<const json>(json::object());
    return empty;
}
}  // namespace

RemoteFlags::RemoteFlags() : map_(emptyObject()) {}

RemoteFlags RemoteFlags::fromJsonObject(const json& object) {
    RemoteFlags flags;
    if (!object.is_object()) return flags;
    auto copy = std::make_shared<json>(json::object());
    for (const auto& item : object.items()) (*copy)[item.key()] = item.value();
    flags.map_ = std::move(copy);
    return flags;
}

bool RemoteFlags::empty() const { return map_->empty(); }
std::size_t RemoteFlags::size() const { return map_->size(); }

const json* RemoteFlags::value(const std::string& key) const {
    auto it = map_->find(key);
    return it == map_->end() ? nullptr : &*it;
}

std::optional<std::string> RemoteFlags::text(const std::string& key) const {
    const json* v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::vector<std::string> RemoteFlags::keys() const {
    std::vector<std::string> out;
    for (const auto& item : map_->items()) out.push_back(item.key());
    return out;
}

bool RemoteFlags::operator==(const RemoteFlags& other) const { return *map_ == *other.map_; }

bool RemoteFlags::switchOn(const std::string& key) const {
    auto t = text(key);
    return t && trimLower(*t) == "on";
}

bool RemoteFlags::perfTraceEnabled() const {
    auto t = text("perf_trace");
    return !(t && trimLower(*t) == "off");
}

std::string RemoteFlags::pmsPracticeSetupUrl() const {
    auto t = text("pms_practice_setup_url");
    if (!t) return "";
    auto origin = platform::uriOrigin(*t);
    if (!origin || origin->scheme != "https" || origin->host.empty()) return "";
    return *t;
}

const std::vector<GrpcArea>& allGrpcAreas() {
    static const std::vector<GrpcArea> areas = {
        GrpcArea::chat,  GrpcArea::notifications, GrpcArea::feed,      GrpcArea::posts,   GrpcArea::spaces,
        GrpcArea::profiles, GrpcArea::users,     GrpcArea::organizations, GrpcArea::galleries, GrpcArea::invites,
        GrpcArea::schedules, GrpcArea::jobs,     GrpcArea::cbde,      GrpcArea::locations, GrpcArea::assistant,
    };
    return areas;
}

const char* grpcAreaName(GrpcArea area) {
    switch (area) {
        case GrpcArea::chat: return "chat";
        case GrpcArea::notifications: return "notifications";
        case GrpcArea::feed: return "feed";
        case GrpcArea::posts: return "posts";
        case GrpcArea::spaces: return "spaces";
        case GrpcArea::profiles: return "profiles";
        case GrpcArea::users: return "users";
        case GrpcArea::organizations: return "organizations";
        case GrpcArea::galleries: return "galleries";
        case GrpcArea::invites: return "invites";
        case GrpcArea::schedules: return "schedules";
        case GrpcArea::jobs: return "jobs";
        case GrpcArea::cbde: return "cbde";
        case GrpcArea::locations: return "locations";
        case GrpcArea::assistant: return "assistant";
    }
    return "";
}

std::string flagKey(GrpcArea area) { return std::string("grpc_") + grpcAreaName(area); }

const char* grpcModeName(GrpcMode mode) {
    switch (mode) {
        case GrpcMode::off: return "off";
        case GrpcMode::shadow: return "shadow";
        case GrpcMode::on: return "on";
    }
    return "off";
}

std::optional<GrpcMode> tryParseGrpcMode(const std::string& text) {
    std::string t = trimLower(text);
    if (t == "off") return GrpcMode::off;
    if (t == "shadow") return GrpcMode::shadow;
    if (t == "on") return GrpcMode::on;
    return std::nullopt;
}

std::optional<GrpcMode> tryParseGrpcMode(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return tryParseGrpcMode(value->get<std::string>());
}

GrpcMode resolveGrpcMode(GrpcArea area, const RemoteFlags& flags, const std::string& defaultMode) {
    if (auto m = tryParseGrpcMode(flags.value(flagKey(area)))) return *m;
    if (auto m = tryParseGrpcMode(defaultMode)) return *m;
    return GrpcMode::off;
}

GrpcMode resolveGrpcMode(GrpcArea area, const RemoteFlags& flags) {
    return resolveGrpcMode(area, flags, apiConfig().defaultGrpcMode);
}

std::optional<std::chrono::milliseconds> grpcRemoteFlagsRetry(int retryCount) {
    if (retryCount < 0 || retryCount >= 3) return std::nullopt;
    return std::chrono::milliseconds(2000 << retryCount);
}

GrpcFlagSource::~GrpcFlagSource() = default;

RestGrpcFlagSource::RestGrpcFlagSource(std::shared_ptr<platform::Vexo> client) : client_(std::move(client)) {}

RemoteFlags RestGrpcFlagSource::parseBody(const platform::ResponseData& body) {
    const json* decoded = body.json();
    if (!decoded || !decoded->is_object()) return RemoteFlags();
    auto flags = decoded->find("flags");
    if (flags != decoded->end() && flags->is_object()) return RemoteFlags::fromJsonObject(*flags);
    return RemoteFlags::fromJsonObject(*decoded);
}

platform::Future<RemoteFlags> RestGrpcFlagSource::fetch() {
    return client_->get("/app/flags").then([](const platform::Response& r) { return parseBody(r.data); });
}

const platform::Provider<RemoteFlagsSessionState> remoteFlagsSessionStateProvider(
    "remoteFlagsSessionStateProvider", [](platform::Ref) { return RemoteFlagsSessionState{}; }, platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<GrpcFlagSource>> grpcFlagSourceProvider(
    "grpcFlagSourceProvider",
    [](platform::Ref ref) -> std::shared_ptr<GrpcFlagSource> {
        return std::make_shared<RestGrpcFlagSource>(ref.read(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

platform::Future<RemoteFlags> GrpcRemoteFlags::build() {
    RemoteFlagsSessionState session = ref().watch(remoteFlagsSessionStateProvider);
    if (!session.signedIn) return platform::makeReadyFuture(RemoteFlags());
    return ref().read(grpcFlagSourceProvider)->fetch();
}

const platform::AsyncNotifierProvider<GrpcRemoteFlags> grpcRemoteFlagsProvider(
    "grpcRemoteFlagsProvider", platform::Lifetime::kept,
    [](int retryCount, std::exception_ptr) -> std::optional<platform::Duration> {
        auto wait = grpcRemoteFlagsRetry(retryCount);
        if (!wait) return std::nullopt;
        return std::chrono::duration_cast<platform::Duration>(*wait);
    });

const platform::ProviderFamily<GrpcMode, GrpcArea> grpcModeProvider(
    "grpcModeProvider", [](platform::Ref ref, GrpcArea area) {
        const auto& flags = ref.watch(grpcRemoteFlagsProvider);
        RemoteFlags map;
        if (!flags.isLoading() && !flags.hasError() && flags.hasValue()) map = *flags.valueOrNull();
        return resolveGrpcMode(area, map, ref.read(apiConfigProvider).defaultGrpcMode);
    });

}  // namespace quorvane
