#include "devserver/server/router.h"

#include "devserver/server/crypto.h"

#include <algorithm>
#include <set>
#include <stdexcept>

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

// Whether `text` holds a C0 or C1 control character, or DEL.
bool hasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF): what a JSON answer can carry.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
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

std::optional<std::string> ApiRequest::bearerToken() const { return bearerTokenOf(authorization); }

bool ApiRequest::mayRead(std::string_view resource, std::string_view id) const {
    return readOutcome(resource, id) == AccessOutcome::allowed;
}

AccessOutcome ApiRequest::readOutcome(std::string_view resource, std::string_view id) const {
    return gate == nullptr ? AccessOutcome::forbidden : gate->mayRead(resource, id, memberId);
}

std::optional<std::string> bearerTokenOf(const std::optional<std::string>& authorization) {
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

ApiReply jsonReplyWithEtag(const ApiRequest& request, nlohmann::ordered_json body) {
    const std::string etag = "\"" + sha256Hex(body.dump()).substr(0, 32) + "\"";
    ApiReply reply;
    auto seen = request.headers.find("if-none-match");
    if (seen != request.headers.end() && seen->second == etag) {
        reply.status = 304;
        reply.body = nullptr;
    } else {
        reply.body = std::move(body);
    }
    reply.headers.push_back({"ETag", etag});
    return reply;
}

ApiReply eventStreamReply(std::shared_ptr<SseStream> stream, StreamSlots* slots) {
    ApiReply reply;
    reply.events = std::move(stream);
    reply.eventSlots = slots;
    return reply;
}

ApiReply errorReply(int status, std::string code, std::string message) {
    return jsonReply({{"error", std::move(code)}, {"message", std::move(message)}}, status);
}

ApiReply invalidRequest(std::string message) { return errorReply(400, "invalid_request", std::move(message)); }
ApiReply notFound(std::string message) { return errorReply(404, "not_found", std::move(message)); }
ApiReply forbidden(std::string message) { return errorReply(403, "forbidden", std::move(message)); }

ApiReply possiblePhi(std::string field, std::string message) {
    nlohmann::ordered_json refusal{{"error", "possible_phi"},
                                   {"code", "possible_phi"},
                                   {"field", std::move(field)},
                                   {"message", std::move(message)},
                                   {"signals", nlohmann::ordered_json::array({"patient_reference"})}};
    return jsonReply(std::move(refusal), 422);
}

std::optional<std::string> bodyText(const nlohmann::ordered_json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<nlohmann::ordered_json> readJsonObject(const ApiRequest& request, ApiReply& error) {
    ClientJsonFault fault = ClientJsonFault::none;
    auto value = parseClientJson(request.body, &fault);
    if (fault == ClientJsonFault::tooDeep) {
        error = invalidRequest("The body is nested too deeply.");
        return std::nullopt;
    }
    if (fault == ClientJsonFault::tooLarge) {
        error = errorReply(413, "payload_too_large", "The body is too large.");
        return std::nullopt;
    }
    if (!value) {
        error = invalidRequest("The body is not valid JSON.");
        return std::nullopt;
    }
    if (!value->is_object()) {
        error = invalidRequest("The body must be a JSON object.");
        return std::nullopt;
    }
    return value;
}

ApiReply invalidField(const std::string& field, const std::string& message) {
    ApiReply reply = invalidRequest(message);
    reply.body["field"] = field;
    return reply;
}

std::size_t maxLengthOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::id: return kMaxIdLength;
        case FieldKind::name: return kMaxNameLength;
        case FieldKind::title: return kMaxTitleLength;
        case FieldKind::freeText: break;
    }
    return kMaxFreeTextLength;
}

std::optional<std::string> textKindFault(std::string_view text, FieldKind kind) {
    if (text.size() > maxLengthOf(kind)) return "is longer than " + std::to_string(maxLengthOf(kind)) + " characters.";
    if (kind != FieldKind::freeText && hasControlCharacter(text)) return std::string("must not hold control characters.");
    return std::nullopt;
}

const nlohmann::ordered_json* BodyFields::find(const char* key) const {
    if (!body_.is_object()) return nullptr;
    auto it = body_.find(key);
    return it == body_.end() || it->is_null() ? nullptr : &*it;
}

