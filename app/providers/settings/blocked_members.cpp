#include "app/providers/settings/blocked_members.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

bool blankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Text, or absent for a missing key or null; any other type fails the read.
std::optional<std::string> optionalText(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string(key) + " must be text");
    return it->get<std::string>();
}

}  // namespace

std::string BlockedMember::displayName() const {
    std::string name;
    for (const auto* part : {&firstName, &lastName}) {
        if (!*part || blankText(**part)) continue;
        if (!name.empty()) name += ' ';
        name += **part;
    }
    if (!name.empty()) return name;
    if (handle && !handle->empty()) return "@" + *handle;
    return "Quorvane member";
}

std::optional<BlockedMember> BlockedMember::fromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto id = entry.find("id");
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    BlockedMember out;
    out.id = id->get<std::string>();
    out.firstName = optionalText(entry, "firstName");
    out.lastName = optionalText(entry, "lastName");
    out.handle = optionalText(entry, "handle");
    return out;
}

const platform::FutureProvider<std::vector<BlockedMember>> blockedMembersProvider(
    "blockedMembersProvider", [](platform::Ref) {
        return platform::Future<std::vector<BlockedMember>>::failed(
            std::make_exception_ptr(std::runtime_error("blocked members are not available")));
    });

}  // namespace quorvane
