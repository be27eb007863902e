#include "app/utils/json_values.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace quorvane::json_fields {

std::optional<std::int64_t> _int(const nlohmann::ordered_json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return value->get<std::int64_t>();
    }
    if (!value->is_number_float()) return std::nullopt;
    const double d = std::trunc(value->get<double>());
    // 2^63 itself is out of range; anything below it converts exactly.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<double> _double(const nlohmann::ordered_json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<platform::DateTime> _date(const nlohmann::ordered_json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    auto parsed = platform::DateTime::parse(value->get_ref<const std::string&>());
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

}  // namespace quorvane::json_fields
