#pragma once
// The assistant's backend calls other features make: the labels a clinician
// gives a stored photo.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

// The backend answered /image-labels with anything but 200.
class ImageLabelsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AIService {
public:
    virtual ~AIService() = default;
    // How many labels the backend wrote; raises ImageLabelsError for any
    // status but 200.
    virtual platform::Future<int> submitImageLabels(std::vector<nlohmann::ordered_json> labels, std::string photoId) = 0;
};

class AIServiceImpl final : public AIService {
public:
    explicit AIServiceImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<int> submitImageLabels(std::vector<nlohmann::ordered_json> labels, std::string photoId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<AIService>> aiServiceProvider;

}  // namespace quorvane
