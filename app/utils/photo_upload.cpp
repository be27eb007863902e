#include "app/utils/photo_upload.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
    {"image/webp", "webp"},
    {"image/gif", "gif"},
    {"image/tiff", "tiff"},
    {"image/bmp", "bmp"},
}};

std::optional<std::string_view> typeForExtension(std::string_view ext) {
    if (ext == "jpeg") return "image/jpeg";
    if (ext == "tif") return "image/tiff";
    for (const auto& [type, e] : kTypes)
        if (e == ext) return type;
    return std::nullopt;
}

bool lowerAlnum(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

std::string resolveUploadMimeType(const std::optional<std::string>& contentType,
                                  const std::optional<std::string>& originalName) {
    const std::string type = text::toLower(text::trim(contentType.value_or("")));
    if (!type.empty() && type != "application/octet-stream") return type == "image/jpg" ? "image/jpeg" : type;
    const std::string name = text::trim(originalName.value_or(""));
    const std::size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string::npos || dot + 1 == name.size()) return "image/jpeg";
    const auto found = typeForExtension(text::toLower(name.substr(dot + 1)));
    return found ? std::string(*found) : "image/jpeg";
}

std::string neutralPhotoName(const std::optional<std::string>& contentType, int index) {
    const std::string type = resolveUploadMimeType(contentType);
    std::string ext;
    for (const auto& [t, e] : kTypes)
        if (t == type) ext = e;
    if (ext.empty()) {
        const std::size_t slash = type.find('/');
        ext = slash == std::string::npos ? "" : type.substr(slash + 1);
        if (!lowerAlnum(ext)) ext = "jpg";
    }
    return "photo_" + std::to_string(index) + "." + ext;
}

}  // namespace quorvane
