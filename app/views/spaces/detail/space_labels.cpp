#include "app/views/spaces/detail/space_labels.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/views/spaces/details_form/space_form_texts.h"

namespace quorvane {

namespace {

std::string labelsTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool managerRole(const std::optional<SpaceRole>& role) {
    return role && (*role == SpaceRole::owner || *role == SpaceRole::admin);
}

bool isCourse(const SpaceModel& space) { return space.subspaceKind && *space.subspaceKind == SubspaceKind::course; }

}  // namespace

bool spaceShowsPrivateDetails(const SpaceModel& space, const std::optional<std::string>& viewerId) {
    if (!space.isPrivate || space.isQuorvaneAdmin || space.currentUserRole) return true;
    if (viewerId && !viewerId->empty()) return space.isSpaceMember(*viewerId);
    return false;
}

std::string spaceInitials(const std::string& name) {
    std::vector<char> firsts;
    std::size_t i = 0;
    while (i < name.size() && firsts.size() < 2) {
        while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i]))) ++i;
        if (i >= name.size()) break;
        if (isAsciiAlnum(name[i])) firsts.push_back(name[i]);
        while (i < name.size() && !std::isspace(static_cast<unsigned char>(name[i]))) ++i;
    }
    if (firsts.empty()) return "?";
    std::string out;
    for (char c : firsts) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::int64_t> spaceMemberCount(const SpaceModel& space) {
    if (space.memberCount && *space.memberCount > 0) return *space.memberCount;
    if (!space.members.empty()) return static_cast<std::int64_t>(space.members.size());
    return std::nullopt;
}

std::optional<std::string> courseTermLabel(const std::optional<platform::DateTime>& start,
                                           const std::optional<platform::DateTime>& end) {
    if (!start) return std::nullopt;
    constexpr std::int64_t kDayUs = 86400LL * 1000000LL;
    const bool shortTerm = !end || end->difference(*start).count() / kDayUs < 240;
    if (shortTerm) {
        const int month = start->month();
        const char* season = month <= 5 ? "Spring" : month <= 7 ? "Summer" : "Fall";
        return std::string(season) + " " + std::to_string(start->year());
    }
    if (end->year() == start->year()) return std::to_string(start->year());
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02d", ((end->year() % 100) + 100) % 100);
    return std::to_string(start->year()) + "-" + tail;
}

std::optional<std::string> spaceKindLabel(const SpaceModel& space) {
    if (space.subspaceKind) return std::string(space.subspaceKind->label());
    if (space.templateName) {
        std::string name = labelsTrimmed(*space.templateName);
        if (!name.empty()) return name;
    }
    if (space.templateId && !space.templateId->empty()) {
        if (*space.templateId == "org_root") return std::string("Organization");
        return humanizeSpaceTemplateId(*space.templateId);
    }
    if (space.type == SpaceType::dentalSchool) return std::string("Dental School");
    if (space.type == SpaceType::privatePractice) return std::string("Private Practice");
    return std::nullopt;
}

std::string spaceKindIcon(const SpaceModel& space) {
    if (space.subspaceKind) return *space.subspaceKind == SubspaceKind::course ? "menu_book" : "local_hospital";
    std::optional<std::string> key = space.templateId;
    if (!key) {
        if (space.type == SpaceType::privatePractice) key = "private_practice";
        else if (space.type == SpaceType::dentalSchool) key = "dental_school";
    }
    if (key == "dental_school") return "school";
    if (key == "private_practice") return "local_hospital";
    if (key == "dso") return "apartment";
    if (key == "study_club" || key == "specialty_association") return "groups";
    return "workspaces";
}

std::optional<SpaceRoleBreakdown> spaceRoleBreakdown(const SpaceModel& space) {
    const bool school = space.templateId == "dental_school" || (!space.templateId && space.type == SpaceType::dentalSchool);
    if (!school || space.subspaceKind == SubspaceKind::practiceLocation) return std::nullopt;
    if (!space.isQuorvaneAdmin && !managerRole(space.currentUserRole)) return std::nullopt;
    SpaceRoleBreakdown out;
    bool any = false;
    for (const SpaceMemberModel& m : space.members) {
        if (!m.isActive) continue;
        any = true;
        if (m.role == SpaceRole::owner || m.role == SpaceRole::admin) ++out.facultyCount;
        else if (m.role == SpaceRole::member) ++out.studentCount;
    }
    if (!any) return std::nullopt;
    return out;
}

std::string spaceMembersText(std::int64_t count) {
    return count == 1 ? std::string("1 member") : std::to_string(count) + " members";
}

std::vector<SpaceMetaItem> spaceMetaItems(const SpaceModel& space, bool privateDetails) {
    std::vector<SpaceMetaItem> items;
    if (auto kind = spaceKindLabel(space)) {
        std::string text = *kind;
        if (isCourse(space))
            if (auto term = courseTermLabel(space.startsAt, space.endsAt)) text += " \u00b7 " + *term;
        items.push_back({text, spaceKindIcon(space)});
    }
    if (!privateDetails) return items;
    if (auto breakdown = spaceRoleBreakdown(space)) {
        for (const std::string& label : breakdown->labels()) items.push_back({label, std::nullopt});
    } else if (auto count = spaceMemberCount(space)) {
        items.push_back({spaceMembersText(*count), std::nullopt});
    }
    return items;
}

std::string spaceMetaLineLabel(const std::vector<SpaceMetaItem>& items) {
    std::string out;
    for (const SpaceMetaItem& item : items) {
        if (!out.empty()) out += ", ";
        out += item.text;
    }
    return out;
}

std::string spaceJoiningText(const SpaceModel& space) {
    if (space.visibility == "public") return "Anyone can join";
    if (space.visibility == "organization") return "Open to the organization; others request to join";
    if (space.isPrivate) return "Invite only";
    return "Request to join; admins approve";
}

std::string directionsUri(const std::string& address, const std::string& mapsHost) {
    char* escaped = g_uri_escape_string(address.c_str(), nullptr, FALSE);
    std::string out = "https://" + mapsHost + "/maps/dir/?api=1&destination=" + (escaped ? escaped : "");
    g_free(escaped);
    return out;
}

std::vector<SpaceModel> schoolCourses(const std::vector<SpaceModel>& spaces) {
    std::vector<SpaceModel> courses;
    for (const SpaceModel& s : spaces)
        if (isCourse(s)) courses.push_back(s);
    std::stable_sort(courses.begin(), courses.end(), [](const SpaceModel& a, const SpaceModel& b) {
        if (a.startsAt && b.startsAt && !a.startsAt->isAtSameMomentAs(*b.startsAt))
            return a.startsAt->isBefore(*b.startsAt);
        if (a.startsAt.has_value() != b.startsAt.has_value()) return a.startsAt.has_value();
        return lowerAscii(a.name) < lowerAscii(b.name);
    });
    return courses;
}

std::string schoolCourseSubtitle(const SpaceModel& course) {
    std::vector<std::string> parts;
    if (auto term = courseTermLabel(course.startsAt, course.endsAt)) parts.push_back(*term);
    if (auto count = spaceMemberCount(course)) parts.push_back(spaceMembersText(*count));
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += " \u00b7 ";
        out += p;
    }
    return out;
}

}  // namespace quorvane
