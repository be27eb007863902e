#pragma once
// The treatment state of a clinical case.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class CaseStatus {
public:
    enum class Value : std::uint8_t {
        planned,
        inTreatment,
        completed,
        postOpEvaluation,
        unknown,
    };
    using enum Value;
    static constexpr std::size_t count = 5;

    constexpr CaseStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    // The wire form.
    std::string_view name() const noexcept;
    // "CaseStatus.planned"
    std::string toString() const;
    std::string_view label() const noexcept;

    // The value with exactly that name, else `unknown` (also for null).
    static CaseStatus fromName(std::optional<std::string_view> text);
    // Every value but `unknown`, in order.
    static const std::vector<CaseStatus>& selectable();

    static const std::array<CaseStatus, count>& values();

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, CaseStatus value);

}  // namespace quorvane
