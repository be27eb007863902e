#include "app/views/cases/export/instagram/instagram_caption.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "app/utils/regex.h"
#include "app/views/cases/export/export_card_title.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

struct CaptionPatterns {
    // A "#" not glued to a word, "#" or "&", then letters, digits or "_".
    Regex hashtag{"(?<![\\p{L}\\p{N}_#&])#[\\p{L}\\p{N}_]+"};
    Regex rawCdtCode{"^D\\d{4}$", Regex::caseless};
    Regex blankRuns{"\\n{3,}"};
    Regex innerBlanks{"[ \\t]{2,}"};
    Regex trailingBlanks{"[ \\t]+$"};
};

const CaptionPatterns& captionPatterns() {
    static const CaptionPatterns p;
    return p;
}

std::string captionTrim(const std::string& text) { return platform::asciiTrim(text); }

std::vector<std::string> captionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string joinCaption(const std::vector<std::string>& parts, const std::string& glue) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? glue : "") + parts[i];
    return out;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The byte length of the UTF-8 sequence that starts with `lead`.
std::size_t utf8Width(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

}  // namespace

std::size_t InstagramCaption::lengthOf(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t w = utf8Width(static_cast<unsigned char>(text[i]));
        units += w == 4 ? 2 : 1;
        i += w;
    }
    return units;
}

std::string InstagramCaption::cutAt(const std::string& text, std::size_t units) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t w = std::min(utf8Width(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::size_t cost = w == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        i += w;
    }
    return text.substr(0, i);
}

int InstagramCaption::hashtagCount(const std::string& text) {
    const std::string valid = validUtf8(text);
    int n = 0;
    for (std::size_t from = 0; auto m = captionPatterns().hashtag.search(valid, from);) {
        ++n;
        from = m->end > m->begin ? m->end : m->begin + 1;
    }
    return n;
}

std::string InstagramCaption::capHashtags(const std::string& text) {
    const std::string valid = validUtf8(text);
    if (hashtagCount(valid) <= kMaxHashtags) return text;
    int seen = 0;
    const std::string cut =
        captionPatterns().hashtag.replaceAll(valid, [&seen](std::string_view subject, const Regex::Match& m) {
            return ++seen <= kMaxHashtags ? std::string(subject.substr(m.begin, m.end - m.begin)) : std::string();
        });
    std::vector<std::string> lines = captionLines(cut);
    for (auto& line : lines)
        line = captionPatterns().trailingBlanks.replaceAll(captionPatterns().innerBlanks.replaceAll(line, " "), "");
    return joinCaption(lines, "\n");
}

bool InstagramCaption::containsDate(const std::string& text) {
    for (const std::string& line : captionLines(validUtf8(text))) {
        const std::string trimmed = captionTrim(line);
        if (trimmed.empty()) continue;
        if (ExportCardTitle::stripDates(line) != trimmed) return true;
    }
    return false;
}

std::string InstagramCaption::sanitize(const std::string& text) {
    std::vector<std::string> lines = captionLines(validUtf8(text));
    for (auto& line : lines) line = captionTrim(line).empty() ? std::string() : ExportCardTitle::stripDates(line);
    std::string out = capHashtags(joinCaption(lines, "\n"));
    out = captionPatterns().blankRuns.replaceAll(out, "\n\n");
    out = captionTrim(out);
    if (lengthOf(out) > kMaxLength) out = captionTrim(cutAt(out, kMaxLength));
    return out;
}

std::optional<std::string> InstagramCaption::hashtagFromLabel(const std::string& label) {
    const std::string trimmed = captionTrim(label);
    if (trimmed.empty() || captionPatterns().rawCdtCode.found(validUtf8(trimmed))) return std::nullopt;
    std::string kept;
    bool letter = false;
    for (char c : lowerAscii(trimmed)) {
        if (c >= 'a' && c <= 'z') {
            kept += c;
            letter = true;
        } else if (c >= '0' && c <= '9') {
            kept += c;
        }
    }
    if (kept.empty() || !letter || kept.size() > 30) return std::nullopt;
    return "#" + kept;
}

std::vector<std::string> InstagramCaption::hashtagsFor(const std::vector<std::string>& labels) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto offer = [&](const std::string& tag) {
        if (out.size() >= std::size_t(kMaxHashtags) || seen.count(lowerAscii(tag))) return false;
        seen.insert(lowerAscii(tag));
        out.push_back(tag);
        return true;
    };
    int fromLabels = 0;
    for (const std::string& label : labels) {
        if (fromLabels >= 2) break;
        if (auto tag = hashtagFromLabel(label); tag && offer(*tag)) ++fromLabels;
    }
    for (const char* tag : {"#dentistry", "#dentalcase", "#quorvane"}) offer(tag);
    return out;
}

std::string InstagramCaption::build(const std::optional<std::string>& authorLine,
                                    const std::optional<std::string>& profileLink,
                                    const std::vector<std::string>& procedureLabels,
                                    const std::optional<std::string>& stageLabel, const std::string& title,
                                    const std::optional<std::string>& secondLine) {
    std::vector<std::string> lines;
    if (!captionTrim(title).empty()) lines.push_back(title);
    if (secondLine && !captionTrim(*secondLine).empty()) lines.push_back(*secondLine);
    std::vector<std::string> labels;
    for (const auto& l : procedureLabels)
        if (std::string t = captionTrim(l); !t.empty()) labels.push_back(t);
    std::vector<std::string> detail;
    if (!labels.empty()) detail.push_back(joinCaption(labels, ", "));
    if (stageLabel && !captionTrim(*stageLabel).empty()) detail.push_back(captionTrim(*stageLabel));
    if (!detail.empty()) lines.push_back(joinCaption(detail, " \u00B7 "));
    if (authorLine && !captionTrim(*authorLine).empty()) lines.push_back("By " + captionTrim(*authorLine));
    if (profileLink && !captionTrim(*profileLink).empty()) lines.push_back(captionTrim(*profileLink));
    return sanitize(joinCaption(lines, "\n") + "\n\n" + joinCaption(hashtagsFor(labels), " "));
}

}  // namespace quorvane
