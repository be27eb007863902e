#include "app/utils/semantic_labels.h"

#include "app/utils/unicode_text.h"

namespace quorvane {

std::string casePhotoSemanticLabel(const std::optional<std::string>& caption, std::optional<int> index,
                                   std::optional<int> count) {
    std::string out = "Case photo";
    if (index && count && *index >= 0 && *index < *count)
        out += " " + std::to_string(*index + 1) + " of " + std::to_string(*count);
    const std::string c = text::trim(caption.value_or(""));
    if (!c.empty()) out += ", " + c;
    return out;
}

}  // namespace quorvane
