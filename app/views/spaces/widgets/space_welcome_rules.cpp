#include "app/views/spaces/widgets/space_welcome_rules.h"

#include <sstream>

#include "app/utils/unicode_text.h"

namespace quorvane {

std::string welcomeHeadline(bool alone) { return alone ? "You're the first one here." : "You're in. No cases yet."; }

std::string welcomeBody(bool alone, bool dentalSchool) {
    if (alone && dentalSchool) return "Invite faculty and residents, or post a case so there is something waiting for them.";
    if (alone) return "Invite colleagues, or post a case so there is something waiting for them.";
    if (dentalSchool)
        return "Faculty, residents and students share cases here and talk them through. The first one sets the tone.";
    return "Members share cases here and talk them through. The first one sets the tone.";
}

std::string welcomeRosterSentence(std::size_t members, bool narrow) {
    const std::size_t others = members == 0 ? 0 : members - 1;
    std::string s = "You and " + std::to_string(others) + (others == 1 ? " other" : " others");
    if (!narrow) s += " are here";
    return s;
}

std::string welcomeInitials(const std::string& name) {
    std::istringstream in(name);
    std::vector<std::string> parts;
    for (std::string word; in >> word;) parts.push_back(word);
    if (parts.empty()) return "?";
    auto first = [](const std::string& word) { return text::toUpper(text::firstGrapheme(word)); };
    if (parts.size() == 1) return first(parts.front());
    return first(parts.front()) + first(parts.back());
}

std::string welcomeAvatarColor(bool viewer, std::size_t position) {
    static const char* greys[] = {"#6B5F52", "#8A7B69", "#574E44", "#7A6C5C"};
    return viewer ? "#3727BF" : greys[position % 4];
}

std::vector<EnrichedSpaceMember> welcomeRoster(const std::vector<EnrichedSpaceMember>& members,
                                               const std::optional<std::string>& viewer) {
    std::vector<EnrichedSpaceMember> out;
    if (viewer)
        for (const EnrichedSpaceMember& m : members)
            if (m.userId == *viewer) {
                out.push_back(m);
                break;
            }
    for (const EnrichedSpaceMember& m : members) {
        if (out.size() >= 4) break;
        if (viewer && m.userId == *viewer) continue;
        out.push_back(m);
    }
    return out;
}

}  // namespace quorvane
