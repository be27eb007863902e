#include "app/services/grpc/contract/client_defaults.h"

#include <string>

namespace quorvane {

CallMetadata sharedChannelDefaultMetadata() {
    return {{std::string(kErrorFormMetadataKey), std::string(kErrorFormMetadataValue)}};
}

CallOptions featureClientDefaults(const CallMetadata& channelMetadata) {
    return CallOptions{kFeatureCallTimeout, channelMetadata};
}

CallOptions assistantCallOptions() { return CallOptions{kAssistantCallTimeout, {}}; }

CallOptions realtimeCallOptions(std::string_view accessToken) {
    CallOptions options;
    if (!accessToken.empty()) options.metadata["authorization"] = "Bearer " + std::string(accessToken);
    return options;
}

CallOptions healthCheckCallOptions(const CallMetadata& channelMetadata) {
    return CallOptions{kHealthCheckTimeout, channelMetadata};
}

}  // namespace quorvane
