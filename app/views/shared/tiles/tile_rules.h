#pragma once
// What the post tiles show, decided apart from the widgets: the title and
// its fallbacks, the detail chips of a case, the accessibility labels of
// counts, the share link of each kind and the text of a Markdown body.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cdt/cdt_code.h"
#include "app/models/enums/post_kind.h"

namespace quorvane {

// The case title: the title (compacted when derived), else the short label
// of the primary code once the code list is loaded, else the title.
std::string postableCaseTitle(const std::string& title, bool titleIsDerived,
                              const std::optional<std::string>& primaryCdtCode, const CdtCodeList& codes);
// Trimmed, "Untitled" when blank.
std::string postableShownTitle(const std::string& title);

struct PostableChip {
    std::string text;
    bool accent = false;
    // The widget name, or empty.
    std::string key;
    bool operator==(const PostableChip&) const = default;
};
// The code, "+" and the extra count, one chip per tooth, the status.
std::vector<PostableChip> postableDetailChips(const std::optional<std::string>& primaryCdtCode, int extraCodeCount,
                                              const std::optional<std::string>& toothLabel,
                                              const std::optional<std::string>& status);

// "Like", or "Liked, 3 likes".
std::string postableCountLabel(const std::string& label, int count, const std::string& noun);

// "/case/", "/article/" or "/post/" and the id after the web address.
std::string postShareLink(const std::string& webAddress, PostKind kind, const std::string& postId);

// "1 / 5" and "5 photos", none below 2 photos.
struct PhotoCountBadge {
    std::string text;
    std::string accessibleLabel;
};
std::optional<PhotoCountBadge> photoCountBadge(int photoCount);

// The text of a Markdown body: the trimmed text of every heading and
// paragraph of its HTML, one a line. Kept by post id and text.
std::string postableMarkdownText(const std::string& postId, const std::string& markdown);
// Empties that cache (the session's end) and tells its size.
void clearPostableMarkdownCache();
std::size_t postableMarkdownCacheSize();
// The same without the cache.
std::string markdownTextOf(const std::string& markdown);

}  // namespace quorvane
