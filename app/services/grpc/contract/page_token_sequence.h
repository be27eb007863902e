#pragma once
// The paging rules a client relies on when it reads a list page by page: a
// page never holds more entries than asked for, the token changes from page
// to page and never repeats within one listing, and a page that is not the
// last is not empty.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvane {

enum class PageFault {
    oversizedPage,       // more entries than the page size
    repeatedToken,       // the token just sent, or one of an earlier page
    emptyPageWithToken,  // an empty page that is not the last
    tooManyPages,        // more pages than the listing accepts
};

std::string_view pageFaultDescription(PageFault fault);

class PageTokenSequence {
public:
    // `maxPages`: how many pages one listing may take; none for no bound.
    explicit PageTokenSequence(std::optional<int> maxPages = std::nullopt);

    // The token to send for the next page: empty for the first.
    const std::string& nextToken() const { return token_; }
    // True once a page came back without a next token.
    bool finished() const { return finished_; }
    int pagesRead() const { return pages_; }

    // Records the answer to the page asked for with nextToken(). On a fault
    // the listing is over and nothing changes.
    std::optional<PageFault> accept(std::size_t entries, std::string_view nextPageToken,
                                    std::optional<int> pageSize = std::nullopt);

private:
    std::optional<int> maxPages_;
    std::string token_;
    std::set<std::string, std::less<>> seen_;
    int pages_ = 0;
    bool finished_ = false;
};

}  // namespace quorvane
