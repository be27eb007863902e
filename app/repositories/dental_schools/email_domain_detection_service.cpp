#include "app/repositories/dental_schools/email_domain_detection_service.h"

#include <array>
#include <initializer_list>

#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

struct Keyword {
    const char* keyword;
    std::initializer_list<const char*> triggers;
};

// In the order they are tried.
const std::array<Keyword, 20> kKeywords{{
    {"harvard", {"harvard"}},
    {"columbia", {"columbia"}},
    {"pennsylvania", {"pennsylvania", "upenn"}},
    {"michigan", {"michigan"}},
    {"california", {"california", "ucla", "ucsf"}},
    {"texas", {"texas"}},
    {"florida", {"florida"}},
    {"illinois", {"illinois"}},
    {"ohio", {"ohio"}},
    {"washington", {"washington"}},
    {"virginia", {"virginia"}},
    {"north carolina", {"north carolina", "unc"}},
    {"high point", {"high point"}},
    {"case western", {"case western"}},
    {"boston", {"boston"}},
    {"tufts", {"tufts"}},
    {"marquette", {"marquette"}},
    {"creighton", {"creighton"}},
    {"nova", {"nova"}},
    {"midwestern", {"midwestern"}},
}};

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

EmailDomainDetectionService::EmailDomainDetectionService(std::shared_ptr<DentalSchoolRepository> schools,
                                                         std::shared_ptr<const DentalSchoolDomainTable> table)
    : schools_(std::move(schools)),
      table_(table ? std::move(table) : std::make_shared<const DentalSchoolDomainTable>()) {}

std::optional<std::string> EmailDomainDetectionService::_extractDomain(const std::string& email) {
    if (email.empty() || email.find('@') == std::string::npos) return std::nullopt;
    const std::vector<std::string> parts = text::split(text::toLower(text::trim(email)), '@');
    if (parts.size() != 2 || parts[1].empty()) return std::nullopt;
    return parts[1];
}

std::vector<std::string> EmailDomainDetectionService::getSupportedDomains() const {
    std::vector<std::string> out;
    out.reserve(table_->domains.size());
    for (const auto& [domain, school] : table_->domains) out.push_back(domain);
    return out;
}

std::optional<std::string> EmailDomainDetectionService::getSchoolNameForDomain(const std::string& domain) const {
    return table_->schoolFor(text::toLower(domain));
}

std::optional<DentalSchoolModel> EmailDomainDetectionService::bestMatch(const std::vector<DentalSchoolModel>& results,
                                                                        const std::string& schoolName) {
    const std::string wanted = text::toLower(schoolName);
    for (const DentalSchoolModel& school : results) {
        if (text::toLower(school.name) == wanted) return school;
    }
    std::vector<std::string> lowerNames;
    lowerNames.reserve(results.size());
    for (const DentalSchoolModel& school : results) lowerNames.push_back(text::toLower(school.name));
    for (const Keyword& k : kKeywords) {
        bool triggered = false;
        for (const char* trigger : k.triggers) triggered = triggered || contains(wanted, trigger);
        if (!triggered) continue;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (contains(lowerNames[i], k.keyword) && contains(lowerNames[i], "dental")) return results[i];
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (contains(lowerNames[i], "dental")) return results[i];
    }
    return std::nullopt;
}

platform::Future<std::optional<DentalSchoolModel>> EmailDomainDetectionService::detectDentalSchoolFromEmail(
    std::string email) const {
    const auto domain = _extractDomain(email);
    if (!domain) co_return std::nullopt;
    const auto schoolName = table_->schoolFor(*domain);
    // Only known school domains are ever looked up.
    if (!schoolName || !schools_) co_return std::nullopt;
    auto alias = table_->aliases.find(*domain);
    const std::string search = alias != table_->aliases.end() ? alias->second : *schoolName;
    auto schools = schools_;
    try {
        auto pendingResults = schools->searchDentalSchools(searchLimit, search);
        std::vector<DentalSchoolModel> results = co_await std::move(pendingResults);
        co_return bestMatch(results, *schoolName);
    } catch (...) {
        // The wizard then leaves the school for the applicant to choose.
        platform::noteIgnoredFailure("dental school detection", std::current_exception());
    }
    co_return std::nullopt;
}

const platform::Provider<std::shared_ptr<EmailDomainDetectionService>> emailDomainDetectionServiceProvider(
    "emailDomainDetectionServiceProvider",
    [](platform::Ref ref) -> std::shared_ptr<EmailDomainDetectionService> {
        return std::make_shared<EmailDomainDetectionService>(ref.read(dentalSchoolRepositoryProvider),
                                                             ref.read(dentalSchoolDomainTableProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
