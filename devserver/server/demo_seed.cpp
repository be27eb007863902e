#include "devserver/server/demo_seed.h"

#include "devserver/server/crypto.h"

#include <stdexcept>

namespace quorvane::devserver {

std::string demoId(std::string_view kind, std::string_view name) {
    std::string digest = sha256("quorvane-demo/" + std::string(kind) + "/" + std::string(name)).substr(0, 16);
    digest[6] = static_cast<char>((digest[6] & 0x0f) | 0x80);  // version 8: made up by us
    digest[8] = static_cast<char>((digest[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string hex = toHex(digest);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string demoMemberId(std::string_view name) { return demoId("member", name); }

std::string seededMemberId(const MemberStore& members, std::string_view name) {
    std::string id = demoMemberId(name);
    if (!members.contains(id)) {
        throw std::logic_error("the seed refers to the member \"" + std::string(name) + "\", who is not seeded");
    }
    return id;
}

}  // namespace quorvane::devserver
