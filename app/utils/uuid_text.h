#pragma once
// Whether a text is a UUID in its canonical 8-4-4-4-12 hexadecimal form.
#include <string_view>

namespace quorvane {

bool isUuidText(std::string_view text);

}  // namespace quorvane
