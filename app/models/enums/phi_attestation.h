#pragma once
// The attestation that case photos are de-identified: recorded for a case
// and shown as the text of the check box on the case pages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class PhiAttestation {
public:
    enum class Value : std::uint8_t { deidentified };
    using enum Value;
    static constexpr std::size_t count = 1;

    constexpr PhiAttestation(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // What is recorded for the case.
    std::string_view wireValue() const noexcept;
    // The text of the attestation check box.
    std::string_view statement() const noexcept;
    // "PhiAttestation.deidentified"
    std::string toString() const;

    static const std::array<PhiAttestation, count>& values();
    // The attestation whose wire value equals the text exactly, else nothing.
    static std::optional<PhiAttestation> fromWireValue(std::optional<std::string_view> text);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, PhiAttestation value);

}  // namespace quorvane
