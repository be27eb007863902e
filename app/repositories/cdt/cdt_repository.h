#pragma once
// The procedure codes and each code's stages, read over REST or gRPC by the
// users area's transport mode. Never fails towards callers: a failure is
// reported and answers an empty list.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "platform/async/future.h"

namespace vorn::v1 {
class ListCdtCodesRequest;
class ListCdtCodesResponse;
class ListCdtCodeStagesRequest;
class ListCdtCodeStagesResponse;
}  // namespace vorn::v1

namespace quorvane {

class RestFallback;
class VexoInstance;

class CdtRepository {
public:
    virtual ~CdtRepository() = default;
    // In the order the source sent them; no category means every code,
    // inactive ones included.
    virtual platform::Future<CdtCodeList> listCodes(std::optional<std::string> category) = 0;
    // Unsorted; an empty code answers an empty list without a request.
    virtual platform::Future<CdtStageList> stagesForCode(std::string code) = 0;
};

class CdtRepositoryImpl final : public CdtRepository {
public:
    using ListCodesCall = std::function<platform::Future<vorn::v1::ListCdtCodesResponse>(vorn::v1::ListCdtCodesRequest)>;
    using ListStagesCall =
        std::function<platform::Future<vorn::v1::ListCdtCodeStagesResponse>(vorn::v1::ListCdtCodeStagesRequest)>;

    // `fallback` may be null: REST only then.
    CdtRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                      ListCodesCall listCodes, ListStagesCall listStages);

    platform::Future<CdtCodeList> listCodes(std::optional<std::string> category) override;
    platform::Future<CdtStageList> stagesForCode(std::string code) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> fallback_;
    ListCodesCall listCodesCall_;
    ListStagesCall listStagesCall_;
};

}  // namespace quorvane
