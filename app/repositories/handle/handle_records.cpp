#include "app/repositories/handle/handle_records.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "platform/base/ascii.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> firstTextOf(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (auto value = handle_answers::text(object, key)) return value;
    }
    return std::nullopt;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<std::string> valueText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    std::string out = value.is_string() ? value.get<std::string>() : value.dump();
    out = platform::asciiTrim(out);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

namespace handle_answers {

const Json& unwrapped(const Json& body) {
    if (body.is_object()) {
        auto data = body.find("data");
        if (data != body.end() && data->is_object()) return *data;
    }
    return body;
}

std::optional<std::string> text(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return valueText(*it);
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(v));
    }
    if (!it->is_string()) return std::nullopt;
    const std::string t = platform::asciiTrim(it->get<std::string>());
    std::int64_t out = 0;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (t.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return out;
}

}  // namespace handle_answers

const char* toWire(HandleOwnerType type) { return type == HandleOwnerType::space ? "space" : "user"; }

std::optional<HandleOwnerType> tryParseHandleOwnerType(const Json* value) {
    if (value == nullptr) return std::nullopt;
    auto t = valueText(*value);
    if (!t) return std::nullopt;
    const std::string name = lowerAscii(*t);
    if (name == "user") return HandleOwnerType::user;
    if (name == "space") return HandleOwnerType::space;
    return std::nullopt;
}

std::optional<HandleTarget> HandleTarget::tryParse(const Json& body) {
    const Json& o = handle_answers::unwrapped(body);
    if (!o.is_object()) return std::nullopt;
    auto typeValue = o.find("type");
    auto type = tryParseHandleOwnerType(typeValue == o.end() ? nullptr : &*typeValue);
    auto id = handle_answers::text(o, "id");
    auto handle = handle_answers::text(o, "handle");
    if (!type || !id || !handle) return std::nullopt;
    return HandleTarget{*type, *id, lowerAscii(*handle), handle_answers::text(o, "display_name")};
}

std::optional<PublicProfileRef> PublicProfileRef::tryParse(const Json& body) {
    const Json& o = handle_answers::unwrapped(body);
    if (!o.is_object()) return std::nullopt;
    auto id = firstTextOf(o, {"user_id", "userId", "id"});
    if (!id) return std::nullopt;
    PublicProfileRef ref;
    ref.id = *id;
    ref.handle = handle_answers::text(o, "handle");
    ref.displayName = firstTextOf(o, {"display_name", "displayName", "name"});
    if (!ref.displayName) {
        auto first = firstTextOf(o, {"first_name", "firstName"});
        auto last = firstTextOf(o, {"last_name", "lastName"});
        std::string joined = first.value_or("");
        if (last) joined += (joined.empty() ? "" : " ") + *last;
        joined = platform::asciiTrim(joined);
        if (!joined.empty()) ref.displayName = joined;
    }
    ref.photoUrl = firstTextOf(o, {"photo_url", "photoUrl", "avatar_url", "avatarUrl"});
    return ref;
}

std::optional<PublicOrgPill> PublicOrgPill::tryParse(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    auto name = handle_answers::text(element, "name");
    auto role = handle_answers::text(element, "role");
    if (!name || !role) return std::nullopt;
    return PublicOrgPill{*name, *role};
}

