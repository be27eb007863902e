#pragma once
// The server's refusal of text or a photo that may hold patient
// information: HTTP 422 with the code "possible_phi". Every create or
// upload failure is checked with fromVexoException, and a refusal stops
// the whole operation.
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class PhiRefusal : public std::runtime_error {
public:
    static constexpr const char* kDefaultMessage =
        "This looks like it may contain patient information. Remove it to post.";

    PhiRefusal(std::string field, std::string message, std::vector<std::string> signals);

    // "title", "description", "message", or empty for a refused photo.
    const std::string& field() const { return field_; }
    const std::string& message() const { return message_; }
    // The kinds of patient information found, as the server names them.
    const std::vector<std::string>& signals() const { return signals_; }

    bool isTitle() const { return field_ == "title"; }
    bool isDescription() const { return field_ == "description"; }
    bool isMessage() const { return field_ == "message"; }

    // "PhiRefusal(field: title, signals: [name, date])"
    std::string toString() const;

    // A decoded body, or a JSON text value holding the body's text. None
    // for anything that is not a refusal; never throws for a malformed body.
    static std::optional<PhiRefusal> fromBody(const nlohmann::ordered_json& body);
    static std::optional<PhiRefusal> fromBody(std::string_view bodyText);
    // A PhiRefusal as it is; a REST failure whose reply is a 422 by its body;
    // none for everything else.
    static std::optional<PhiRefusal> fromVexoException(const std::exception_ptr& error);

private:
    std::string field_;
    std::string message_;
    std::vector<std::string> signals_;
};

}  // namespace quorvane
