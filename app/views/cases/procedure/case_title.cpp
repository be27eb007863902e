#include "app/views/cases/procedure/case_title.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {



// A pattern compiled once, without UTF mode, so \d and \b are ASCII and
// the middle dot's two bytes match as written.
class Pattern {
public:
    explicit Pattern(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    struct Found {
        std::size_t begin = 0, end = 0;
        std::size_t groupBegin = 0, groupEnd = 0;
    };
    std::optional<Found> find(std::string_view text, std::size_t from) const {
        if (!code_) return std::nullopt;
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0, md, nullptr);
        std::optional<Found> out;
        if (rc > 0) {
            const PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
            Found f{v[0], v[1], 0, 0};
            if (rc > 1 && v[2] != PCRE2_UNSET) {
                f.groupBegin = v[2];
                f.groupEnd = v[3];
            }
            out = f;
        }
        pcre2_match_data_free(md);
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
};

const Pattern& teethListPattern() {
    static const Pattern p(R"(\b[Tt]eeth (?:#?\d{1,2})(?:, #?\d{1,2})+)");
    return p;
}

const Pattern& toothTailPattern() {
    static const Pattern p("(?:^| \xC2\xB7 |, )((?:[Tt]ooth )?#\\d[#\\d, \\-]*)$");
    return p;
}

const char* adjectiveOf(std::string_view category) {
    static constexpr std::pair<const char*, const char*> table[] = {
        {"diagnostic", "Diagnostic"},
        {"preventive", "Preventive"},
        {"restorative", "Restorative"},
        {"endodontics", "Endodontic"},
        {"periodontics", "Periodontal"},
        {"prosth_removable", "Removable prosthodontic"},
        {"maxillofacial", "Maxillofacial prosthetic"},
        {"prosth_implant", "Implant"},
        {"prosth_fixed", "Fixed prosthodontic"},
        {"oral_surgery", "Oral surgery"},
        {"orthodontics", "Orthodontic"},
        {"adjunctive", "Adjunctive"},
    };
    for (const auto& [id, adjective] : table) {
        if (category == id) return adjective;
    }
    return nullptr;
}

std::optional<std::string> sitePhrase(const ToothSiteSelection& site) {
    const std::string value = platform::asciiTrim(site.value());
    if (value.empty()) return std::nullopt;
    switch (site.mode()) {
        case ToothSiteMode::tooth: {
            std::vector<int> numbers;
            for (const auto& v : site.values()) {
                const std::string t = platform::asciiTrim(v);
                int n = 0;
                auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
                if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) numbers.push_back(n);
            }
            if (numbers.size() <= 1) return "tooth " + value;
            return compactToothLabel(numbers);
        }
        case ToothSiteMode::quadrant: {
            const std::string key = platform::asciiUpper(value);
            if (key == "UR") return "upper right quadrant";
            if (key == "UL") return "upper left quadrant";
            if (key == "LR") return "lower right quadrant";
            if (key == "LL") return "lower left quadrant";
            return std::nullopt;
        }
        case ToothSiteMode::arch: {
            const std::string key = platform::asciiLower(value);
            if (key == "upper") return "upper arch";
            if (key == "lower") return "lower arch";
            if (key == "both") return "both arches";
            return std::nullopt;
        }
        case ToothSiteMode::none: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

const platform::Provider<std::shared_ptr<const TitleSuggester>> caseTitleSuggesterProvider(
    "caseTitleSuggesterProvider",
    [](platform::Ref) -> std::shared_ptr<const TitleSuggester> {
        static const auto suggester = std::make_shared<const TemplateTitleSuggester>();
        return suggester;
    });

std::string composeCaseTitle(const std::optional<CdtCode>& code, const CaseTitleInputs& inputs,
                             const TitleSuggester&) {
    if (!code) return templateCaseTitle(inputs);
    std::optional<std::string_view> siteLabel;
    if (inputs.site) siteLabel = inputs.site->label();
    return deriveTitle(code->shortLabel, siteLabel);
}

std::string templateCaseTitle(const CaseTitleInputs& inputs) {
    if (!inputs.category) return {};
    const char* adjective = adjectiveOf(*inputs.category);
    if (!adjective) return {};
    std::string title = std::string(adjective) + " case";
    if (inputs.site) {
        if (auto phrase = sitePhrase(*inputs.site)) title += ", " + *phrase;
    }
    return title;
}

std::string deriveTitle(std::string_view procedureLabel, std::optional<std::string_view> siteLabel) {
    std::string title = platform::asciiTrim(procedureLabel);
    if (title.empty()) return {};
    if (siteLabel) {
        const std::string site = platform::asciiTrim(*siteLabel);
        if (!site.empty()) title += " \xC2\xB7 " + site;
    }
    return title;
}

std::string compactDerivedTitle(std::string_view title) {
    std::string out;
    std::size_t from = 0;
    while (auto found = teethListPattern().find(title, from)) {
        out.append(title.substr(from, found->begin - from));
        std::vector<int> numbers;
        const std::string_view stretch = title.substr(found->begin, found->end - found->begin);
        for (std::size_t i = 0; i < stretch.size();) {
            if (stretch[i] >= '0' && stretch[i] <= '9') {
                int n = 0;
                std::size_t j = i;
                while (j < stretch.size() && j - i < 2 && stretch[j] >= '0' && stretch[j] <= '9') n = n * 10 + (stretch[j++] - '0');
                numbers.push_back(n);
                i = j;
            } else {
                ++i;
            }
        }
        out += compactToothLabel(numbers);
        from = found->end;
        if (found->end == found->begin) break;
    }
    out.append(title.substr(from));
    return out;
}

std::optional<std::string> toothLabelFromDerivedTitle(std::string_view title) {
    const std::string compact = platform::asciiTrim(compactDerivedTitle(title));
    auto found = toothTailPattern().find(compact, 0);
    if (!found) return std::nullopt;
    std::string label = compact.substr(found->groupBegin, found->groupEnd - found->groupBegin);
    if (label.rfind("Tooth ", 0) == 0 || label.rfind("tooth ", 0) == 0) label.erase(0, 6);
    return label;
}

std::string computeStatusFromPhotoStages(const std::vector<std::optional<std::string>>& stages) {
    std::set<std::string> given;
    for (const auto& s : stages) {
        if (!s) continue;
        std::string t = platform::asciiTrim(*s);
        if (!t.empty()) given.insert(std::move(t));
    }
    if (given.empty()) return "planned";
    if (given.count("followup")) return "followup";
    static const char* const completion[] = {"post_obturation", "immediate_postop", "final",      "final_restoration",
                                             "retention",       "recovery",         "recall",     "post_scaling",
                                             "maintenance",     "final_diagnosis",  "post_placement", "arrest_check"};
    static const char* const inProgress[] = {"intraop",         "working_length",    "cone_fit",  "healing",
                                             "uncovering",      "surgical_exposure", "retrofill", "abutment_seated",
                                             "isolation",       "application",       "monitoring"};
    for (const char* s : completion)
        if (given.count(s)) return "completed";
    for (const char* s : inProgress)
        if (given.count(s)) return "in_progress";
    return "planned";
}

}  // namespace quorvane
