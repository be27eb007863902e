#pragma once
// The backend's dental-school directory.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "platform/async/future.h"

namespace quorvane {

class ReferenceServiceClient;
class RestFallback;
class VexoInstance;

class DentalSchoolRepository {
public:
    virtual ~DentalSchoolRepository() = default;
    // Up to `limit` schools whose name holds `search` (every school when it
    // is empty), in the directory's order. Failures are raised.
    virtual platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string search) = 0;
};

// REST GET "/public/dental-schools" on the API client; through the users
// area's dispatcher when one is given (gRPC first when the area says so).
class DentalSchoolRepositoryImpl final : public DentalSchoolRepository {
public:
    using ReferenceClientSupplier = std::function<std::shared_ptr<ReferenceServiceClient>()>;
    explicit DentalSchoolRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                        ReferenceClientSupplier reference = nullptr);

    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string search) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    ReferenceClientSupplier reference_;
};

}  // namespace quorvane
