#include "app/utils/export_file_name.h"

namespace quorvane {

std::string safeExportFileName(std::string_view proposed, const std::string& format, std::string_view fallbackStem) {
    std::string extension;
    for (char c : format)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) extension += c;
    const std::string suffix = "." + extension;
    const std::string fallback = std::string(fallbackStem) + suffix;
    const std::size_t slash = proposed.find_last_of("/\\");
    if (slash != std::string_view::npos) proposed = proposed.substr(slash + 1);
    std::string stem;
    for (char c : proposed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        stem += c;
    }
    const std::size_t firstKept = stem.find_first_not_of(". ");
    stem = firstKept == std::string::npos ? std::string() : stem.substr(firstKept);
    if (stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty() || extension.empty()) return fallback;
    const std::size_t room = kMaxExportFileNameBytes - suffix.size();
    if (stem.size() > room) {
        stem.resize(room);
        // Never end inside a UTF-8 sequence.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80)) stem.pop_back();
    }
    return stem + suffix;
}

}  // namespace quorvane
