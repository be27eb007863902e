#pragma once
// An entry that takes the digits 0 to 9 only, and at most so many of them
// when a limit is given: an edit that brings anything else is refused, and
// digits past the limit are cut.
#include <cstddef>
#include <optional>

#include "app/utils/text_input_formatter.h"

namespace quorvane {

class DigitsInputFormatter final : public TextInputFormatter {
public:
    explicit DigitsInputFormatter(std::optional<std::size_t> maxDigits = std::nullopt) : maxDigits_(maxDigits) {}
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                      const TextEditingValue& newValue) const override;

private:
    std::optional<std::size_t> maxDigits_;
};

}  // namespace quorvane
