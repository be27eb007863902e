#include "app/views/profile/widgets/credentials_rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 15> kNpiDegrees{{
    {"DDS", "D.D.S."},   {"DMD", "D.M.D."},   {"MS", "M.S."},     {"MSD", "M.S.D."},   {"MSC", "M.Sc."},
    {"MA", "M.A."},      {"PHD", "Ph.D."},    {"MD", "M.D."},     {"BS", "B.S."},      {"BA", "B.A."},
    {"FAGD", "F.A.G.D."}, {"MAGD", "M.A.G.D."}, {"FACD", "F.A.C.D."}, {"FICD", "F.I.C.D."}, {"DABP", "D.A.B.P."},
}};

std::string credentialAlnumUpper(const std::string& text) {
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += platform::asciiUpper(c);
    return out;
}

}  // namespace

std::string credentialNormalizedDegree(const std::string& degree) {
    std::string out;
    for (char c : degree)
        if (c != '.' && c != ' ') out += platform::asciiUpper(c);
    return out;
}

bool credentialIsDentalDoctorate(const std::string& degree) {
    const std::string n = credentialNormalizedDegree(degree);
    return n == "DDS" || n == "DMD";
}

std::vector<std::string> credentialDegreesFromNpi(const std::string& credentialText) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= credentialText.size()) {
        const std::size_t comma = credentialText.find(',', start);
        const std::string piece =
            platform::asciiTrim(credentialText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? credentialText.size() + 1 : comma + 1;
        if (piece.empty()) continue;
        const std::string normalized = credentialNormalizedDegree(piece);
        for (const auto& [key, shown] : kNpiDegrees)
            if (normalized == key && std::find(out.begin(), out.end(), shown) == out.end()) out.emplace_back(shown);
    }
    return out;
}

bool credentialSameLicenseNumber(const std::optional<std::string>& stored, const std::string& npiNumber) {
    if (!stored) return false;
    if (platform::asciiTrim(*stored).rfind("****", 0) == 0) {
        const std::string mine = credentialAlnumUpper(*stored);
        if (mine.empty()) return false;
        const std::string theirs = credentialAlnumUpper(npiNumber);
        return theirs.size() >= mine.size() && theirs.compare(theirs.size() - mine.size(), mine.size(), mine) == 0;
    }
    return *stored == npiNumber;
}

bool credentialSameState(const std::optional<std::string>& stored, const std::string& npiState) {
    return stored && platform::asciiUpper(platform::asciiTrim(*stored)) == platform::asciiUpper(platform::asciiTrim(npiState));
}

std::vector<ProfessionalLicense> credentialUnimportedLicenses(const std::vector<ProfessionalLicense>& npiLicenses,
                                                              const std::vector<CredentialModel>& stored) {
    std::vector<ProfessionalLicense> out;
    for (const auto& licence : npiLicenses) {
        const bool held = std::any_of(stored.begin(), stored.end(), [&](const CredentialModel& c) {
            return credentialSameLicenseNumber(c.licenseNumber, licence.licenseNumber) &&
                   credentialSameState(c.issuingState, licence.licenseState);
        });
        if (!held) out.push_back(licence);
    }
    return out;
}

std::vector<std::string> credentialUnimportedDegrees(const std::vector<std::string>& npiDegrees,
                                                     const std::vector<CredentialModel>& stored) {
    std::vector<std::string> out;
    for (const auto& degree : npiDegrees) {
        const std::string n = credentialNormalizedDegree(degree);
        const bool held = std::any_of(stored.begin(), stored.end(), [&](const CredentialModel& c) {
            return c.credentialType == "degree" && credentialNormalizedDegree(c.credentialValue) == n;
        });
        if (!held) out.push_back(degree);
    }
    return out;
}

std::string credentialImportResultText(int imported, int failed, const std::string& noun) {
    const std::string importedNoun = noun + (imported == 1 ? "" : "s");
    if (failed == 0) return "Successfully imported " + std::to_string(imported) + " " + importedNoun;
    if (imported > 0)
        return "Imported " + std::to_string(imported) + " " + importedNoun + ", " + std::to_string(failed) +
               " couldn't be saved";
    return "Couldn't import your " + noun + (failed == 1 ? "" : "s") + ". Please try again.";
}

bool credentialExpiresSoon(const platform::DateTime& expiration, const platform::DateTime& now) {
    return expiration.isBefore(now.add(std::chrono::hours(24 * 90)));
}

std::string credentialShortDate(const platform::DateTime& date) {
    return std::to_string(date.month()) + "/" + std::to_string(date.day()) + "/" + std::to_string(date.year());
}

}  // namespace quorvane
