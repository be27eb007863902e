#include "app/utils/extensions/string_ext.h"

#include <glib.h>

#include <vector>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {
bool startsAPart(gunichar prev) {
    return g_unichar_isspace(prev) || prev == '-' || prev == '\'' || prev == 0x2019;
}
}  // namespace

std::string StringHelpers::titleCaseName(std::string_view t) {
    if (t.empty()) return std::string(t);
    if (t != text::toUpper(t) && t != text::toLower(t)) return std::string(t);
    const std::vector<std::string> cps = text::codePoints(t);
    std::string out;
    std::size_t i = 0;
    gunichar prev = 0;
    bool atStart = true;
    while (i < cps.size()) {
        const gunichar c = g_utf8_get_char(cps[i].c_str());
        if (g_unichar_isalpha(c) && (atStart || startsAPart(prev))) {
            // A run of letters at a part's start: first upper, rest lower.
            std::string rest;
            std::size_t j = i + 1;
            gunichar last = c;
            while (j < cps.size()) {
                const gunichar d = g_utf8_get_char(cps[j].c_str());
                if (!g_unichar_isalpha(d)) break;
                rest += cps[j];
                last = d;
                ++j;
            }
            out += text::toUpper(cps[i]) + text::toLower(rest);
            prev = last;
            i = j;
        } else {
            out += cps[i];
            prev = c;
            ++i;
        }
        atStart = false;
    }
    return out;
}

std::string StringHelpers::capitalize(std::string_view t) { return text::upperFirst(t); }

std::string StringCasing::snakeToTitleCase(std::string_view t) {
    std::vector<std::string> pieces = text::split(t, '_');
    for (auto& p : pieces) p = text::upperFirst(p);
    return text::join(pieces, " ");
}

}  // namespace quorvane
