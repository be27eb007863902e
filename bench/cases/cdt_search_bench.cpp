// The code picker's search over 1,000 generated codes against a bare
// std::string::find scan of the same haystacks, the same queries, in the
// same run. Target: the search within 3x of the scan.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/cdt/cdt_catalog.h"
#include "bench/cases/bench_timing.h"

namespace {

using quorvane::CdtCode;

const std::vector<std::string> kWords = {"crown",   "ceramic", "resin",    "implant", "root",     "canal",
                                         "molar",   "anterior", "premolar", "scaling", "exam",     "periodic",
                                         "surgical", "extraction", "bridge", "abutment", "porcelain", "inlay",
                                         "onlay",   "sealant", "fluoride", "radiograph", "bitewing", "denture"};

std::vector<CdtCode> generatedCodes(int n) {
    std::vector<CdtCode> codes;
    const auto& categories = quorvane::kCdtCategories();
    for (int i = 0; i < n; ++i) {
        CdtCode c;
        char number[8];
        std::snprintf(number, sizeof number, "D%04d", (i * 9 + 7) % 10000);
        c.code = number;
        c.category = categories[i % categories.size()].id;
        c.shortLabel = kWords[i % kWords.size()] + " " + kWords[(i * 7 + 3) % kWords.size()];
        if (i % 3 == 0) c.plainLabel = kWords[(i * 5 + 1) % kWords.size()] + " of the " + kWords[(i + 11) % kWords.size()];
        if (i % 4 == 0) c.subcategory = kWords[(i * 3) % kWords.size()] + "_work";
        c.isCommon = i % 10 == 0;
        c.displayOrder = i;
        codes.push_back(std::move(c));
    }
    return codes;
}

std::string lowered(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The texts the search looks in: the code, its labels, subcategory and
// category name.
std::vector<std::string> haystacks(const std::vector<CdtCode>& codes) {
    std::vector<std::string> out;
    const auto& byId = quorvane::kCdtCategoryById();
    for (const CdtCode& c : codes) {
        std::string hay = c.code + " " + c.displayLabel();
        if (c.plainLabel && *c.plainLabel != c.shortLabel) hay += " " + c.shortLabel;
        std::string sub = c.subcategory.value_or("");
        std::replace(sub.begin(), sub.end(), '_', ' ');
        hay += " " + sub;
        auto category = byId.find(c.category);
        hay += " " + (category != byId.end() ? category->second.label : c.category);
        out.push_back(lowered(std::move(hay)));
    }
    return out;
}

}  // namespace

int main() {
    const auto codes = generatedCodes(1000);
    const quorvane::CdtSearchIndex index(codes);
    const auto hays = haystacks(codes);
    const std::vector<std::string> queries = {"crown", "ceramic crown", "Root Canal", "ext", "perio", "surg",
                                              "D27",   "2740",          "d0120",      "porcelain inlay", "x",
                                              "denture work", "zzz"};
    volatile std::size_t sink = 0;
    auto search = [&] {
        for (const auto& q : queries) sink = sink + index.search(q).size();
    };
    auto scan = [&] {
        for (const auto& q : queries) {
            const std::string needle = lowered(q);
            std::vector<std::size_t> hits;
            for (std::size_t i = 0; i < hays.size(); ++i)
                if (hays[i].find(needle) != std::string::npos) hits.push_back(i);
            sink = sink + hits.size();
        }
    };
    std::printf("%zu codes, %zu queries per run\n", codes.size(), queries.size());
    const auto r = quorvane::bench::compareRuns(201, search, scan);
    return quorvane::bench::report("CdtSearchIndex search", "search", "find scan", r, 3.0) ? 0 : 1;
}
