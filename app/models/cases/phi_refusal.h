#pragma once
// The backend's refusal of content that may hold patient information: a
// 422 whose body's "code" or "error" is "possible_phi". It is also thrown as
// the failure of an operation that was refused.
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane {

class PhiRefusal : public std::runtime_error {
public:
    static constexpr const char* kDefaultMessage =
        "This looks like it may contain patient information. Remove it to post.";

    PhiRefusal(std::string field, std::string message, std::vector<std::string> signals);

    // A map, or text holding one; none for any other body.
    static std::optional<PhiRefusal> fromBody(const nlohmann::ordered_json& body);
    static std::optional<PhiRefusal> fromBody(const std::string& text);
    // The failure itself when it is a refusal; the refusal in the body of an
    // HTTP client error with status 422; none otherwise.
    static std::optional<PhiRefusal> fromVexoException(std::exception_ptr failure);

    bool isTitle() const { return field == "title"; }
    bool isDescription() const { return field == "description"; }
    bool isMessage() const { return field == "message"; }
    // "PhiRefusal(field: title, signals: [name, date])"
    std::string toString() const;

    std::string field;    // empty when the body names none
    std::string message;  // for the member, trimmed
    std::vector<std::string> signals;
};

}  // namespace quorvane
