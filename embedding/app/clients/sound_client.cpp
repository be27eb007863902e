#include "embedding/app/clients/sound_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {

SoundClient::SoundClient(BinaryMessenger* messenger) : channel_(channels::kSound, messenger) {}

platform::Future<int> SoundClient::play(const std::string& source, double volume) const {
    return channel_.invokeMethod("play", Json{{"source", source}, {"volume", volume}})
        .then([](const Json& r) { return r.value("id", 0); });
}

platform::Future<void> SoundClient::stop(int id) const {
    return channel_.invokeMethod("stop", Json{{"id", id}}).then([](const Json&) {});
}

platform::Future<void> SoundClient::stopAll() const {
    return channel_.invokeMethod("stopAll").then([](const Json&) {});
}

void SoundClient::setOnFinished(FinishedHandler handler) const {
    if (!handler) {
        channel_.setMethodCallHandler(nullptr);
        return;
    }
    channel_.setMethodCallHandler([handler](const std::string& method, const Json& args) {
        if (method == "finished" && args.is_object()) {
            std::string error = args.contains("error") && args["error"].is_string() ? args["error"].get<std::string>() : "";
            handler(args.value("id", 0), error);
        }
        return platform::makeReadyFuture(Json());
    });
}

}  // namespace embedding
