#include "app/api/poll_etag_interceptor.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"

namespace quorvane {

using platform::RequestOptions;
using platform::RequestStep;
using platform::Response;
using platform::ResponseData;
using platform::ResponseStep;

namespace {

struct PollRoute {
    const char* method;
    const char* pattern;
    pcre2_code* code = nullptr;
};

std::vector<PollRoute>& pollRoutes() {
    // Compiled once and kept for the life of the process (never destroyed,
    // so the compiled patterns stay reachable rather than leak at exit).
    static std::vector<PollRoute>& routes = *new std::vector<PollRoute>([] {
        std::vector<PollRoute> r = {
            {"GET", "/chat/messages/unread_count/[^/]+/[^/]+/?$"},
            {"GET", "/chat/messages/unread_count/[^/]+/?$"},
            {"GET", "/chat/chat_rooms/by_user/[^/]+/?$"},
            {"POST", "/chat/messages/batch/last_messages/?$"},
            {"POST", "/follows/batch/by_following_ids/?$"},
            {"GET", "/notifications/by_user/[^/]+/?$"},
            {"GET", "/chat/messages/batch/unread_counts/?$"},
        };
        for (auto& route : r) {
            int err = 0;
            PCRE2_SIZE offset = 0;
            route.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(route.pattern), PCRE2_ZERO_TERMINATED,
                                       PCRE2_DOLLAR_ENDONLY | PCRE2_UTF, &err, &offset, nullptr);
        }
        return r;
    }());
    return routes;
}

bool matches(pcre2_code* code, std::string_view text) {
    if (!code) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NO_UTF_CHECK, md,
                         nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}


bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// The cache key a poll's request carried, read in place.
const std::string* pollKeyOf(const Response& response) {
    auto it = response.requestOptions.extra.find("pollEtagKey");
    if (it == response.requestOptions.extra.end()) return nullptr;
    return std::get_if<std::string>(&it->second);
}

}  // namespace

const std::shared_ptr<PollEtagInterceptor>& PollEtagInterceptor::instance() {
    static const std::shared_ptr<PollEtagInterceptor> one = std::make_shared<PollEtagInterceptor>();
    return one;
}

bool PollEtagInterceptor::isPollRoute(std::string_view method, std::string_view path) {
    // Every poll route holds one of these: most requests are told apart
    // without the patterns.
    if (path.find("/chat/") == std::string_view::npos && path.find("/follows/") == std::string_view::npos &&
        path.find("/notifications/") == std::string_view::npos)
        return false;
    std::string m = platform::asciiUpper(method);
    if (!validUtf8(path)) return false;
    for (const auto& route : pollRoutes())
        if (m == route.method && matches(route.code, path)) return true;
    return false;
}

std::optional<std::string> PollEtagInterceptor::keyFor(const RequestOptions& options) {
    std::string method = platform::asciiUpper(options.method);
    std::string auth;
    for (const auto& [name, value] : options.headers) {
        if (platform::Headers::nameEquals(name, "authorization")) {
            auth = value;
            break;
        }
    }
    std::string body;
    if (method != "GET") {
        switch (options.data.kind()) {
            case platform::RequestData::Kind::text: body = *options.data.textValue(); break;
            case platform::RequestData::Kind::none: body = "null"; break;
            case platform::RequestData::Kind::json:
                try {
                    body = options.data.jsonValue()->dump();
                } catch (const std::exception&) {
                    return std::nullopt;
                }
                break;
            default: return std::nullopt;
        }
    }
    return method + " " + options.uri() + " " + std::to_string(std::hash<std::string>{}(auth)) + " " + body;
}

void PollEtagInterceptor::prepare(RequestOptions& options) {
    // The query goes after the path, so the path is read without encoding it.
    std::string joined;
    if (!isPollRoute(options.method, platform::joinedUriPath(options.baseUrl, options.path, joined))) return;
    auto key = keyFor(options);
    if (!key) return;
    auto it = index_.find(*key);
    // Only an ETag this cache can answer for: a replay after a 401 carries the
    // one of its first pass under a key (a new bearer) with no entry.
    if (it != index_.end())
        options.headers.set("If-None-Match", it->second->second.etag);
    else
        options.headers.remove("If-None-Match");
    options.extra["pollEtagKey"] = std::move(*key);
    auto before = options.validateStatus;
    options.validateStatus = [before](int status) {
        if (status == 304) return true;
        return before ? before(status) : (status >= 200 && status < 300);
    };
}

