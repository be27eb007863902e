#include "devserver/router.h"

#include <algorithm>

namespace quorvane::devserver {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ApiRequest::param(const std::string& name) const {
    auto it = pathParams.find(name);
    return it == pathParams.end() ? std::string() : it->second;
}

std::optional<std::string> ApiRequest::queryValue(const std::string& name) const {
    auto it = query.find(name);
    if (it == query.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ApiRequest::bearerToken() const {
    if (!authorization) return std::nullopt;
    std::string_view value = trim(*authorization);
    constexpr std::string_view kScheme = "Bearer";
    if (value.size() <= kScheme.size() || !equalsIgnoringAsciiCase(value.substr(0, kScheme.size()), kScheme) ||
        value[kScheme.size()] != ' ') {
        return std::nullopt;
    }
    std::string_view token = trim(value.substr(kScheme.size() + 1));
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

ApiReply jsonReply(nlohmann::ordered_json body, int status) {
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ApiReply errorReply(int status, std::string code, std::string message) {
    return jsonReply({{"error", std::move(code)}, {"message", std::move(message)}}, status);
}

ApiReply invalidRequest(std::string message) { return errorReply(400, "invalid_request", std::move(message)); }
ApiReply notFound(std::string message) { return errorReply(404, "not_found", std::move(message)); }
ApiReply forbidden(std::string message) { return errorReply(403, "forbidden", std::move(message)); }

std::optional<nlohmann::ordered_json> readJsonObject(const ApiRequest& request, ApiReply& error) {
    auto value = nlohmann::ordered_json::parse(request.body, nullptr, false);
    if (value.is_discarded()) {
        error = invalidRequest("The body is not valid JSON.");
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = invalidRequest("The body must be a JSON object.");
        return std::nullopt;
    }
    return value;
}

void Router::add(std::string method, std::string pattern, Access access, Handler handler) {
    routes_.push_back(Route{std::move(method), split(pattern), access, std::move(handler)});
}

std::vector<std::string> Router::split(std::string_view path) {
    std::vector<std::string> segments;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (true) {
        std::size_t slash = path.find('/');
        segments.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

bool Router::match(const Route& route, const std::vector<std::string>& segments,
                   std::map<std::string, std::string>& params) {
    if (route.segments.size() != segments.size()) return false;
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string& expected = route.segments[i];
        if (!expected.empty() && expected.front() == ':') {
            if (segments[i].empty()) return false;
            found[expected.substr(1)] = segments[i];
        } else if (expected != segments[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

ApiReply Router::dispatch(ApiRequest& request) const {
    const auto segments = split(request.path);
    bool pathKnown = false;
    for (const Route& route : routes_) {
        std::map<std::string, std::string> params;
        if (!match(route, segments, params)) continue;
        pathKnown = true;
        if (route.method != request.method) continue;
        request.pathParams = std::move(params);
        if (route.access == Access::member) {
            auto token = request.bearerToken();
            auto member = token && authenticate_ ? authenticate_(*token) : std::nullopt;
            if (!member) {
                ApiReply reply = errorReply(401, "invalid_token", "Sign in to continue.");
                reply.headers.emplace_back("WWW-Authenticate",
                                           token ? "Bearer error=\"invalid_token\"" : "Bearer");
                return reply;
            }
            request.memberId = *member;
        }
        return route.handler(request);
    }
    if (pathKnown) return errorReply(405, "method_not_allowed", "This method is not allowed here.");
    return notFound();
}

}  // namespace quorvane::devserver
