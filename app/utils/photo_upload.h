#pragma once
// The neutral name and the content type an uploaded photo is sent with; the
// name of the file the member picked never leaves the device.
#include <optional>
#include <string>

namespace quorvane {

std::string resolveUploadMimeType(const std::optional<std::string>& contentType,
                                  const std::optional<std::string>& originalName = std::nullopt);
// "photo_<index>.<extension>".
std::string neutralPhotoName(const std::optional<std::string>& contentType, int index = 1);

}  // namespace quorvane
