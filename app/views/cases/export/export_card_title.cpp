#include "app/views/cases/export/export_card_title.h"

#include <string>
#include <vector>

#include "app/utils/regex.h"
#include "app/services/export/card_title_dates.h"

namespace quorvane {

namespace {

// Compiled once, on first use.
const Regex& cardTitleSeparator() {
    static const Regex separator{"\\s*[\xC2\xB7\xE2\x80\xA2|]\\s*"};
    return separator;
}

}  // namespace

std::string ExportCardTitle::stripDates(const std::string& input) { return stripCardTitleDates(input); }

ExportCardTitle ExportCardTitle::fromCase(const std::string& title, const std::optional<std::string>& titleSuffix,
                                          bool titleIsDerived) {
    const std::string text = validUtf8(title);
    std::vector<std::string> parts;
    std::size_t from = 0;
    auto keep = [&parts](const std::string& piece) {
        std::string clean = stripDates(piece);
        if (!clean.empty()) parts.push_back(std::move(clean));
    };
    while (auto m = cardTitleSeparator().search(text, from)) {
        keep(text.substr(from, m->begin - from));
        from = m->end;
    }
    keep(text.substr(from));
    const std::string suffix = stripDates(titleSuffix.value_or(""));
    ExportCardTitle out;
    if (titleIsDerived && !suffix.empty() && parts.size() >= 2 && parts.back() == suffix) {
        out.secondLine = parts.back();
        parts.pop_back();
    }
    for (const std::string& part : parts) out.title += (out.title.empty() ? "" : " \xC2\xB7 ") + part;
    if (out.title.empty()) out.title = "Case";
    return out;
}

}  // namespace quorvane
