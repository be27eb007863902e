#pragma once
// UUIDs as text, in their canonical 8-4-4-4-12 hexadecimal form.
#include <string>
#include <string_view>

namespace quorvane {

bool isUuidText(std::string_view text);

// A new random (version 4) UUID, lower case.
std::string newUuidText();

}  // namespace quorvane
