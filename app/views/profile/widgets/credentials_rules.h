#pragma once
// What the credentials section decides before it draws: the degrees an NPI
// credential text names, which NPI licences and degrees the profile does
// not hold yet, the outcome text of an import, and whether an expiry date
// is close enough to warn.
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/time/date_time.h"

namespace quorvane {

// Upper-cased, every "." and blank removed ("D.D.S." -> "DDS").
std::string credentialNormalizedDegree(const std::string& degree);
bool credentialIsDentalDoctorate(const std::string& degree);
// The known degrees of a text such as "DDS, MS, Fagd", in the registry's
// spelling, first appearance first, each once; unknown pieces are skipped.
std::vector<std::string> credentialDegreesFromNpi(const std::string& credentialText);
// A stored number masked by the server ("****1234") matches an NPI number
// ending in the same letters and digits; otherwise only the exact number.
bool credentialSameLicenseNumber(const std::optional<std::string>& stored, const std::string& npiNumber);
// States compare trimmed and ignoring case, so "CA" is "ca".
bool credentialSameState(const std::optional<std::string>& stored, const std::string& npiState);
std::vector<ProfessionalLicense> credentialUnimportedLicenses(const std::vector<ProfessionalLicense>& npiLicenses,
                                                              const std::vector<CredentialModel>& stored);
std::vector<std::string> credentialUnimportedDegrees(const std::vector<std::string>& npiDegrees,
                                                     const std::vector<CredentialModel>& stored);
// The snackbar after an import of `noun`s ("license" or "degree").
std::string credentialImportResultText(int imported, int failed, const std::string& noun);
// Expired, or expiring within 90 days of `now`.
bool credentialExpiresSoon(const platform::DateTime& expiration, const platform::DateTime& now);
// "3/9/2027"
std::string credentialShortDate(const platform::DateTime& date);

}  // namespace quorvane
