#include "app/models/enums/invite_faculty_title.h"

#include <ostream>

#include "app/models/enums/enum_text.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

struct InviteFacultyTitleRow {
    std::string_view name;
    std::string_view label;
};

constexpr std::array<InviteFacultyTitleRow, InviteFacultyTitle::count> kInviteFacultyTitleRows = {{
    {"dean", "Dean"},
    {"seniorAssociateDean", "Senior Associate Dean"},
    {"associateDean", "Associate Dean"},
    {"assistantDean", "Assistant Dean"},
    {"departmentChair", "Department Chair"},
    {"programDirector", "Program Director"},
    {"clinicalDirector", "Clinical Director"},
    {"professor", "Professor"},
    {"associateProfessor", "Associate Professor"},
    {"assistantProfessor", "Assistant Professor"},
    {"clinicalProfessor", "Clinical Professor"},
    {"clinicalAssociateProfessor", "Clinical Associate Professor"},
    {"clinicalAssistantProfessor", "Clinical Assistant Professor"},
    {"instructor", "Instructor"},
    {"clinicalInstructor", "Clinical Instructor"},
    {"clinicalFaculty", "Clinical Faculty"},
    {"adjunctFaculty", "Adjunct Faculty"},
    {"adjunctInstructor", "Adjunct Instructor"},
    {"visitingProfessor", "Visiting Professor"},
    {"emeritus", "Professor Emeritus"},
    {"other", "Other…"},
}};
static_assert(static_cast<std::size_t>(InviteFacultyTitle::other) + 1 == InviteFacultyTitle::count);

using Title = InviteFacultyTitle;
constexpr std::array<InviteFacultyTitle, InviteFacultyTitle::count - 1> kInviteFacultyTitleRanking = {
    Title::dean,
    Title::seniorAssociateDean,
    Title::associateDean,
    Title::assistantDean,
    Title::departmentChair,
    Title::programDirector,
    Title::clinicalDirector,
    Title::professor,
    Title::clinicalProfessor,
    Title::associateProfessor,
    Title::clinicalAssociateProfessor,
    Title::assistantProfessor,
    Title::clinicalAssistantProfessor,
    Title::instructor,
    Title::clinicalInstructor,
    Title::clinicalFaculty,
    Title::adjunctFaculty,
    Title::adjunctInstructor,
    Title::visitingProfessor,
    Title::emeritus,
};

}  // namespace

std::string_view InviteFacultyTitle::name() const noexcept { return kInviteFacultyTitleRows[index()].name; }
std::string_view InviteFacultyTitle::label() const noexcept { return kInviteFacultyTitleRows[index()].label; }
std::string InviteFacultyTitle::toString() const { return enum_detail::qualifiedName("InviteFacultyTitle", name()); }
bool InviteFacultyTitle::isLeadership() const noexcept { return index() <= static_cast<int>(clinicalDirector); }

const std::array<InviteFacultyTitle, InviteFacultyTitle::count>& InviteFacultyTitle::values() {
    return enum_detail::kAllValues<InviteFacultyTitle>;
}

const std::vector<InviteFacultyTitle>& InviteFacultyTitle::selectable() {
    static const std::vector<InviteFacultyTitle> list(values().begin(), values().end() - 1);
    return list;
}

const std::array<InviteFacultyTitle, InviteFacultyTitle::count - 1>& InviteFacultyTitle::rankingOrder() {
    return kInviteFacultyTitleRanking;
}

std::optional<InviteFacultyTitle> InviteFacultyTitle::fromLabel(std::optional<std::string_view> raw) {
    if (!raw) return std::nullopt;
    const std::string trimmed = text::trim(*raw);
    if (trimmed.empty()) return std::nullopt;
    for (InviteFacultyTitle title : selectable()) {
        if (enum_detail::equalsIgnoringCase(title.label(), trimmed)) return title;
    }
    return std::nullopt;
}

int InviteFacultyTitle::rankFor(std::optional<std::string_view> text) {
    if (const auto title = fromLabel(text)) {
        for (std::size_t rank = 0; rank < kInviteFacultyTitleRanking.size(); ++rank) {
            if (kInviteFacultyTitleRanking[rank] == *title) return static_cast<int>(rank);
        }
    }
    if (!text || text::isBlank(*text)) return noTitleRank;
    return freeTextRank;
}

bool InviteFacultyTitle::isLeadershipTitle(std::optional<std::string_view> text) {
    const auto title = fromLabel(text);
    return title && title->isLeadership();
}

std::ostream& operator<<(std::ostream& os, InviteFacultyTitle value) { return os << value.toString(); }

}  // namespace quorvane
