#include "app/services/import/imported_title.h"

#include <glib.h>

#include <memory>

#include "app/utils/regex.h"
#include "app/services/export/card_title_dates.h"

namespace quorvane {

namespace {

// ECMAScript's patterns in PCRE2 (ASCII \w, \d and \b; \s as ECMAScript's
// blanks), compiled once; every match runs under the engine's limits.
struct CaptionPatterns {
    Regex email{R"([\w.+-]+@[\w-]+\.[\w.]+)"};
    Regex mentionAnywhere{R"(@[A-Za-z0-9._]{2,30})"};
    Regex mention{R"((^|[^\w@])@[A-Za-z0-9._]{2,30})"};
    Regex honorificName{
        R"(\b(?:[Mm]r|[Mm]rs|[Mm]s|[Mm]iss|[Dd]r|MR|MRS|MS|DR)\b\.?\s+(?:[A-Za-z]+['\x{2019}]s\b|[A-Za-z-]+(?:\s+[A-Z][A-Za-z-]+)?))"};
    Regex patientName{
        R"(\b(?:[Pp]atient|PATIENT|[Pp]t|PT)\b\.?:?\s+[A-Z][A-Za-z\x{2019}-]+(?:\s+[A-Z][A-Za-z\x{2019}-]+)*)"};
    Regex patient{R"(\bpatient\b|\bpt\b)", Regex::caseless};
    Regex birth{R"(\b(?:dob|d\.o\.b\.?|date of birth|born(?: on)?)\b[:\s]*[\d/.\-]*)", Regex::caseless};
    Regex chartNumber{
        R"(\b(?:mrn|chart|id|acct|account|record|file|case)\s*(?:no\.?|number|num)?\W{0,3}#?\s*[A-Za-z]{0,3}\d{3,}\b|\b\d{5,}\b)",
        Regex::caseless};
    Regex ageSex{R"(\b\d{1,3}[MF]\b)"};
    Regex age{R"(\b\d{1,3}\s?-?\s?(?:y\.?\s?o\b\.?|y/o|yrs?\b|years?[\s-]*old|yr-?old)|\bage[ds]?\s*:?\s*\d{1,3}\b|\b\d0s\b)",
              Regex::caseless};
    Regex hashtag{R"(#[\w]+)"};
    Regex phone{
        R"(\+\d[\d\s().-]{8,}\d|(?:\+?\d{1,2}[\s.-]?)?(?:\(\d{3}\)|\b\d{3})[\s.-]?\d{3}[\s.-]?\d{4}\b|\b\d{3}[-.\s]\d{4}\b)"};
    Regex yearlessDate{
        R"((?<![/\d])\b\d{1,2}/\d{1,2}\b(?![/\d])|\b\d{1,2}(?:st|nd|rd|th)?\s+of\s+(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?)",
        Regex::caseless};
    Regex emptyParens{R"(\(\s*\))"};
    Regex spaces{R"(\s+)"};
    Regex repeatedSeparators{R"((\s*[,;:]\s*){2,}|\s+,)"};
    Regex edgePunctuation{"^[\\s,;:.\\-\xC2\xB7|]+|[\\s,;:\\-\xC2\xB7|]+$"};
    Regex danglingWord{R"(\s+(for|with|on|by|of|and|at|in|seen|aged?)$)", Regex::caseless};
    Regex notLetterOrDigit{R"([^\p{L}\p{N}])"};
    Regex ends{R"(^\s+|\s+$)"};
    Regex digit{R"(\d)"};
};

const CaptionPatterns& captionPatterns() {
    static const CaptionPatterns patterns;
    return patterns;
}

std::vector<std::string> captionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const auto nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) return lines;
        from = nl + 1;
    }
}

std::string tidiedCaptionLine(const CaptionPatterns& p, std::string line) {
    for (std::string before; before != line;) {
        before = line;
        line = p.emptyParens.replaceAll(line, " ");
        line = p.spaces.replaceAll(line, " ");
        line = p.repeatedSeparators.replaceAll(line, ", ");
        line = p.edgePunctuation.replaceAll(line, "");
        if (auto m = p.danglingWord.search(line)) line.erase(m->begin, m->end - m->begin);
        line = p.ends.replaceAll(line, "");
    }
    return line;
}

// The first `count` characters (code points) of valid UTF-8.
std::string firstCharacters(const std::string& text, long count) {
    const char* end = g_utf8_offset_to_pointer(text.c_str(), count);
    return text.substr(0, static_cast<std::size_t>(end - text.c_str()));
}

