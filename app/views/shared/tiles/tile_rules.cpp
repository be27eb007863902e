#include "app/views/shared/tiles/tile_rules.h"

#include <cmark-gfm.h>
#include <gumbo.h>

#include <functional>
#include <mutex>
#include <unordered_map>

#include "app/models/cdt/cdt_catalog.h"
#include "app/views/cases/procedure/case_title.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

std::string tileTrim(std::string_view s) { return std::string(platform::asciiTrim(s)); }

void collectTileText(const GumboNode* node, std::string& text) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        text += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) collectTileText(static_cast<const GumboNode*>(children.data[i]), text);
}

bool isTileBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_P: return true;
    default: return false;
    }
}

// Every heading and paragraph adds its text and a line break; the walk
// goes on into its children.
void walkTileBlocks(const GumboNode* node, std::string& out) {
    if (node->type != GUMBO_NODE_ELEMENT) return;
    if (isTileBlock(node->v.element.tag)) {
        std::string text;
        collectTileText(node, text);
        out += tileTrim(text) + "\n";
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) walkTileBlocks(static_cast<const GumboNode*>(children.data[i]), out);
}

}  // namespace

std::string postableCaseTitle(const std::string& title, bool titleIsDerived,
                              const std::optional<std::string>& primaryCdtCode, const CdtCodeList& codes) {
    if (!tileTrim(title).empty()) return titleIsDerived ? compactDerivedTitle(title) : title;
    if (primaryCdtCode && !primaryCdtCode->empty() && codes) {
        if (auto code = findCdtCode(primaryCdtCode, codes)) return tileTrim(code->shortLabel);
    }
    return title;
}

std::string postableShownTitle(const std::string& title) {
    std::string t = tileTrim(title);
    return t.empty() ? std::string("Untitled") : t;
}

std::vector<PostableChip> postableDetailChips(const std::optional<std::string>& primaryCdtCode, int extraCodeCount,
                                              const std::optional<std::string>& toothLabel,
                                              const std::optional<std::string>& status) {
    std::vector<PostableChip> chips;
    const std::string code = primaryCdtCode ? tileTrim(*primaryCdtCode) : std::string();
    if (!code.empty()) {
        chips.push_back({code, false, "postable-case-code"});
        if (extraCodeCount > 0) chips.push_back({"+" + std::to_string(extraCodeCount), false, "postable-case-extra-codes"});
    }
    if (toothLabel) {
        std::size_t at = 0;
        while (at <= toothLabel->size()) {
            std::size_t comma = toothLabel->find(',', at);
            if (comma == std::string::npos) comma = toothLabel->size();
            std::string tooth = tileTrim(std::string_view(*toothLabel).substr(at, comma - at));
            if (!tooth.empty()) chips.push_back({tooth, false, "postable-case-tooth"});
            at = comma + 1;
        }
    }
    const std::string shownStatus = status ? tileTrim(*status) : std::string();
    if (!shownStatus.empty()) chips.push_back({shownStatus, true, "postable-case-status"});
    return chips;
}

std::string postableCountLabel(const std::string& label, int count, const std::string& noun) {
    if (count == 0) return label;
    return label + ", " + std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string postShareLink(const std::string& webAddress, PostKind kind, const std::string& postId) {
    std::string base = webAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (kind == PostKind::cases) return base + "/case/" + postId;
    if (kind == PostKind::articles) return base + "/article/" + postId;
    return base + "/post/" + postId;
}

std::optional<PhotoCountBadge> photoCountBadge(int photoCount) {
    if (photoCount < 2) return std::nullopt;
    return PhotoCountBadge{"1 / " + std::to_string(photoCount), std::to_string(photoCount) + " photos"};
}

std::string markdownTextOf(const std::string& markdown) {
    char* html = cmark_markdown_to_html(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT);
    if (!html) return "";
    GumboOutput* doc = gumbo_parse(html);
    std::string out;
    if (doc) {
        walkTileBlocks(doc->root, out);
        gumbo_destroy_output(&kGumboDefaultOptions, doc);
    }
    std::free(html);
    return tileTrim(out);
}

namespace {

// Tiles are drawn again on every scroll: each body is converted once. The
// bodies are the member's: sign-out empties the cache.
struct TileTextCache {
    std::mutex guard;
    std::unordered_map<std::string, std::pair<std::string, std::string>> entries;
};

TileTextCache& tileTextCache() {
    static TileTextCache cache;
    return cache;
}

}  // namespace

std::string postableMarkdownText(const std::string& postId, const std::string& markdown) {
    static constexpr std::size_t kLimit = 512;
    TileTextCache& cache = tileTextCache();
    {
        std::lock_guard<std::mutex> lock(cache.guard);
        if (auto it = cache.entries.find(postId); it != cache.entries.end() && it->second.first == markdown)
            return it->second.second;
    }
    std::string text = markdownTextOf(markdown);
    std::lock_guard<std::mutex> lock(cache.guard);
    if (cache.entries.size() >= kLimit) cache.entries.clear();
    cache.entries[postId] = {markdown, text};
    return text;
}

void clearPostableMarkdownCache() {
    TileTextCache& cache = tileTextCache();
    std::lock_guard<std::mutex> lock(cache.guard);
    cache.entries.clear();
}

std::size_t postableMarkdownCacheSize() {
    TileTextCache& cache = tileTextCache();
    std::lock_guard<std::mutex> lock(cache.guard);
    return cache.entries.size();
}

}  // namespace quorvane
