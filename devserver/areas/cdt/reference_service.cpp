#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/reference_service.grpc.pb.h"

#include <grpcpp/server_context.h>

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

class ReferenceService final : public v1::ReferenceService::Service {
public:
    ReferenceService(const GrpcServices& services, const CdtCatalog& catalog) : services_(services), catalog_(catalog) {}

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
};

}  // namespace

const GrpcServiceRegistration kReferenceServiceRegistration(
    cdt_methods::kReferenceService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<ReferenceService>(services, store.part<CdtCatalog>());
    });

}  // namespace quorvane::devserver