std::string cutTitle(const CaptionPatterns& p, const std::string& candidate) {
    constexpr long kMax = 80;
    if (g_utf8_strlen(candidate.c_str(), static_cast<gssize>(candidate.size())) <= kMax) return candidate;
    std::string cut = firstCharacters(candidate, kMax);
    const auto space = cut.rfind(' ');
    if (space != std::string::npos && g_utf8_strlen(cut.c_str(), static_cast<gssize>(space)) > 40) cut.resize(space);
    return p.ends.replaceAll(cut, "");
}

}  // namespace

std::string importedTitleFromCaption(const std::string& input) {
    const CaptionPatterns& p = captionPatterns();
    const std::string caption = validUtf8(input);
    try {
        for (std::string line : captionLines(caption)) {
            // E-mail addresses first, so that their "@" is not taken for a mention.
            for (const Regex* r : {&p.email, &p.mentionAnywhere, &p.honorificName, &p.patientName, &p.birth,
                                   &p.chartNumber, &p.ageSex, &p.hashtag, &p.age, &p.phone, &p.yearlessDate})
                line = r->replaceAll(line, " ");
            line = tidiedCaptionLine(p, stripCardTitleDates(line));
            const std::string kept = p.notLetterOrDigit.replaceAll(line, "");
            if (g_utf8_strlen(kept.c_str(), static_cast<gssize>(kept.size())) >= 3) return cutTitle(p, line);
        }
    } catch (const RegexLimitError&) {
        // No suggestion rather than one that may still name the patient.
        return {};
    }
    return {};
}

std::string importedCaptionHintLabel(ImportedCaptionHint hint) {
    switch (hint) {
        case ImportedCaptionHint::mention: return "an @mention";
        case ImportedCaptionHint::name: return "a name";
        case ImportedCaptionHint::date: return "a date";
        case ImportedCaptionHint::age: return "an age";
        case ImportedCaptionHint::chartNumber: return "a chart or record number";
        case ImportedCaptionHint::phone: return "a phone number";
        case ImportedCaptionHint::email: return "an email address";
        case ImportedCaptionHint::patientWord: return "the word \"patient\"";
    }
    return {};
}

std::vector<ImportedCaptionHint> importedCaptionHints(const std::string& input) {
    const CaptionPatterns& p = captionPatterns();
    const std::string text = validUtf8(input);
    if (p.ends.replaceAll(text, "").empty()) return {};
    // A text the engine gives up on is counted as holding the detail.
    auto holds = [&](const Regex& r, const std::string& subject) {
        try {
            return r.found(subject);
        } catch (const RegexLimitError&) {
            return true;
        }
    };
    auto anyLineHoldsADate = [&] {
        for (const std::string& line : captionLines(text)) {
            const std::string trimmedLine = p.ends.replaceAll(line, "");
            if (!trimmedLine.empty() && stripCardTitleDates(line) != trimmedLine) return true;
        }
        return false;
    };
    auto holdsABirthDate = [&] {
        try {
            for (auto m = p.birth.search(text); m; m = p.birth.search(text, m->end > m->begin ? m->end : m->end + 1))
                if (p.digit.found(std::string_view(text).substr(m->begin, m->end - m->begin))) return true;
            return false;
        } catch (const RegexLimitError&) {
            return true;
        }
    };
    std::string withoutEmail;
    try {
        withoutEmail = p.email.replaceAll(text, " ");
    } catch (const RegexLimitError&) {
        withoutEmail = text;
    }
    std::vector<ImportedCaptionHint> hints;
    if (holds(p.mention, withoutEmail)) hints.push_back(ImportedCaptionHint::mention);
    if (holds(p.honorificName, text) || holds(p.patientName, text)) hints.push_back(ImportedCaptionHint::name);
    if (anyLineHoldsADate() || holdsABirthDate()) hints.push_back(ImportedCaptionHint::date);
    if (holds(p.age, text) || holds(p.ageSex, text)) hints.push_back(ImportedCaptionHint::age);
    if (holds(p.chartNumber, text)) hints.push_back(ImportedCaptionHint::chartNumber);
    if (holds(p.phone, text)) hints.push_back(ImportedCaptionHint::phone);
    if (holds(p.email, text)) hints.push_back(ImportedCaptionHint::email);
    if (holds(p.patient, text)) hints.push_back(ImportedCaptionHint::patientWord);
    return hints;
}

std::string importedCaptionHintSentence(const std::vector<ImportedCaptionHint>& hints) {
    if (hints.empty()) return {};
    std::string joined;
    for (std::size_t i = 0; i < hints.size(); ++i) {
        if (i > 0) joined += i + 1 == hints.size() ? " and " : ", ";
        joined += importedCaptionHintLabel(hints[i]);
    }
    return "This caption has " + joined + ". Remove anything that could identify a patient.";
}

}  // namespace quorvane
