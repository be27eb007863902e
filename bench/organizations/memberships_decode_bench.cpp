// A member's 200 memberships read from the bytes of one answer, against a
// bare nlohmann parse of the same bytes: the records' own reading (key
// precedence, custom fields, the work schedule) must stay a small multiple
// of the parse it starts from.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "bench/ratio_main.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const kRoles[] = {"owner", "associate", "faculty", "resident", "member", "locum_tenens"};

// One answer of 200 memberships of the shapes the backend sends: camelCase
// with snake_case companions, custom fields with a scope, locations and a
// weekly schedule.
std::string answerBytes() {
    Json list = Json::array();
    for (int i = 0; i < 200; ++i) {
        Json days = Json::object();
        for (int d = 1; d <= 5; ++d)
            days[std::to_string(d)] = Json{{"isOpen", d % 2 == 1}, {"openTime", "08:00"}, {"closeTime", "17:00"}};
        list.push_back(Json{
            {"id", "membership-" + std::to_string(i)},
            {"userId", "member-1"},
            {"organizationId", "organization-" + std::to_string(i % 37)},
            {"roleType", kRoles[i % 6]},
            {"membershipStatus", i % 9 == 0 ? "pending" : "active"},
            {"isCurrent", i % 3 != 0},
            {"isPrimary", i == 0},
            {"title", "Position " + std::to_string(i)},
            {"department", i % 4 == 0 ? Json("Periodontics") : Json(nullptr)},
            {"startDate", "20" + std::to_string(10 + i % 14) + "-0" + std::to_string(1 + i % 9) + "-01T00:00:00.000Z"},
            {"endDate", i % 3 == 0 ? Json("2024-06-30T00:00:00.000Z") : Json(nullptr)},
            {"employment_type", "full_time"},
            {"displayOnProfile", true},
            {"created_at", "2023-01-05T10:00:00.000Z"},
            {"updated_at", "2024-01-05T10:00:00.000Z"},
            {"customFields",
             {{"membership_scope", i % 2 ? "selected_locations" : "single_location"},
              {"clinical_locations", Json::array({"location-1", "location-2"})},
              {"inherited_locations", Json::array({"location-3"})},
              {"work_schedule", {{"source", "manual"}, {"days", days}}},
              {"timeline_show_separately", i % 5 == 0}}},
            {"organization", {{"id", "organization-" + std::to_string(i % 37)}, {"name", "Dental " + std::to_string(i)}}},
        });
    }
    return Json{{"success", true}, {"data", list}}.dump();
}

const std::string& bytes() {
    static const std::string b = answerBytes();
    return b;
}

void BM_BareParse(benchmark::State& state) {
    for (auto _ : state) {
        Json parsed = Json::parse(bytes());
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_DecodeMemberships(benchmark::State& state) {
    std::size_t decoded = 0;
    for (auto _ : state) {
        const Json parsed = Json::parse(bytes());
        std::vector<quorvane::OrganizationMembershipModel> out;
        out.reserve(200);
        for (const Json& m : parsed["data"]) out.push_back(quorvane::OrganizationMembershipModel::fromJson(m));
        decoded = out.size();
        benchmark::DoNotOptimize(out);
    }
    if (decoded != 200) state.SkipWithError("not every membership decoded");
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeMemberships)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv, {{"200 memberships decoded", "BM_DecodeMemberships", "BM_BareParse", 2.0}});
}
