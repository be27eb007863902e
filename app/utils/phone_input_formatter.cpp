#include "app/utils/phone_input_formatter.h"

#include "app/utils/text_formatter.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

TextEditingValue PhoneInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                       const TextEditingValue& newValue) const {
    const std::vector<std::string> proposed = text::codePoints(newValue.text);
    // Deleting never reformats, so the member can remove the punctuation too.
    if (proposed.size() < text::codePointCount(oldValue.text)) return newValue;

    std::string digits = text::digitsOf(newValue.text);
    if (digits.size() > 10) digits.resize(10);
    const std::string formatted = TextFormatter::formatPhoneNumberAsYouType(digits);
    const int end = static_cast<int>(formatted.size());  // ASCII only

    int caret = end;
    const int base = newValue.selection.baseOffset;
    if (base >= 0 && base < static_cast<int>(proposed.size())) {
        int n = 0;
        for (int i = 0; i < base; ++i) {
            const std::string& c = proposed[static_cast<std::size_t>(i)];
            if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') ++n;
        }
        if (n == 0) {
            caret = 0;
        } else {
            int seen = 0;
            caret = end;
            for (int i = 0; i < end; ++i) {
                const char c = formatted[static_cast<std::size_t>(i)];
                if (c >= '0' && c <= '9' && ++seen == n) {
                    caret = i + 1;
                    break;
                }
            }
        }
    }
    return TextEditingValue{formatted, TextSelection::collapsed(caret)};
}

}  // namespace quorvane
