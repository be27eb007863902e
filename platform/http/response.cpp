#include "platform/http/response.h"

#include <nlohmann/json.hpp>

namespace platform {

ResponseData ResponseData::fromJson(const nlohmann::ordered_json& value) {
    return fromJson(std::make_shared<const nlohmann::ordered_json>(value));
}

ResponseData ResponseData::fromJson(std::shared_ptr<const nlohmann::ordered_json> value) {
    ResponseData d;
    d.value_ = std::move(value);
    return d;
}

ResponseData ResponseData::fromText(std::string value) {
    ResponseData d;
    d.value_ = std::move(value);
    return d;
}

ResponseData ResponseData::fromBytes(std::vector<std::uint8_t> value) {
    ResponseData d;
    d.value_ = std::move(value);
    return d;
}

ResponseData ResponseData::fromStream(Stream<std::string> chunks) {
    ResponseData d;
    d.value_ = std::move(chunks);
    return d;
}

ResponseData::Kind ResponseData::kind() const {
    switch (value_.index()) {
        case 1: return Kind::json;
        case 2: return Kind::text;
        case 3: return Kind::bytes;
        case 4: return Kind::stream;
        default: return Kind::none;
    }
}

const nlohmann::ordered_json* ResponseData::json() const {
    auto* p = std::get_if<std::shared_ptr<const nlohmann::ordered_json>>(&value_);
    return p ? p->get() : nullptr;
}
const std::string* ResponseData::text() const { return std::get_if<std::string>(&value_); }
const std::vector<std::uint8_t>* ResponseData::bytes() const { return std::get_if<std::vector<std::uint8_t>>(&value_); }
const Stream<std::string>* ResponseData::stream() const { return std::get_if<Stream<std::string>>(&value_); }

}  // namespace platform
