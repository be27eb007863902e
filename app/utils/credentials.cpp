#include "app/utils/credentials.h"

#include <glib.h>

#include <algorithm>
#include <vector>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

// Splits at runs of commas and white space.
std::vector<std::string> pieces(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (const auto& cp : text::codePoints(s)) {
        const gunichar c = g_utf8_get_char(cp.c_str());
        if (c == ',' || g_unichar_isspace(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += cp;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace

std::optional<std::string> credentialSuffix(const std::optional<std::string>& credentials) {
    if (!credentials) return std::nullopt;
    std::vector<std::string> kept;
    for (const auto& piece : pieces(*credentials)) {
        std::string letters;
        for (const auto& cp : text::codePoints(piece))
            if (g_unichar_isalpha(g_utf8_get_char(cp.c_str()))) letters += cp;
        letters = text::toUpper(letters);
        const std::size_t n = text::utf16Length(letters);
        if (n < 2 || n > 6) continue;
        if (std::find(kept.begin(), kept.end(), letters) != kept.end()) continue;
        kept.push_back(letters);
        if (kept.size() == 3) break;
    }
    if (kept.empty()) return std::nullopt;
    return text::join(kept, ", ");
}

std::string nameWithCredential(const std::string& name, const std::optional<std::string>& credentials) {
    if (name.empty()) return name;
    const auto suffix = credentialSuffix(credentials);
    if (!suffix) return name;
    return name + ", " + *suffix;
}

}  // namespace quorvane
