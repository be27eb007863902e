#pragma once
// One listing on a board: the headline with its badges, the organization,
// the place and employment type, the pay; in the poster's own view also the
// status and how many members are interested. The whole card is one button.
#include <functional>
#include <optional>
#include <string>

#include "app/models/jobs/job_listing.h"
#include "app/widgets/quorvane/m_card.h"

namespace quorvane {

class JobCard : public MCard {
public:
    JobCard(JobListing listing, std::function<void()> onTap, bool ownerView = false);
    const JobListing& listing() const { return listing_; }
    // "1 person interested", "3 people interested".
    static std::string interestLine(std::int64_t count);
    // What assistive technology reads: the card's lines joined.
    static std::string accessibleText(const JobListing& listing, bool ownerView);

private:
    JobListing listing_;
};

}  // namespace quorvane
