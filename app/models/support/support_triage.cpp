#include "app/models/support/support_triage.h"
#include "platform/base/ascii.h"

#include <nlohmann/json.hpp>

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string foldedCase(const std::string& text) {
    gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
}

std::int64_t nonNegative(std::int64_t v) { return v < 0 ? 0 : v; }

std::int64_t fromDouble(double d) {
    if (!std::isfinite(d)) return 0;
    const double cut = std::trunc(d);
    if (cut < 0) return 0;
    if (cut >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(cut);
}

// A whole integer written as text ("4", " -2 "); nothing for "3.5" or "x".
std::optional<std::int64_t> integerText(const std::string& raw) {
    const std::string t = platform::asciiTrim(raw);
    if (t.empty()) return std::nullopt;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string wireName(SupportTier tier) {
    switch (tier) {
        case SupportTier::free: return "free";
        case SupportTier::individual: return "individual";
        case SupportTier::practice: return "practice";
        case SupportTier::school: return "school";
        case SupportTier::staff: return "staff";
        case SupportTier::unknown: break;
    }
    return "";
}

SupportTier SupportTierParser::parse(const Json& value) {
    if (!value.is_string()) return SupportTier::unknown;
    const std::string name = foldedCase(platform::asciiTrim(value.get<std::string>()));
    for (SupportTier t : {SupportTier::free, SupportTier::individual, SupportTier::practice, SupportTier::school,
                          SupportTier::staff}) {
        if (name == wireName(t)) return t;
    }
    return SupportTier::unknown;
}

std::int64_t SupportTriage::_asInt(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(u);
        }
        return nonNegative(value.get<std::int64_t>());
    }
    if (value.is_number_float()) return fromDouble(value.get<double>());
    if (value.is_string()) {
        auto v = integerText(value.get<std::string>());
        return v ? nonNegative(*v) : 0;
    }
    return 0;
}

bool SupportTriage::_asBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) return foldedCase(platform::asciiTrim(value.get<std::string>())) == "true";
    if (value.is_number()) return value.get<double>() != 0.0;
    return false;
}

SupportTriage SupportTriage::fromJson(const Json& object) {
    SupportTriage t;
    if (!object.is_object()) return t;
    static const Json absent;
    auto at = [&](const char* key) -> const Json& {
        const Json* v = member(object, key);
        return v ? *v : absent;
    };
    t.tier = SupportTierParser::parse(at("tier"));
    t.escalated = _asBool(at("escalated"));
    t.queuePosition = _asInt(at("queuePosition"));
    t.queueLength = _asInt(at("queueLength"));
    t.responseTargetBusinessDays = _asInt(at("responseTargetBusinessDays"));
    return t;
}

std::optional<SupportTriage> SupportTriage::maybeFromJson(const Json* value) {
    // JSON objects always have text keys, so there is nothing to copy.
    if (value == nullptr || !value->is_object()) return std::nullopt;
    return fromJson(*value);
}

Json SupportTriage::toJson() const {
    return Json{{"tier", wireName(tier)},
                {"escalated", escalated},
                {"queuePosition", queuePosition},
                {"queueLength", queueLength},
                {"responseTargetBusinessDays", responseTargetBusinessDays}};
}

std::string SupportTriage::toString() const { return "SupportTriage(" + toJson().dump() + ")"; }

}  // namespace quorvane
