#pragma once
// What a text field holds while it is edited, and the filters that rewrite an
// edit before it is shown. Offsets count characters (code points), as the
// toolkit's entries do.
#include <memory>
#include <string>
#include <vector>

namespace quorvane {

struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;
    static TextSelection collapsed(int offset) { return {offset, offset}; }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

struct TextEditingValue {
    std::string text;
    TextSelection selection;
    friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    // From the value before the edit and the value the edit proposes, the
    // value to show.
    virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                              const TextEditingValue& newValue) const = 0;
};

using TextInputFormatters = std::vector<std::shared_ptr<const TextInputFormatter>>;

}  // namespace quorvane
