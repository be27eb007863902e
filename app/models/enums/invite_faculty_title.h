#pragma once
// The title of a faculty member in invitations and faculty affiliations.
// On the wire a title is its label, or the inviter's free text when
// `other` is chosen; text read back is matched through the labels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class InviteFacultyTitle {
public:
    enum class Value : std::uint8_t {
        dean,
        seniorAssociateDean,
        associateDean,
        assistantDean,
        departmentChair,
        programDirector,
        clinicalDirector,
        professor,
        associateProfessor,
        assistantProfessor,
        clinicalProfessor,
        clinicalAssociateProfessor,
        clinicalAssistantProfessor,
        instructor,
        clinicalInstructor,
        clinicalFaculty,
        adjunctFaculty,
        adjunctInstructor,
        visitingProfessor,
        emeritus,
        other,
    };
    using enum Value;
    static constexpr std::size_t count = 21;
    // Rank of text that names no title, and of no title at all.
    static constexpr int freeTextRank = 20;
    static constexpr int noTitleRank = 21;

    constexpr InviteFacultyTitle(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // The wire form.
    std::string_view label() const noexcept;
    // "InviteFacultyTitle.dean"
    std::string toString() const;
    // Dean down to clinical director.
    bool isLeadership() const noexcept;

    static const std::array<InviteFacultyTitle, count>& values();
    // Every title but `other`, in order.
    static const std::vector<InviteFacultyTitle>& selectable();
    // The titles from most to least senior; each clinical professor rank
    // follows its plain rank.
    static const std::array<InviteFacultyTitle, count - 1>& rankingOrder();

    // The first title but `other` whose label equals the trimmed text
    // ignoring case; nothing for null, blank or free text.
    static std::optional<InviteFacultyTitle> fromLabel(std::optional<std::string_view> text);
    // Listed titles 0 to 19 by seniority, free text 20, no title 21.
    static int rankFor(std::optional<std::string_view> text);
    static bool isLeadershipTitle(std::optional<std::string_view> text);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, InviteFacultyTitle value);

}  // namespace quorvane
