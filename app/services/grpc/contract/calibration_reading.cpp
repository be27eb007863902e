#include "app/services/grpc/contract/calibration_reading.h"

#include <glib.h>

namespace quorvane {

namespace {

bool isUnsafeCodePoint(gunichar c) {
    if (c < 0x20 || c == 0x7F) return true;                      // C0 controls, DEL
    if (c >= 0x80 && c <= 0x9F) return true;                     // C1 controls
    if (c >= 0x202A && c <= 0x202E) return true;                 // direction embeddings and overrides
    if (c >= 0x2066 && c <= 0x2069) return true;                 // direction isolates
    if (c == 0x200E || c == 0x200F || c == 0x061C) return true;  // direction marks
    return false;
}

bool isBlank(gunichar c) { return g_unichar_isspace(c) != 0; }

// Cuts `text` to at most `limit` bytes without splitting a code point.
std::string cutUtf8(const std::string& text, std::size_t limit) {
    const char* begin = text.c_str();
    const char* end = begin;
    while (*end) {
        const char* next = g_utf8_next_char(end);
        if (static_cast<std::size_t>(next - begin) > limit) break;
        end = next;
    }
    return std::string(begin, end);
}

}  // namespace

std::optional<std::string> calibrationPhotoUrl(const vorn::v1::CalibrationPhoto& photo) {
    if (photo.has_url() && !photo.url().empty()) return photo.url();
    auto it = photo.urls().find("original");
    if (it != photo.urls().end() && !it->second.empty()) return it->second;
    return std::nullopt;
}

std::string safeFileBaseName(std::string_view proposed) {
    // Invalid UTF-8 becomes U+FFFD, so every later step works on characters.
    gchar* valid = g_utf8_make_valid(proposed.data(), static_cast<gssize>(proposed.size()));
    std::string text(valid);
    g_free(valid);

    // Only the last path component, whichever separator was used.
    auto sep = text.find_last_of("/\\");
    if (sep != std::string::npos) text.erase(0, sep + 1);

    // Drop unsafe characters and fold every run of dots into one.
    std::string clean;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (isUnsafeCodePoint(c)) continue;
        if (c == '.' && !clean.empty() && clean.back() == '.') continue;
        clean.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }

    // No leading dot or blank, no trailing blank or dot.
    auto trimFront = [&] {
        while (!clean.empty()) {
            gunichar c = g_utf8_get_char(clean.c_str());
            if (c != '.' && !isBlank(c)) break;
            clean.erase(0, static_cast<std::size_t>(g_utf8_next_char(clean.c_str()) - clean.c_str()));
        }
    };
    auto trimBack = [&] {
        while (!clean.empty()) {
            const char* last = g_utf8_find_prev_char(clean.c_str(), clean.c_str() + clean.size());
            gunichar c = g_utf8_get_char(last);
            if (c != '.' && !isBlank(c)) break;
            clean.erase(static_cast<std::size_t>(last - clean.c_str()));
        }
    };
    trimFront();
    trimBack();

    if (clean.size() > kMaxExportFileNameBytes) {
        // Keep a short extension and cut the stem.
        std::string ext;
        auto dot = clean.rfind('.');
        if (dot != std::string::npos && clean.size() - dot <= 16) ext = clean.substr(dot);
        std::string stem = clean.substr(0, clean.size() - ext.size());
        clean = cutUtf8(stem, kMaxExportFileNameBytes - ext.size()) + ext;
        trimFront();
    }
    return clean;
}

std::string exportFileName(const vorn::v1::ExportCalibrationRoundResponse& response, std::string_view requestedFormat) {
    std::string name = safeFileBaseName(response.file_name());
    if (!name.empty()) return name;
    return safeFileBaseName("calibration-evidence." + std::string(requestedFormat));
}

}  // namespace quorvane