bool PollEtagInterceptor::passRequest(RequestOptions& options) {
    prepare(options);
    return true;
}

platform::Future<RequestStep> PollEtagInterceptor::onRequest(RequestOptions options) {
    prepare(options);
    return platform::makeReadyFuture(RequestStep::next(std::move(options)));
}

void PollEtagInterceptor::remember(const std::string& key, const Response& response) {
    auto etag = response.headers.value("etag");
    erase(key);
    if (!etag || etag->empty()) return;
    Held held;
    held.etag = *etag;
    try {
        switch (response.data.kind()) {
            case ResponseData::Kind::json:
                held.body = response.data.json()->dump();
                held.kind = Held::Kind::json;
                store(key, std::move(held));
                break;
            case ResponseData::Kind::text:
                held.body = nlohmann::ordered_json(*response.data.text()).dump();
                held.kind = Held::Kind::text;
                store(key, std::move(held));
                break;
            case ResponseData::Kind::none:
                held.body = "null";
                held.kind = Held::Kind::none;
                store(key, std::move(held));
                break;
            default: break;  // bytes and streams are not kept
        }
    } catch (const std::exception&) {
        // Not encodable: this poll stays uncached.
        platform::noteIgnoredFailure("poll answer caching", std::current_exception());
    }
}

bool PollEtagInterceptor::passResponse(Response& response) {
    const auto* key = pollKeyOf(response);
    if (!key) return true;
    // The remembered answer for a 304 is built by onResponse.
    if (response.statusCode == 304) return false;
    if (response.statusCode == 200) remember(*key, response);
    return true;
}

platform::Future<ResponseStep> PollEtagInterceptor::onResponse(Response response) {
    const auto* found = pollKeyOf(response);
    if (!found) return platform::makeReadyFuture(ResponseStep::next(std::move(response)));
    const std::string key = *found;
    if (response.statusCode == 304) {
        auto held = take(key);
        if (!held) {
            auto failure = platform::VexoException::badResponse(response.requestOptions, response);
            return platform::makeReadyFuture(ResponseStep::reject(std::move(failure), true));
        }
        Response answer;
        answer.data = held->decode();
        answer.requestOptions = response.requestOptions;
        answer.statusCode = 200;
        answer.statusMessage = "OK";
        answer.isRedirect = false;
        answer.headers = response.headers;
        answer.realUri = response.realUri;
        answer.extra = response.extra;
        answer.extra["fromPollEtagCache"] = true;
        store(key, std::move(*held));
        return platform::makeReadyFuture(ResponseStep::next(std::move(answer)));
    }
    if (response.statusCode == 200) remember(key, response);
    return platform::makeReadyFuture(ResponseStep::next(std::move(response)));
}

ResponseData PollEtagInterceptor::Held::decode() const {
    auto value = nlohmann::ordered_json::parse(body, nullptr, false);
    switch (kind) {
        case Kind::none: return ResponseData();
        case Kind::text:
            if (value.is_string()) return ResponseData::fromText(value.get<std::string>());
            break;
        case Kind::json: break;
    }
    return ResponseData::fromJson(std::make_shared<const nlohmann::ordered_json>(std::move(value)));
}

void PollEtagInterceptor::store(const std::string& key, Held held) {
    erase(key);
    order_.emplace_back(key, std::move(held));
    index_[key] = std::prev(order_.end());
    while (order_.size() > capacity) {
        index_.erase(order_.front().first);
        order_.pop_front();
    }
}

std::optional<PollEtagInterceptor::Held> PollEtagInterceptor::take(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    Held held = std::move(it->second->second);
    order_.erase(it->second);
    index_.erase(it);
    return held;
}

void PollEtagInterceptor::erase(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    order_.erase(it->second);
    index_.erase(it);
}

void PollEtagInterceptor::clear() {
    order_.clear();
    index_.clear();
}

}  // namespace quorvane
