#include "app/services/grpc/contract/assistant_refusal.h"

namespace quorvane {

std::optional<AssistantRefusal> assistantRefusal(std::string_view code) {
    if (code == "not_found") return AssistantRefusal{404, "not_found"};
    if (code.substr(0, 17) == "permission_denied") {
        auto colon = code.rfind(':');
        return AssistantRefusal{403, std::string(colon == std::string_view::npos ? code : code.substr(colon + 1))};
    }
    if (code.substr(0, 16) == "invalid_argument") return AssistantRefusal{400, std::string(code)};
    return std::nullopt;
}

}  // namespace quorvane
