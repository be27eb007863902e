#pragma once
// The reference service's request rules: the CDT code requests, and how the
// dental-school list is gathered page by page up to a wanted number.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/page_token_sequence.h"
#include "vorn/v1/reference_service.pb.h"

namespace quorvane {

// Every category when `category` is empty, inactive codes included then.
vorn::v1::ListCdtCodesRequest makeListCdtCodesRequest(std::string_view category);
// None for an empty code: no stages, and no call.
std::optional<vorn::v1::ListCdtCodeStagesRequest> makeListCdtCodeStagesRequest(std::string_view code);

class DentalSchoolGathering {
public:
    static constexpr int kMaxPageSize = 100;

    DentalSchoolGathering(int wanted, std::string search);

    // The next request; none once the gathering is done.
    std::optional<vorn::v1::ListDentalSchoolsRequest> nextRequest() const;
    bool done() const;

    // Takes the answer to nextRequest(). A failure ends the gathering.
    using Failure = std::variant<InBandError, PageFault>;
    std::optional<Failure> accept(const vorn::v1::ListDentalSchoolsResponse& page);

    const std::vector<vorn::v1::DentalSchool>& schools() const { return schools_; }

private:
    int wanted_;
    std::string search_;
    PageTokenSequence pages_;
    std::vector<vorn::v1::DentalSchool> schools_;
    bool failed_ = false;
};

}  // namespace quorvane
