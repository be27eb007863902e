#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/reference_service.grpc.pb.h"

#include <grpcpp/server_context.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace cdt_methods;

void toWire(const Json& c, v1::CdtCode* out) {
    out->set_code(c.value("code", ""));
    out->set_category(c.value("category", ""));
    out->set_short_label(c.value("shortLabel", ""));
    out->set_display_order(c.value("displayOrder", 0));
    if (c.contains("adaYear") && c["adaYear"].is_number_integer()) out->set_ada_year(c["adaYear"].get<int>());
    out->set_is_active(cdtCodeIsActive(c));
    if (c.contains("plainLabel") && c["plainLabel"].is_string()) out->set_plain_label(c["plainLabel"].get<std::string>());
    if (c.contains("subcategory") && c["subcategory"].is_string())
        out->set_subcategory(c["subcategory"].get<std::string>());
    out->set_is_common(c.value("isCommon", false));
}

void optionalText(const Json& s, const char* key, void (v1::DentalSchool::*set)(const std::string&), v1::DentalSchool* out) {
    auto it = s.find(key);
    if (it != s.end() && it->is_string()) (out->*set)(it->get<std::string>());
}

void setWireTime(const Json& s, const char* key, google::protobuf::Timestamp* out) {
    // The seeded times are whole UTC seconds ("2024-01-15T09:00:00Z").
    auto it = s.find(key);
    if (it == s.end() || !it->is_string()) return;
    std::tm tm{};
    if (!strptime(it->get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return;
    out->set_seconds(static_cast<std::int64_t>(timegm(&tm)));
}

void schoolToWire(const Json& s, v1::DentalSchool* out) {
    out->set_id(s.value("id", ""));
    out->set_name(s.value("name", ""));
    optionalText(s, "short_name", &v1::DentalSchool::set_short_name, out);
    optionalText(s, "city", &v1::DentalSchool::set_city, out);
    optionalText(s, "state", &v1::DentalSchool::set_state, out);
    optionalText(s, "country", &v1::DentalSchool::set_country, out);
    optionalText(s, "website", &v1::DentalSchool::set_website, out);
    optionalText(s, "address", &v1::DentalSchool::set_address, out);
    optionalText(s, "institution_type", &v1::DentalSchool::set_institution_type, out);
    if (s.contains("established_year") && s["established_year"].is_number_integer())
        out->set_established_year(s["established_year"].get<int>());
    optionalText(s, "accreditation_body", &v1::DentalSchool::set_accreditation_body, out);
    optionalText(s, "accreditation_status", &v1::DentalSchool::set_accreditation_status, out);
    if (s.contains("is_active") && s["is_active"].is_boolean()) out->set_is_active(s["is_active"].get<bool>());
    setWireTime(s, "created_at", out->mutable_created_at());
    setWireTime(s, "updated_at", out->mutable_updated_at());
    if (s.contains("latitude") && s["latitude"].is_number()) out->set_latitude(s["latitude"].get<double>());
    if (s.contains("longitude") && s["longitude"].is_number()) out->set_longitude(s["longitude"].get<double>());
    optionalText(s, "place_id", &v1::DentalSchool::set_place_id, out);
    if (s.contains("geocoded_at") && s["geocoded_at"].is_string()) setWireTime(s, "geocoded_at", out->mutable_geocoded_at());
    optionalText(s, "geocoding_status", &v1::DentalSchool::set_geocoding_status, out);
}

// A page token is the decimal offset of the page's first school.
std::optional<std::size_t> schoolPageOffset(const std::string& token) {
    if (token.empty()) return 0;
    if (token.size() > 6 || !std::all_of(token.begin(), token.end(), ::isdigit)) return std::nullopt;
    return static_cast<std::size_t>(std::stoul(token));
}

class ReferenceService final : public v1::ReferenceService::Service {
public:
    ReferenceService(const GrpcServices& services, const CdtCatalog& catalog, const DentalSchoolStore& schools)
        : services_(services), catalog_(catalog), schools_(schools) {}

    grpc::Status ListDentalSchools(grpc::ServerContext* context, const v1::ListDentalSchoolsRequest* request,
                                   v1::ListDentalSchoolsResponse* response) override {
        return services_.run(context, kListDentalSchools, {}, [&](const GrpcCall&) {
            const int size = request->page_size();
            const auto offset = schoolPageOffset(request->page_token());
            if (size < 1 || size > 100) {
                response->set_error("invalid_argument:page_size");
                return grpc::Status::OK;
            }
            const auto matches = dentalSchoolsMatching(schools_, request->search());
            if (!offset || *offset > matches.size()) {
                response->set_error("invalid_argument:page_token");
                return grpc::Status::OK;
            }
            const std::size_t end = std::min(matches.size(), *offset + static_cast<std::size_t>(size));
            for (std::size_t i = *offset; i < end; ++i) schoolToWire(*matches[i], response->add_schools());
            if (end < matches.size()) response->set_next_page_token(std::to_string(end));
            response->set_total_count(static_cast<std::int64_t>(matches.size()));
            return grpc::Status::OK;
        });
    }

    grpc::Status GetDentalSchool(grpc::ServerContext* context, const v1::GetDentalSchoolRequest* request,
                                 v1::GetDentalSchoolResponse* response) override {
        return services_.run(context, kGetDentalSchool, {}, [&](const GrpcCall&) {
            const Json* school = dentalSchoolById(schools_, request->id());
            if (school == nullptr) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            schoolToWire(*school, response->mutable_school());
            return grpc::Status::OK;
        });
    }

    grpc::Status ListCdtCodes(grpc::ServerContext* context, const v1::ListCdtCodesRequest* request,
                              v1::ListCdtCodesResponse* response) override {
        return services_.run(context, kListCdtCodes, {}, [&](const GrpcCall&) {
            for (const Json& c : cdtCodesFor(catalog_, request->category(), request->include_inactive()))
                toWire(c, response->add_codes());
            return grpc::Status::OK;
        });
    }

    grpc::Status ListCdtCodeStages(grpc::ServerContext* context, const v1::ListCdtCodeStagesRequest* request,
                                   v1::ListCdtCodeStagesResponse* response) override {
        return services_.run(context, kListCdtCodeStages, {}, [&](const GrpcCall&) {
            response->set_code(request->code());
            bool known = false;
            for (const Json& c : catalog_.codes) known = known || c.value("code", "") == request->code();
            if (!known) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            for (const Json& s : cdtStagesFor(catalog_, request->code())) {
                v1::CdtStage* stage = response->add_stages();
                stage->set_stage_key(s.value("stageKey", ""));
                stage->set_stage_label(s.value("stageLabel", ""));
                stage->set_display_order(s.value("displayOrder", 0));
            }
            return grpc::Status::OK;
        });
    }

private:
    const GrpcServices& services_;
    const CdtCatalog& catalog_;
    const DentalSchoolStore& schools_;
};

}  // namespace

const GrpcServiceRegistration kReferenceServiceRegistration(
    cdt_methods::kReferenceService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<ReferenceService>(services, store.part<CdtCatalog>(), store.part<DentalSchoolStore>());
    });

}  // namespace quorvane::devserver
