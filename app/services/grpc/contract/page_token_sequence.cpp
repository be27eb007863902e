#include "app/services/grpc/contract/page_token_sequence.h"

namespace quorvane {

std::string_view pageFaultDescription(PageFault fault) {
    switch (fault) {
        case PageFault::oversizedPage:
            return "page holds more entries than the page size";
        case PageFault::repeatedToken:
            return "page token repeats";
        case PageFault::emptyPageWithToken:
            return "empty page with a next page token";
        case PageFault::tooManyPages:
            return "too many pages";
    }
    return "malformed page";
}

PageTokenSequence::PageTokenSequence(std::optional<int> maxPages) : maxPages_(maxPages) {}

std::optional<PageFault> PageTokenSequence::accept(std::size_t entries, std::string_view nextPageToken,
                                                   std::optional<int> pageSize) {
    if (pageSize && *pageSize >= 0 && entries > static_cast<std::size_t>(*pageSize)) return PageFault::oversizedPage;
    if (nextPageToken.empty()) {
        ++pages_;
        finished_ = true;
        return std::nullopt;
    }
    if (entries == 0) return PageFault::emptyPageWithToken;
    if (nextPageToken == token_ || seen_.count(nextPageToken) > 0) return PageFault::repeatedToken;
    if (maxPages_ && pages_ + 1 >= *maxPages_) return PageFault::tooManyPages;
    ++pages_;
    if (!token_.empty()) seen_.insert(token_);
    token_ = std::string(nextPageToken);
    seen_.insert(token_);
    return std::nullopt;
}

}  // namespace quorvane
