#include "app/models/cases/phi_refusal.h"

#include <nlohmann/json.hpp>

#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string textAt(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PhiRefusal::PhiRefusal(std::string field, std::string message, std::vector<std::string> signals)
    : std::runtime_error("possible_phi"),
      field(std::move(field)),
      message(std::move(message)),
      signals(std::move(signals)) {}

std::string PhiRefusal::toString() const {
    std::string list;
    for (const auto& s : signals) list += (list.empty() ? "" : ", ") + s;
    return "PhiRefusal(field: " + field + ", signals: [" + list + "])";
}

std::optional<PhiRefusal> PhiRefusal::fromBody(const Json& body) {
    if (body.is_string()) return fromBody(body.get<std::string>());
    if (!body.is_object()) return std::nullopt;
    if (textAt(body, "code") != "possible_phi" && textAt(body, "error") != "possible_phi") return std::nullopt;
    std::string message = platform::asciiTrim(textAt(body, "message"));
    std::vector<std::string> signals;
    if (auto it = body.find("signals"); it != body.end() && it->is_array()) {
        for (const auto& s : *it)
            if (s.is_string()) signals.push_back(s.get<std::string>());
    }
    return PhiRefusal(textAt(body, "field"), message.empty() ? kDefaultMessage : message, std::move(signals));
}

std::optional<PhiRefusal> PhiRefusal::fromBody(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return fromBody(parsed);
}

std::optional<PhiRefusal> PhiRefusal::fromVexoException(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const PhiRefusal& refusal) {
        return refusal;
    } catch (const platform::VexoException& e) {
        // A refusal an interceptor already read travels underneath.
        if (e.error) {
            if (auto inner = fromVexoException(e.error)) return inner;
        }
        if (!e.response || e.response->statusCode != 422) return std::nullopt;
        if (const Json* j = e.response->data.json()) return fromBody(*j);
        if (const std::string* t = e.response->data.text()) return fromBody(*t);
        if (const auto* b = e.response->data.bytes()) return fromBody(std::string(b->begin(), b->end()));
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quorvane
