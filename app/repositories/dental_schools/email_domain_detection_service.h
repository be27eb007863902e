#pragma once
// Tells from a school e-mail address which dental school an applicant
// attends: the domain must be one of the known school domains; the
// directory then confirms the school and completes its record.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/services/dental_schools/dental_school_domain_table.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class DentalSchoolRepository;

class EmailDomainDetectionService {
public:
    EmailDomainDetectionService(std::shared_ptr<DentalSchoolRepository> schools,
                                std::shared_ptr<const DentalSchoolDomainTable> table);

    // The directory's record of the address's school, or none; never fails.
    platform::Future<std::optional<DentalSchoolModel>> detectDentalSchoolFromEmail(std::string email) const;
    std::vector<std::string> getSupportedDomains() const;
    std::optional<std::string> getSchoolNameForDomain(const std::string& domain) const;
    // The part after the one "@", trimmed and in lower case; none for an
    // address without exactly one "@" or with nothing after it.
    static std::optional<std::string> _extractDomain(const std::string& email);

    // The directory record that stands for `schoolName` among `results`: the
    // first with that name (case ignored), else the first dental school
    // sharing a keyword of the name, else the first dental school at all.
    static std::optional<DentalSchoolModel> bestMatch(const std::vector<DentalSchoolModel>& results,
                                                      const std::string& schoolName);

    static constexpr int searchLimit = 10;

private:
    std::shared_ptr<DentalSchoolRepository> schools_;
    std::shared_ptr<const DentalSchoolDomainTable> table_;
};

// Kept for the life of the container; reads the directory's repository once.
extern const platform::Provider<std::shared_ptr<EmailDomainDetectionService>> emailDomainDetectionServiceProvider;

}  // namespace quorvane