std::string BodyFields::pathOf(const char* key) const { return path_.empty() ? std::string(key) : path_ + "." + key; }

void BodyFields::fail(const char* key, const std::string& message) {
    const std::string field = pathOf(key);
    if (!*fault_) *fault_ = invalidField(field, "\"" + field + "\" " + message);
}

std::optional<std::string> BodyFields::checkedText(const char* key, std::size_t maxLength, std::optional<FieldKind> kind) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) {
        fail(key, "must be text.");
        return std::nullopt;
    }
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > maxLength) {
        fail(key, "is longer than " + std::to_string(maxLength) + " characters.");
        return std::nullopt;
    }
    if (kind && *kind != FieldKind::freeText) {
        if (auto why = textKindFault(text, *kind)) {
            fail(key, *why);
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::string> BodyFields::text(const char* key, FieldKind kind) {
    return checkedText(key, maxLengthOf(kind), kind);
}

std::optional<std::string> BodyFields::text(const char* key, FieldKind kind, std::size_t maxLength) {
    return checkedText(key, std::min(maxLength, maxLengthOf(kind)), kind);
}

std::optional<std::string> BodyFields::text(const char* key, std::size_t maxLength) {
    return checkedText(key, maxLength, std::nullopt);
}

std::string BodyFields::requiredText(const char* key, FieldKind kind) {
    return requiredText(key, kind, maxLengthOf(kind));
}

std::string BodyFields::requiredText(const char* key, FieldKind kind, std::size_t maxLength) {
    const bool present = find(key) != nullptr;
    return required(key, present, text(key, kind, maxLength));
}

std::string BodyFields::requiredText(const char* key, std::size_t maxLength) {
    const bool present = find(key) != nullptr;
    return required(key, present, text(key, maxLength));
}

std::string BodyFields::required(const char* key, bool present, std::optional<std::string> value) {
    // A present field that was refused already names its own fault.
    if (present && !value) return {};
    if (!value || value->empty()) {
        fail(key, "is required.");
        return {};
    }
    return std::move(*value);
}

std::optional<bool> BodyFields::flag(const char* key) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) {
        fail(key, "must be true or false.");
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::int64_t> BodyFields::whole(const char* key, std::int64_t low, std::int64_t high) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    const std::string range = "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ".";
    // Unsigned numbers past the signed range are too large whatever the range.
    if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(high))) {
        fail(key, range);
        return std::nullopt;
    }
    const auto number = value->get<std::int64_t>();
    if (number < low || number > high) {
        fail(key, range);
        return std::nullopt;
    }
    return number;
}

std::optional<std::vector<std::string>> BodyFields::texts(const char* key, std::size_t maxItems, FieldKind kind) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array() || value->size() > maxItems) {
        fail(key, "must be a list of at most " + std::to_string(maxItems) + " texts.");
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            fail(key, "must be a list of texts.");
            return std::nullopt;
        }
        const auto& text = item.get_ref<const std::string&>();
        if (auto why = textKindFault(text, kind)) {
            fail(key, "item " + std::to_string(out.size()) + " " + *why);
            return std::nullopt;
        }
        out.push_back(text);
    }
    return out;
}

std::optional<BodyFields> BodyFields::object(const char* key) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_object()) {
        fail(key, "must be an object.");
        return std::nullopt;
    }
    return BodyFields(*value, pathOf(key), fault_);
}

std::optional<std::vector<BodyFields>> BodyFields::objects(const char* key, std::size_t maxItems) {
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array() || value->size() > maxItems) {
        fail(key, "must be a list of at most " + std::to_string(maxItems) + " objects.");
        return std::nullopt;
    }
    std::vector<BodyFields> out;
    for (std::size_t i = 0; i < value->size(); ++i) {
        const std::string item = pathOf(key) + "[" + std::to_string(i) + "]";
        if (!(*value)[i].is_object()) {
            if (!*fault_) *fault_ = invalidField(item, "\"" + item + "\" must be an object.");
            return std::nullopt;
        }
        out.push_back(BodyFields((*value)[i], item, fault_));
    }
    return out;
}

