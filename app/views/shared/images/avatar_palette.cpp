#include "app/views/shared/images/avatar_palette.h"

#include <glib.h>

#include <cctype>
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

constexpr std::uint32_t kAvatarPalette[12] = {0xFF1E88E5, 0xFF00897B, 0xFFE65100, 0xFF6D4C41,
                                              0xFF8E24AA, 0xFF00ACC1, 0xFFD81B60, 0xFFF4511E,
                                              0xFF3949AB, 0xFF5E35B1, 0xFF546E7A, 0xFFC0CA33};

// The first `count` characters of UTF-8 text, upper-cased.
std::string leadingUpper(const std::string& text, int count) {
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return "";
    const char* end = text.c_str();
    for (int i = 0; i < count && *end; ++i) end = g_utf8_next_char(end);
    gchar* upper = g_utf8_strup(text.c_str(), end - text.c_str());
    std::string out = upper ? upper : "";
    g_free(upper);
    return out;
}

}  // namespace

std::uint32_t avatarSeedHash(const std::string& seed) {
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(seed.c_str(), static_cast<glong>(seed.size()), nullptr, &units, nullptr);
    std::uint32_t h = 0;
    for (glong i = 0; utf16 && i < units; ++i) {
        h += utf16[i];
        h += h << 10;
        h ^= h >> 6;
    }
    g_free(utf16);
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= (1u << 30) - 1;
    return h == 0 ? 1 : h;
}

Color avatarSeedColor(const std::string& seed) { return Color(kAvatarPalette[avatarSeedHash(seed) % 12]); }

std::string initialsDiscText(const std::optional<std::string>& initials, const std::optional<std::string>& seed) {
    if (initials) {
        std::string t = platform::asciiTrim(*initials);
        if (!t.empty()) return leadingUpper(t, 2);
    }
    if (!seed) return "";
    std::string local = *seed;
    if (auto at = local.find('@'); at != std::string::npos) local.resize(at);
    std::string kept;
    for (char c : local)
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) kept += c;
    return leadingUpper(kept, 2);
}

}  // namespace quorvane
