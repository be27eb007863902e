#pragma once
// A person's name with up to three credentials: "Ana Ruiz, DDS, MS".
#include <optional>
#include <string>

namespace quorvane {

std::optional<std::string> credentialSuffix(const std::optional<std::string>& credentials);
std::string nameWithCredential(const std::string& name, const std::optional<std::string>& credentials);

}  // namespace quorvane