ApiReply accessDenied(AccessOutcome outcome) {
    switch (outcome) {
        case AccessOutcome::missingToken:
        case AccessOutcome::invalidToken: {
            ApiReply reply = errorReply(401, "invalid_token", "Sign in to continue.");
            reply.headers.emplace_back("WWW-Authenticate", outcome == AccessOutcome::missingToken
                                                               ? "Bearer"
                                                               : "Bearer error=\"invalid_token\"");
            return reply;
        }
        case AccessOutcome::forbidden: return forbidden();
        case AccessOutcome::noSuchResource: return notFound();
        case AccessOutcome::allowed: break;
    }
    return errorReply(500, "server_error", "Something went wrong on the server.");
}

void Router::add(std::string method, std::string pattern, Access access, Handler handler) {
    auto where = [&] { return method + " " + pattern + " (area " + area_ + ")"; };
    if (pattern.empty() || pattern.front() != '/') throw std::logic_error("route " + where() + " must start with /");
    const bool reads = method == "GET";
    Route route{RouteInfo{method, pattern, area_, access, reads}, split(pattern), std::move(handler)};
    std::set<std::string> params;
    for (const auto& segment : route.segments) {
        if (segment.empty() && route.segments.size() > 1) {
            throw std::logic_error("route " + where() + " has an empty path segment");
        }
        if (isParam(segment) && (segment.size() == 1 || !params.insert(segment.substr(1)).second)) {
            throw std::logic_error("route " + where() + " has an unnamed or repeated parameter");
        }
    }
    if (!access.param().empty() && !access.paramInBody() && params.count(access.param()) == 0) {
        throw std::logic_error("route " + where() + ": its access policy names :" + access.param() +
                               ", which the path does not have");
    }
    for (const Route& other : routes_) {
        if (other.info.method != method || other.segments.size() != route.segments.size()) continue;
        bool sameShape = true;
        for (std::size_t i = 0; i < route.segments.size() && sameShape; ++i) {
            const auto& a = route.segments[i];
            const auto& b = other.segments[i];
            sameShape = isParam(a) ? isParam(b) : a == b;
        }
        if (!sameShape) continue;
        const std::string first = other.info.method + " " + other.info.pattern + " (area " + other.info.area + ")";
        if (other.info.pattern == pattern) throw std::logic_error("duplicate route " + where() + ": " + first + " is already there");
        throw std::logic_error("route " + where() + " is shadowed by " + first + ": both match the same paths");
    }
    routes_.push_back(std::move(route));
}

void Router::checkPolicies(const AccessGate& gate) const {
    for (const Route& route : routes_) {
        const Access& access = route.info.access;
        if (access.kind() == Access::Kind::roleInResource && !gate.hasRoleResolver(access.resource())) {
            throw std::logic_error("route " + route.info.method + " " + route.info.pattern + " (area " +
                                   route.info.area + ") needs roles in \"" + access.resource() +
                                   "\", which no area resolves");
        }
        if (access.kind() == Access::Kind::readerOfResource && !gate.hasReadRule(access.resource())) {
            throw std::logic_error("route " + route.info.method + " " + route.info.pattern + " (area " +
                                   route.info.area + ") reads \"" + access.resource() +
                                   "\", whose read rule no area gives");
        }
    }
}

std::vector<RouteInfo> Router::routes() const {
    std::vector<RouteInfo> out;
    out.reserve(routes_.size());
    for (const Route& route : routes_) out.push_back(route.info);
    return out;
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

bool Router::matches(const Route& route, const std::vector<std::string>& segments) {
    if (route.segments.size() != segments.size()) return false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string& expected = route.segments[i];
        if (isParam(expected) ? segments[i].empty() : expected != segments[i]) return false;
    }
    return true;
}

std::map<std::string, std::string> Router::paramsOf(const Route& route, const std::vector<std::string>& segments) {
    std::map<std::string, std::string> params;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (isParam(route.segments[i])) params[route.segments[i].substr(1)] = segments[i];
    return params;
}

bool Router::moreSpecific(const Route& a, const Route& b) {
    for (std::size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
        bool aParam = isParam(a.segments[i]);
        bool bParam = isParam(b.segments[i]);
        if (aParam != bParam) return bParam;
    }
    return false;
}

void Router::addReading(std::string method, std::string pattern, Access access, Handler handler) {
    add(std::move(method), std::move(pattern), std::move(access), std::move(handler));
    routes_.back().info.readsOnly = true;
}

