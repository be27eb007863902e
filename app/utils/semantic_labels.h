#pragma once
#include <optional>
#include <string>

namespace quorvane {

// "Case photo 2 of 5, <caption>" for assistive technology.
std::string casePhotoSemanticLabel(const std::optional<std::string>& caption, std::optional<int> index = std::nullopt,
                                   std::optional<int> count = std::nullopt);

}  // namespace quorvane
