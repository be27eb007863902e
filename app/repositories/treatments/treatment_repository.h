#pragma once
// The treatment catalogue and the treatments attached to cases, over REST.
// Catalogue, create and delete report and rethrow their failures; the two
// loads of case treatments never fail and give nothing instead.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/models/treatments/treatment_model.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

class TreatmentRepository {
public:
    virtual ~TreatmentRepository() = default;
    virtual platform::Future<std::vector<TreatmentModel>> getAllTreatments() = 0;
    // The treatment with the id the backend gave it.
    virtual platform::Future<CaseTreatmentModel> createCaseTreatment(CaseTreatmentModel treatment) = 0;
    // By post id; posts without treatments are absent.
    virtual platform::Future<std::map<std::string, std::vector<CaseTreatmentModel>>> getCaseTreatmentsBatch(
        std::vector<std::string> postIds) = 0;
    virtual platform::Future<std::vector<CaseTreatmentModel>> getAllCaseTreatments(std::string postId) = 0;
    // True; a failure throws.
    virtual platform::Future<bool> deleteCaseTreatments(std::string postId) = 0;
};

class TreatmentRepositoryImpl final : public TreatmentRepository {
public:
    explicit TreatmentRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<std::vector<TreatmentModel>> getAllTreatments() override;
    platform::Future<CaseTreatmentModel> createCaseTreatment(CaseTreatmentModel treatment) override;
    platform::Future<std::map<std::string, std::vector<CaseTreatmentModel>>> getCaseTreatmentsBatch(
        std::vector<std::string> postIds) override;
    platform::Future<std::vector<CaseTreatmentModel>> getAllCaseTreatments(std::string postId) override;
    platform::Future<bool> deleteCaseTreatments(std::string postId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
