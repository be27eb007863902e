#include "app/views/settings/credentials/ce_entry_form_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/models/credential_vault/vault_dates.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

Json textOrNull(const std::string& text) {
    const std::string t = text::trim(text);
    return t.empty() ? Json(nullptr) : Json(t);
}

Json optionalOrNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

std::string ceFormHeading(CeFormMode mode) {
    switch (mode) {
        case CeFormMode::create: return "Add CE entry";
        case CeFormMode::facultyCredit: return "Add faculty credit";
        case CeFormMode::edit: return "Edit CE entry";
        case CeFormMode::confirmDraft: return "Review certificate";
    }
    return "CE entry";
}

bool ceFormIsNew(CeFormMode mode) { return mode == CeFormMode::create || mode == CeFormMode::facultyCredit; }

CeEntryFormValues ceFormInitialValues(const std::optional<CeEntry>& entry, const std::optional<CeExtraction>& reading) {
    CeEntryFormValues v;
    auto pick = [](const std::optional<std::string>& own, const std::optional<std::string>& read) {
        return own ? own : read;
    };
    const CeExtraction none;
    const CeExtraction& r = reading ? *reading : none;
    if (entry) {
        v.title = entry->title.empty() ? r.title.value_or("") : entry->title;
        v.provider = pick(entry->provider, r.provider).value_or("");
        v.sponsor = pick(entry->sponsor, r.sponsor).value_or("");
        v.instructor = pick(entry->instructor, r.instructor).value_or("");
        v.completedOn = pick(entry->completedOn, r.completedOn);
        v.category = pick(entry->category, r.category);
        v.format = pick(entry->format, r.format);
        v.documentId = entry->documentId;
        if (entry->hours > 0)
            v.hours = formatHours(entry->hours);
        else if (r.hours)
            v.hours = formatHours(*r.hours);
        return v;
    }
    v.title = r.title.value_or("");
    v.provider = r.provider.value_or("");
    v.sponsor = r.sponsor.value_or("");
    v.instructor = r.instructor.value_or("");
    v.completedOn = r.completedOn;
    v.category = r.category;
    v.format = r.format;
    if (r.hours) v.hours = formatHours(*r.hours);
    return v;
}

std::optional<double> ceParseHours(const std::string& text) {
    std::string t = text::trim(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> ceHoursError(const std::string& text) {
    const std::optional<double> hours = ceParseHours(text);
    if (!hours || !(*hours > 0)) return std::string("Enter the hours earned");
    return std::nullopt;
}

Json ceFormBody(const CeEntryFormValues& v) {
    Json body;
    body["title"] = text::trim(v.title);
    body["completed_on"] = optionalOrNull(v.completedOn);
    body["hours"] = ceParseHours(v.hours).value_or(0);
    body["category"] = optionalOrNull(v.category);
    body["provider"] = textOrNull(v.provider);
    body["sponsor"] = textOrNull(v.sponsor);
    body["instructor"] = textOrNull(v.instructor);
    body["format"] = optionalOrNull(v.format);
    body["document_id"] = optionalOrNull(v.documentId);
    return body;
}

Json ceCreateBody(const CeEntryFormValues& values, CeFormMode mode) {
    Json body;
    const Json full = ceFormBody(values);
    for (const auto& [key, value] : full.items())
        if (!value.is_null()) body[key] = value;
    body["source"] = mode == CeFormMode::facultyCredit ? "faculty_credit" : "manual";
    return body;
}

std::vector<std::pair<std::string, std::string>> ceFormCategoryChoices(const VaultCatalog& catalog,
                                                                        const std::optional<std::string>& current) {
    std::vector<std::pair<std::string, std::string>> choices = catalog.ceCategories;
    const bool listed = std::any_of(choices.begin(), choices.end(), [&](const auto& c) { return c.first == current; });
    if (current && !listed) choices.emplace_back(*current, catalog.categoryLabel(current));
    return choices;
}

std::string ceFormatLabel(const std::string& key) {
    if (key == "live") return "Live";
    if (key == "self_study") return "Self-study";
    return humanizeVaultKey(key);
}

std::vector<std::string> ceFormFormatChoices(const VaultCatalog& catalog, const std::optional<std::string>& current) {
    std::vector<std::string> formats = catalog.ceFormats;
    if (formats.empty()) formats = {"live", "self_study"};
    if (current && std::find(formats.begin(), formats.end(), *current) == formats.end()) formats.push_back(*current);
    return formats;
}

std::string ceReadConfidenceText(double confidence) {
    return "Read confidence: " + std::to_string(static_cast<long long>(std::lround(confidence * 100))) + "%";
}

}  // namespace quorvane
