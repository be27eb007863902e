#include "embedding/codec/method_codec.h"

#include <nlohmann/json.hpp>

namespace embedding {

std::string encodeMethodCall(const std::string& method, const Json& args) {
    Json call = Json::object();
    call["method"] = method;
    call["args"] = args;
    return call.dump();
}

bool decodeMethodCall(const std::string& text, std::string& method, Json& args) {
    Json call = Json::parse(text, nullptr, false);
    if (call.is_discarded() || !call.is_object()) return false;
    auto m = call.find("method");
    if (m == call.end() || !m->is_string()) return false;
    method = m->get<std::string>();
    auto a = call.find("args");
    args = a == call.end() ? Json() : *a;
    return true;
}

std::string encodeSuccess(const Json& result) {
    Json reply = Json::object();
    reply["ok"] = result;
    return reply.dump();
}

std::string encodeError(const std::string& code, const std::string& message, const Json& details) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message;
    error["details"] = details;
    Json reply = Json::object();
    reply["error"] = std::move(error);
    return reply.dump();
}

std::optional<Json> DecodedReply::value() const {
    if (!payload) return std::nullopt;
    return *payload;
}

DecodedReply decodeReply(const std::string& text) {
    DecodedReply out;
    Json reply = Json::parse(text, nullptr, false);
    if (!reply.is_discarded() && reply.is_object()) {
        if (auto ok = reply.find("ok"); ok != reply.end()) {
            out.ok = true;
            out.payload = std::make_shared<Json>(*ok);
            return out;
        }
        if (auto err = reply.find("error"); err != reply.end() && err->is_object()) {
            auto code = err->find("code");
            auto message = err->find("message");
            out.code = code != err->end() && code->is_string() ? code->get<std::string>() : "error";
            out.message = message != err->end() && message->is_string() ? message->get<std::string>() : "";
            if (auto details = err->find("details"); details != err->end())
                out.payload = std::make_shared<Json>(*details);
            return out;
        }
    }
    out.code = "malformed-reply";
    out.message = "the answer is not a method reply";
    return out;
}

}  // namespace embedding
