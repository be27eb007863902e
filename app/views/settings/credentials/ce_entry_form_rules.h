#pragma once
// What the CE entry form decides without a window: its heading, the first
// values from the entry or the reading, the hours check, the drop-down
// choices and the request bodies of a new and an existing entry.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "app/views/settings/credentials/widgets/ce_tab.h"

namespace quorvane {

struct CeEntryFormValues {
    std::string title;
    std::string provider;
    std::string sponsor;
    std::string instructor;
    std::string hours;
    std::optional<std::string> completedOn;
    std::optional<std::string> category;
    std::optional<std::string> format;
    std::optional<std::string> documentId;
};

// "Add CE entry", "Add faculty credit", "Edit CE entry", "Review certificate".
std::string ceFormHeading(CeFormMode mode);
bool ceFormIsNew(CeFormMode mode);
// Each value from the entry, else from the reading; never a document from the reading.
CeEntryFormValues ceFormInitialValues(const std::optional<CeEntry>& entry, const std::optional<CeExtraction>& reading);
// The trimmed text as a finite number, or none.
std::optional<double> ceParseHours(const std::string& text);
// "Enter the hours earned" unless the text is a number above 0.
std::optional<std::string> ceHoursError(const std::string& text);
// Every key, nulls included: what an existing entry is patched with.
nlohmann::ordered_json ceFormBody(const CeEntryFormValues& values);
// A new entry: no null keys, and where it came from.
nlohmann::ordered_json ceCreateBody(const CeEntryFormValues& values, CeFormMode mode);
// The catalog's categories in order, then the current key when missing.
std::vector<std::pair<std::string, std::string>> ceFormCategoryChoices(const VaultCatalog& catalog,
                                                                        const std::optional<std::string>& current);
// "Live", "Self-study", else the key humanized.
std::string ceFormatLabel(const std::string& key);
// The catalog's formats (or live and self-study), then the current key when missing.
std::vector<std::string> ceFormFormatChoices(const VaultCatalog& catalog, const std::optional<std::string>& current);
// "Read confidence: 83%".
std::string ceReadConfidenceText(double confidence);

}  // namespace quorvane
