#pragma once
// What the code picker's sheet lists: its chips in order, and the rows of
// the active chip or query ("For you" sections of favourites, recents and
// common codes; a category; all codes; search results). Pure.
#include <optional>
#include <string>
#include <vector>

#include "app/models/cdt/cdt_catalog.h"
#include "app/views/cases/procedure/cdt_user_prefs.h"

namespace quorvane {

inline constexpr const char* kCdtChipForYou = "__for_you__";
inline constexpr const char* kCdtChipAll = "__all__";

// The code's number range when known, else the backend's category.
std::string cdtBucketOf(const CdtCode& code);
// "For you", preferred categories the table knows, the rest of the table,
// "All".
std::vector<std::string> orderCdtChips(const std::vector<std::string>& preferredCategories);
// "For you", "All", or "Restorative (D2000s)".
std::string cdtChipLabel(const std::string& chipId);

struct CdtPickerRow {
    // A section heading when set; else the code row.
    std::optional<std::string> header;
    CdtCode code;
};

struct CdtPickerRows {
    std::vector<CdtPickerRow> rows;
    // Matches of the query under the other chips, when the active one has none.
    std::size_t elsewhere = 0;
};

CdtPickerRows cdtPickerRows(const std::vector<CdtCode>& activeCodes, const CdtSearchIndex& index,
                            const std::string& activeChip, const std::string& query, const CdtUserPrefs& prefs);
std::vector<CdtPickerRow> cdtForYouRows(const std::vector<CdtCode>& activeCodes, const CdtUserPrefs& prefs);
// The empty state's title.
std::string cdtEmptyTitle(const std::string& query);

}  // namespace quorvane
