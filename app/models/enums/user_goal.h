#pragma once
// What a member wants from the product, several per member; on the wire a
// JSON list of tokens ("goals").
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvane {

class UserGoal {
public:
    enum class Value : std::uint8_t {
        ceLicense,
        myCertificates,
        secondOpinions,
        mentorship,
        jobs,
        boardPrep,
        referrals,
        studyClub,
        practiceWebsite,
        practiceCompliance,
        supplyCosts,
        insurance,
        staffHr,
    };
    using enum Value;
    static constexpr std::size_t count = 13;

    constexpr UserGoal(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // The wire form.
    std::string_view token() const noexcept;
    std::string_view label() const noexcept;
    // One of the goals of running a practice, which the onboarding questions
    // order after the others for members who do not run one.
    bool practiceGoal() const noexcept;
    // "UserGoal.jobs"
    std::string toString() const;

    static const std::array<UserGoal, count>& values();
    // The goal whose token equals the value exactly; nothing for a
    // non-string or an unknown token.
    static std::optional<UserGoal> fromToken(const nlohmann::ordered_json& value);
    // The known tokens of a JSON list, first-seen order, no repeats; a
    // non-list gives none.
    static std::vector<std::string> tokensFrom(const nlohmann::ordered_json& value);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, UserGoal value);

}  // namespace quorvane