std::optional<PublicProfilePreview> PublicProfilePreview::tryParse(const Json& body) {
    const Json& o = handle_answers::unwrapped(body);
    if (!o.is_object()) return std::nullopt;
    using handle_answers::integer;
    using handle_answers::text;
    auto userId = text(o, "user_id");
    auto handle = text(o, "handle");
    if (!userId || !handle) return std::nullopt;
    PublicProfilePreview p;
    p.userId = *userId;
    p.handle = *handle;
    p.displayName = text(o, "display_name").value_or("@" + *handle);
    p.credentials = text(o, "credentials");
    p.photoUrl = text(o, "photo_url");
    p.position = text(o, "position");
    p.city = text(o, "city");
    p.state = text(o, "state");
    p.bio = text(o, "bio");
    p.dentalSchool = text(o, "dental_school");
    p.graduationYear = integer(o, "graduation_year");
    p.residencyProgram = text(o, "residency_program");
    p.residencyGraduationYear = integer(o, "residency_graduation_year");
    p.additionalResidencyProgram = text(o, "additional_residency_program");
    p.additionalResidencyGraduationYear = integer(o, "additional_residency_graduation_year");
    if (auto orgs = o.find("organizations"); orgs != o.end() && orgs->is_array()) {
        for (const Json& element : *orgs) {
            if (auto pill = PublicOrgPill::tryParse(element)) p.organizations.push_back(*pill);
        }
    }
    p.followerCount = integer(o, "follower_count").value_or(0);
    p.followingCount = integer(o, "following_count").value_or(0);
    p.publishedCaseCount = integer(o, "published_case_count").value_or(0);
    auto licensed = o.find("licensed_dentist");
    p.licensedDentist = licensed != o.end() && licensed->is_boolean() && licensed->get<bool>();
    return p;
}

std::string PublicProfilePreview::nameWithCredentials() const {
    const std::string c = platform::asciiTrim(credentials.value_or(""));
    return c.empty() ? displayName : displayName + ", " + c;
}

std::optional<std::string> PublicProfilePreview::location() const {
    const std::string c = platform::asciiTrim(city.value_or(""));
    const std::string s = platform::asciiTrim(state.value_or(""));
    if (c.empty() && s.empty()) return std::nullopt;
    if (c.empty()) return s;
    if (s.empty()) return c;
    return c + ", " + s;
}

HandleException::HandleException(std::optional<int> s, std::optional<std::string> c, std::optional<std::string> m)
    : std::runtime_error(textFor(s, c, m)), status(s), code(std::move(c)), message(std::move(m)) {}

bool HandleException::requiresSignIn() const {
    return code ? *code == "authentication_required" : status == 401;
}
bool HandleException::isForbidden() const { return code ? *code == "forbidden" : status == 403; }
bool HandleException::isReserved() const { return code == "handle_reserved"; }
bool HandleException::isConflict() const { return code == "handle_taken" || status == 409; }
bool HandleException::isMalformedIdentifier() const {
    if (code) return *code == "short_id_malformed" || *code == "handle_malformed";
    return status == 400;
}

std::optional<std::string> HandleException::codeFrom(const Json* body) {
    if (body == nullptr || !body->is_object()) return std::nullopt;
    const Json& o = handle_answers::unwrapped(*body);
    if (auto error = o.find("error"); error != o.end() && error->is_object()) {
        if (auto code = handle_answers::text(*error, "code")) return code;
    }
    return handle_answers::text(o, "code");
}

std::optional<std::string> HandleException::messageFrom(const Json* body) {
    if (body == nullptr) return std::nullopt;
    if (body->is_object()) {
        for (const char* key : {"error", "message"}) {
            auto it = body->find(key);
            if (it == body->end() || it->is_null()) continue;
            if (it->is_string()) return it->get<std::string>();
            // An error object carries its own text, when it has one.
            if (it->is_object()) {
                auto inner = it->find("message");
                return inner != it->end() && inner->is_string() ? inner->get<std::string>() : std::string();
            }
            return it->dump();
        }
        return std::nullopt;
    }
    if (body->is_string() && !body->get<std::string>().empty()) return body->get<std::string>();
    return std::nullopt;
}

std::string HandleException::textFor(const std::optional<int>& status, const std::optional<std::string>& code,
                                     const std::optional<std::string>& message) {
    if (message && !message->empty()) return *message;
    std::string out = "Handle request failed (HTTP " + (status ? std::to_string(*status) : std::string("null"));
    if (code) out += ", " + *code;
    return out + ")";
}

}  // namespace quorvane
