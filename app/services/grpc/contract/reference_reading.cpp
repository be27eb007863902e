#include "app/services/grpc/contract/reference_reading.h"

#include <algorithm>

namespace quorvane {

vorn::v1::ListCdtCodesRequest makeListCdtCodesRequest(std::string_view category) {
    vorn::v1::ListCdtCodesRequest request;
    request.set_category(std::string(category));
    request.set_include_inactive(category.empty());
    return request;
}

std::optional<vorn::v1::ListCdtCodeStagesRequest> makeListCdtCodeStagesRequest(std::string_view code) {
    if (code.empty()) return std::nullopt;
    vorn::v1::ListCdtCodeStagesRequest request;
    request.set_code(std::string(code));
    request.set_include_inactive(true);
    return request;
}

DentalSchoolGathering::DentalSchoolGathering(int wanted, std::string search)
    : wanted_(std::max(wanted, 0)), search_(std::move(search)) {}

bool DentalSchoolGathering::done() const {
    return failed_ || pages_.finished() || static_cast<int>(schools_.size()) >= wanted_;
}

std::optional<vorn::v1::ListDentalSchoolsRequest> DentalSchoolGathering::nextRequest() const {
    if (done()) return std::nullopt;
    vorn::v1::ListDentalSchoolsRequest request;
    request.set_search(search_);
    request.set_page_size(std::min(kMaxPageSize, wanted_ - static_cast<int>(schools_.size())));
    request.set_page_token(pages_.nextToken());
    return request;
}

std::optional<DentalSchoolGathering::Failure> DentalSchoolGathering::accept(
    const vorn::v1::ListDentalSchoolsResponse& page) {
    if (auto error = parseInBandError(page.error())) {
        failed_ = true;
        return Failure(std::move(*error));
    }
    // A server that keeps answering empty pages or old tokens would never
    // let the gathering end.
    if (auto fault = pages_.accept(static_cast<std::size_t>(page.schools_size()), page.next_page_token())) {
        failed_ = true;
        return Failure(*fault);
    }
    for (const auto& school : page.schools()) {
        if (static_cast<int>(schools_.size()) >= wanted_) break;
        schools_.push_back(school);
    }
    return std::nullopt;
}

}  // namespace quorvane
