#pragma once
// How the first `error` event of an assistant stream refuses the request as
// a whole, in the terms of the assistant's REST stream.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct AssistantRefusal {
    int status = 0;     // the HTTP status the REST stream would have given
    std::string error;  // the error text handed to the assistant

    bool operator==(const AssistantRefusal&) const = default;
};

// "not_found": 404 "not_found"; starting with "permission_denied": 403 and
// the text after the last ":" (the whole code without one); starting with
// "invalid_argument": 400 and the whole code. Any other code refuses nothing.
std::optional<AssistantRefusal> assistantRefusal(std::string_view code);

}  // namespace quorvane
