#include "app/views/shared/widgets/user_avatar.h"

#include "app/models/user/user_model.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

std::string trimmed(const std::optional<std::string>& s) { return s ? text::trim(*s) : std::string(); }

// The first `count` characters, upper-cased.
std::string leading(const std::string& s, std::size_t count) {
    auto chars = text::codePoints(s);
    std::string out;
    for (std::size_t i = 0; i < chars.size() && i < count; ++i) out += chars[i];
    return text::toUpper(out);
}

}  // namespace

std::optional<std::string> userAvatarInitials(const UserModel* member) {
    if (!member) return std::nullopt;
    std::string given = trimmed(member->preferredFirstName);
    if (given.empty()) given = trimmed(member->firstName);
    const std::string family = trimmed(member->lastName);
    if (!given.empty() && !family.empty()) return leading(given, 1) + leading(family, 1);
    if (!given.empty()) return leading(given, 2);
    if (!family.empty()) return leading(family, 2);
    const std::string email = trimmed(member->email);
    if (email.empty()) return std::nullopt;
    const std::string local = email.substr(0, email.find('@'));
    if (local.empty()) return std::nullopt;
    return leading(local, 2);
}

std::optional<std::string> userAvatarSeed(const UserModel* member) {
    if (!member) return std::nullopt;
    if (member->id && !member->id->empty()) return member->id;
    if (member->email && !member->email->empty()) return member->email;
    return std::nullopt;
}

}  // namespace quorvane