void Router::addOutsideLock(std::string method, std::string pattern, Access access, Handler handler) {
    // The access check runs without the lock too, so it must need no store.
    if (access.kind() != Access::Kind::open) {
        throw std::logic_error("route " + method + " " + pattern + " (area " + area_ +
                               ") runs outside the store's lock and so must be open");
    }
    add(std::move(method), std::move(pattern), std::move(access), std::move(handler));
    routes_.back().info.outsideLock = true;
}

const Router::Route* Router::find(const std::string& method, const std::vector<std::string>& segments,
                                  std::map<std::string, std::string>& bestParams, bool& pathKnown) const {
    pathKnown = false;
    const Route* best = nullptr;
    for (const Route& route : routes_) {
        if (!matches(route, segments)) continue;
        pathKnown = true;
        if (route.info.method != method) continue;
        if (best == nullptr || moreSpecific(route, *best)) best = &route;
    }
    if (best) bestParams = paramsOf(*best, segments);
    return best;
}

bool Router::readsOnly(const std::string& method, const std::string& path) const {
    return undoOf(method, path) == Undo::nothing;
}

Undo Router::undoOf(const Route* route) {
    if (route != nullptr && route->info.readsOnly) return Undo::nothing;
    return Undo::recorded;
}

Undo Router::undoOf(const std::string& method, const std::string& path) const {
    if (method == "GET") return Undo::nothing;
    std::map<std::string, std::string> params;
    bool pathKnown = false;
    return undoOf(find(method, split(path), params, pathKnown));
}

Router::Resolved Router::resolve(const std::string& method, const std::string& path) const {
    Resolved resolved;
    resolved.route = find(method, split(path), resolved.params, resolved.pathKnown);
    resolved.undo = method == "GET" ? Undo::nothing : undoOf(resolved.route);
    resolved.outsideLock = resolved.route != nullptr && resolved.route->info.outsideLock;
    return resolved;
}

std::string Router::Resolved::pattern() const { return route ? route->info.pattern : std::string(); }

ApiReply Router::dispatch(ApiRequest& request) const { return dispatch(request, resolve(request.method, request.path)); }

ApiReply Router::dispatch(ApiRequest& request, Resolved resolved) const {
    const Route* best = resolved.route;
    if (best == nullptr) {
        if (resolved.pathKnown) return errorReply(405, "method_not_allowed", "This method is not allowed here.");
        return notFound();
    }
    request.pathParams = std::move(resolved.params);
    // Answers carry what requests send back (an id, a state): text that is
    // not UTF-8 could not be written as JSON.
    for (const auto& [name, value] : request.pathParams) {
        if (!isUtf8(value)) return invalidField(name, "\"" + name + "\" is not valid UTF-8 text.");
    }
    for (const auto& [name, value] : request.query) {
        if (!isUtf8(name) || !isUtf8(value)) return invalidField(isUtf8(name) ? name : "query", "The query is not valid UTF-8 text.");
    }
    const Access& access = best->info.access;
    std::map<std::string, std::string> policyParams = request.pathParams;
    if (access.paramInBody()) {
        // The resource the policy names is given in the body, which is read
        // only for a caller whose token holds.
        AccessDecision caller = gate_.check(Access::member(), request.bearerToken(), {});
        if (caller.outcome != AccessOutcome::allowed) return accessDenied(caller.outcome);
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        policyParams[access.param()] = fields.requiredText(access.param().c_str());
        if (!fields.ok()) return fields.refusal();
    }
    AccessDecision decision = gate_.check(access, request.bearerToken(), policyParams);
    if (decision.outcome != AccessOutcome::allowed) return accessDenied(decision.outcome);
    request.memberId = decision.memberId;
    request.gate = &gate_;
    if (faults_) {
        // A held answer may be a fault too: a failure that comes late.
        if (auto hold = faults_->takeDelay(best->info.method, best->info.pattern)) request.replyDelay = *hold;
        const auto status = faults_->take(best->info.method, best->info.pattern, request.body);
        faults_->note(best->info.method, best->info.pattern, request.path, request.body, status);
        if (status) return errorReply(*status, "injected_fault", "A fault set for this test.");
    }
    return best->handler(request);
}

}  // namespace quorvane::devserver
