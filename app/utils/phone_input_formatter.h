#pragma once
// Formats a US phone number while it is typed: "(555) 234-5678".
#include "app/utils/text_input_formatter.h"

namespace quorvane {

class PhoneInputFormatter final : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                      const TextEditingValue& newValue) const override;
};

}  // namespace quorvane
