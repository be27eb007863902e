#include "app/utils/digits_input_formatter.h"

#include <algorithm>

namespace quorvane {

TextEditingValue DigitsInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                        const TextEditingValue& newValue) const {
    for (char c : newValue.text)
        if (c < '0' || c > '9') return oldValue;
    if (!maxDigits_ || newValue.text.size() <= *maxDigits_) return newValue;
    // Digits are one byte and one character each, so offsets and bytes agree.
    const int room = static_cast<int>(*maxDigits_);
    TextEditingValue cut{newValue.text.substr(0, *maxDigits_), newValue.selection};
    cut.selection.baseOffset = std::min(cut.selection.baseOffset, room);
    cut.selection.extentOffset = std::min(cut.selection.extentOffset, room);
    return cut;
}

}  // namespace quorvane
