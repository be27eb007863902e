#include "app/services/dental_schools/dental_school_domain_table.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "app/utils/unicode_text.h"
#include "embedding/app/app_host.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_SOURCE_DATA_DIR
#define QUORVANE_SOURCE_DATA_DIR "data"
#endif

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> textAt(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    std::string value = text::trim(it->get<std::string>());
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

DentalSchoolDomainTable DentalSchoolDomainTable::fromJson(const Json& json) {
    DentalSchoolDomainTable table;
    if (!json.is_object()) return table;
    if (auto domains = json.find("domains"); domains != json.end() && domains->is_array()) {
        for (const Json& entry : *domains) {
            if (!entry.is_object()) continue;
            auto domain = textAt(entry, "domain");
            auto school = textAt(entry, "school");
            if (!domain || !school) continue;
            std::string key = text::toLower(*domain);
            if (table.schoolFor(key)) continue;
            table.domains.emplace_back(std::move(key), std::move(*school));
        }
    }
    if (auto aliases = json.find("aliases"); aliases != json.end() && aliases->is_array()) {
        for (const Json& entry : *aliases) {
            if (!entry.is_object()) continue;
            auto domain = textAt(entry, "domain");
            auto search = textAt(entry, "search");
            if (domain && search) table.aliases.emplace(text::toLower(*domain), std::move(*search));
        }
    }
    return table;
}

DentalSchoolDomainTable DentalSchoolDomainTable::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded()) return {};
    return fromJson(json);
}

std::optional<std::string> DentalSchoolDomainTable::schoolFor(const std::string& domain) const {
    for (const auto& [d, school] : domains) {
        if (d == domain) return school;
    }
    return std::nullopt;
}

const platform::Provider<std::shared_ptr<const DentalSchoolDomainTable>> dentalSchoolDomainTableProvider(
    "dentalSchoolDomainTableProvider",
    [](platform::Ref) -> std::shared_ptr<const DentalSchoolDomainTable> {
        auto* host = embedding::AppHost::instanceOrNull();
        const std::string dir = host && !host->dataDirectory().empty() ? host->dataDirectory() : QUORVANE_SOURCE_DATA_DIR;
        return std::make_shared<const DentalSchoolDomainTable>(
            DentalSchoolDomainTable::load(dir + "/" + DentalSchoolDomainTable::fileName));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
