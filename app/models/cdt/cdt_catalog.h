#pragma once
// The procedure categories, the category and tooth rules of a code number,
// label lookup in a code list, and the code picker's search. Pure: no
// network, storage or widgets, and no input makes them fail.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/cdt/cdt_code.h"

namespace quorvane {

struct CdtCategoryInfo {
    std::string id;
    std::string label;
    std::string range;
};

// The twelve categories in the order the picker shows them.
const std::array<CdtCategoryInfo, 12>& kCdtCategories();
// The same rows keyed by id; iterate kCdtCategories() for table order.
const std::map<std::string, CdtCategoryInfo, std::less<>>& kCdtCategoryById();

// The category of a code's number range; none when the code is not "D"
// and four digits (blanks and case ignored).
std::optional<std::string> cdtCategoryForCode(std::string_view code);
// Whether the code is charted per tooth.
bool cdtCodeRequiresTooth(std::string_view code);
// The table's label, else the id's words capitalised.
std::string categoryDisplayLabel(std::string_view categoryId);

// The list's code with exactly that text (no trimming or case change); the
// later of two equal codes wins. The lookup index is built once per list.
std::optional<CdtCode> findCdtCode(const std::optional<std::string>& code, const CdtCodeList& codes);
std::optional<std::string> getShortLabel(const std::optional<std::string>& code, const CdtCodeList& codes);

class CdtSearchIndex {
public:
    explicit CdtSearchIndex(const std::vector<CdtCode>& codes);

    // A code number, with or without its "D" and blanks.
    static bool isCodeQuery(std::string_view query);

    using Filter = std::function<bool(const CdtCode&)>;
    // Best first; an empty query answers every passing code in list order.
    std::vector<CdtCode> search(std::string_view query, const Filter& where = {}) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        CdtCode code;
        std::string digits;
        std::string lowerCode;
        std::string haystack;
        std::vector<std::string> tokens;
    };
    std::vector<Entry> entries_;
};

}  // namespace quorvane
