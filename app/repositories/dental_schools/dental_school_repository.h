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
    // Up to `limit` schools matching `search` (every school when it is
    // empty), in the directory's order. Failures are raised.
    virtual platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string search) = 0;
    // The one school with that id. Failures are raised; an unknown id is
    // a DentalSchoolNotFound.
    virtual platform::Future<DentalSchoolModel> getDentalSchoolById(std::string id);
};

class DentalSchoolNotFound : public std::runtime_error {
public:
    DentalSchoolNotFound() : std::runtime_error("No dental school with that id") {}
};

// True for an answer that says the school does not exist (REST 404, gRPC
// NOT_FOUND), as against a failure that may pass.
bool isDentalSchoolNotFound(std::exception_ptr error);

// REST on the API client ("/public/dental-schools"); through the users
// area's dispatcher when one is given (gRPC first when the area says so).
class DentalSchoolRepositoryImpl final : public DentalSchoolRepository {
public:
    using ReferenceClientSupplier = std::function<std::shared_ptr<ReferenceServiceClient>()>;
    explicit DentalSchoolRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                        ReferenceClientSupplier reference = nullptr);

    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string search) override;
    platform::Future<DentalSchoolModel> getDentalSchoolById(std::string id) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    ReferenceClientSupplier reference_;
};

}  // namespace quorvane
