#pragma once
// The JSON envelopes of method calls and their answers, shared by both sides
// of the boundary.
//   call:    {"method": "<name>", "args": <value>}
//   success: {"ok": <value>}
//   error:   {"error": {"code": "<code>", "message": "<text>", "details": <value>}}
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace embedding {

using Json = nlohmann::ordered_json;

std::string encodeMethodCall(const std::string& method, const Json& args);
// False when the text is not a method call.
bool decodeMethodCall(const std::string& text, std::string& method, Json& args);

std::string encodeSuccess(const Json& result);
std::string encodeError(const std::string& code, const std::string& message, const Json& details);

struct DecodedReply {
    bool ok = false;
    std::string code;     // on error
    std::string message;  // on error
    // The result on success, the details on error.
    std::optional<Json> value() const;
    std::shared_ptr<Json> payload;
};
// A malformed answer decodes as the error "malformed-reply".
DecodedReply decodeReply(const std::string& text);

}  // namespace embedding
