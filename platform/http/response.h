#pragma once
// An answer: status, headers and the body as JSON, text, bytes or a stream.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/async/stream.h"
#include "platform/http/headers.h"
#include "platform/http/request_options.h"

namespace platform {

// The body of an answer.
class ResponseData {
public:
    enum class Kind { none, json, text, bytes, stream };

    ResponseData() = default;
    static ResponseData fromJson(const nlohmann::ordered_json& value);
    static ResponseData fromJson(std::shared_ptr<const nlohmann::ordered_json> value);
    static ResponseData fromText(std::string value);
    static ResponseData fromBytes(std::vector<std::uint8_t> value);
    // Chunks of the body as they arrive; done at the end, an error on failure.
    static ResponseData fromStream(Stream<std::string> chunks);

    Kind kind() const;
    bool isNone() const { return kind() == Kind::none; }
    bool isJson() const { return kind() == Kind::json; }
    bool isText() const { return kind() == Kind::text; }
    // The JSON value, or null when the body is not JSON.
    const nlohmann::ordered_json* json() const;
    const std::string* text() const;
    const std::vector<std::uint8_t>* bytes() const;
    const Stream<std::string>* stream() const;

private:
    std::variant<std::monostate, std::shared_ptr<const nlohmann::ordered_json>, std::string,
                 std::vector<std::uint8_t>, Stream<std::string>>
        value_;
};

struct RedirectRecord {
    int statusCode = 0;
    std::string method;
    std::string location;
    bool operator==(const RedirectRecord&) const = default;
};

struct Response {
    ResponseData data;
    RequestOptions requestOptions;
    int statusCode = 0;
    std::string statusMessage;
    Headers headers;
    bool isRedirect = false;
    std::vector<RedirectRecord> redirects;
    std::string realUri;
    ConnectionInfo connection;
    // Values the interceptors attach to this answer.
    Extras extra;
};

}  // namespace platform
