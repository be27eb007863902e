#include "app/models/cases/phi_refusal.h"

#include <nlohmann/json.hpp>

#include "platform/http/vexo_exception.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kCode = "possible_phi";

bool names(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() && it->get_ref<const std::string&>() == kCode;
}

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\n\r\f\v";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::optional<PhiRefusal> fromReply(const platform::Response& reply) {
    if (const Json* json = reply.data.json()) return PhiRefusal::fromBody(*json);
    if (const std::string* text = reply.data.text()) return PhiRefusal::fromBody(std::string_view(*text));
    if (const auto* bytes = reply.data.bytes()) {
        return PhiRefusal::fromBody(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    return std::nullopt;
}

}  // namespace

PhiRefusal::PhiRefusal(std::string field, std::string message, std::vector<std::string> signals)
    : std::runtime_error("possible_phi"),
      field_(std::move(field)),
      message_(std::move(message)),
      signals_(std::move(signals)) {}

std::string PhiRefusal::toString() const {
    std::string list = "[";
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        if (i > 0) list += ", ";
        list += signals_[i];
    }
    list += "]";
    return "PhiRefusal(field: " + field_ + ", signals: " + list + ")";
}

std::optional<PhiRefusal> PhiRefusal::fromBody(std::string_view bodyText) {
    Json decoded = Json::parse(bodyText.begin(), bodyText.end(), nullptr, false);
    if (decoded.is_discarded()) return std::nullopt;
    // A body that decodes to text is read once more, but no deeper.
    if (decoded.is_string()) return std::nullopt;
    return fromBody(decoded);
}

std::optional<PhiRefusal> PhiRefusal::fromBody(const Json& body) {
    if (body.is_string()) return fromBody(std::string_view(body.get_ref<const std::string&>()));
    if (!body.is_object()) return std::nullopt;
    if (!names(body, "code") && !names(body, "error")) return std::nullopt;
    std::string field;
    if (auto it = body.find("field"); it != body.end() && it->is_string()) field = it->get<std::string>();
    std::string message;
    if (auto it = body.find("message"); it != body.end() && it->is_string()) message = trimmed(it->get<std::string>());
    if (message.empty()) message = kDefaultMessage;
    std::vector<std::string> signals;
    if (auto it = body.find("signals"); it != body.end() && it->is_array()) {
        for (const Json& s : *it) {
            if (s.is_string()) signals.push_back(s.get<std::string>());
        }
    }
    return PhiRefusal(std::move(field), std::move(message), std::move(signals));
}

std::optional<PhiRefusal> PhiRefusal::fromVexoException(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PhiRefusal& refusal) {
        return refusal;
    } catch (const platform::VexoException& failure) {
        // A refusal an interceptor already read travels underneath.
        if (failure.error) {
            if (auto inner = fromVexoException(failure.error)) return inner;
        }
        if (failure.response && failure.response->statusCode == 422) return fromReply(*failure.response);
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace quorvane
