#include "platform/http/request_options.h"

#include <nlohmann/json.hpp>

#include "platform/http/url.h"

namespace platform {

std::optional<bool> extraBool(const Extras& extras, const std::string& key) {
    auto it = extras.find(key);
    if (it == extras.end()) return std::nullopt;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> extraInt(const Extras& extras, const std::string& key) {
    auto it = extras.find(key);
    if (it == extras.end()) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
    return std::nullopt;
}

std::optional<std::string> extraString(const Extras& extras, const std::string& key) {
    auto it = extras.find(key);
    if (it == extras.end()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

void FormData::addField(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), std::move(value), {}, {}, {}});
}

void FormData::addFile(std::string name, std::string filePath, std::string filename, std::string contentType) {
    parts_.push_back(Part{std::move(name), {}, std::move(filePath), std::move(filename), std::move(contentType)});
}

void FormData::addBytes(std::string name, std::string bytes, std::string filename, std::string contentType) {
    parts_.push_back(Part{std::move(name), std::move(bytes), {}, std::move(filename), std::move(contentType)});
}

RequestData::RequestData(const nlohmann::ordered_json& json)
    : value_(std::make_shared<const nlohmann::ordered_json>(json)) {}

RequestData RequestData::json(const nlohmann::ordered_json& value) { return RequestData(value); }

RequestData RequestData::text(std::string value) {
    RequestData d;
    d.value_ = std::move(value);
    return d;
}

RequestData RequestData::bytes(std::vector<std::uint8_t> value) {
    RequestData d;
    d.value_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(value));
    return d;
}

RequestData RequestData::bytes(std::shared_ptr<const std::vector<std::uint8_t>> value) {
    RequestData d;
    d.value_ = value ? std::move(value) : std::make_shared<const std::vector<std::uint8_t>>();
    return d;
}

RequestData RequestData::form(FormData value) {
    RequestData d;
    d.value_ = std::make_shared<const FormData>(std::move(value));
    return d;
}

RequestData RequestData::file(FileBody value) {
    RequestData d;
    d.value_ = std::move(value);
    return d;
}

RequestData::Kind RequestData::kind() const {
    switch (value_.index()) {
        case 1: return Kind::json;
        case 2: return Kind::text;
        case 3: return Kind::bytes;
        case 4: return Kind::form;
        case 5: return Kind::file;
        default: return Kind::none;
    }
}

const nlohmann::ordered_json* RequestData::jsonValue() const {
    auto* p = std::get_if<std::shared_ptr<const nlohmann::ordered_json>>(&value_);
    return p ? p->get() : nullptr;
}
const std::string* RequestData::textValue() const { return std::get_if<std::string>(&value_); }
const std::vector<std::uint8_t>* RequestData::bytesValue() const {
    auto* p = std::get_if<std::shared_ptr<const std::vector<std::uint8_t>>>(&value_);
    return p ? p->get() : nullptr;
}
std::shared_ptr<const std::vector<std::uint8_t>> RequestData::sharedBytes() const {
    auto* p = std::get_if<std::shared_ptr<const std::vector<std::uint8_t>>>(&value_);
    return p ? *p : nullptr;
}
const FormData* RequestData::formValue() const {
    auto* p = std::get_if<std::shared_ptr<const FormData>>(&value_);
    return p ? p->get() : nullptr;
}
const FileBody* RequestData::fileValue() const { return std::get_if<FileBody>(&value_); }

std::string RequestOptions::uri() const {
    std::string url = joinUrl(baseUrl, path);
    if (queryParameters.empty()) return url;
    std::string query;
    for (const auto& [key, values] : queryParameters) {
        for (const auto& v : values) {
            if (!query.empty()) query += '&';
            query += encodeUriComponent(key);
            query += '=';
            query += encodeUriComponent(v);
        }
    }
    if (query.empty()) return url;
    auto hash = url.find('#');
    std::string fragment;
    if (hash != std::string::npos) {
        fragment = url.substr(hash);
        url.resize(hash);
    }
    url += (url.find('?') == std::string::npos) ? '?' : '&';
    return url + query + fragment;
}

bool RequestOptions::isStatusValid(int status) const {
    if (validateStatus) return validateStatus(status);
    return status >= 200 && status < 300;
}

}  // namespace platform
