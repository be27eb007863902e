#pragma once
// Sound playback through the native sound plug-in.
#include <functional>
#include <string>

#include "embedding/app/platform_channel.h"

namespace embedding {

class SoundClient {
public:
    explicit SoundClient(BinaryMessenger* messenger = nullptr);

    // Plays a local file (a path or a file: URI) at `volume` (0 to 1);
    // answers the id of the playback.
    platform::Future<int> play(const std::string& source, double volume = 1.0) const;
    platform::Future<void> stop(int id) const;
    platform::Future<void> stopAll() const;

    // A playback ended: `error` is empty when it played to its end.
    using FinishedHandler = std::function<void(int id, const std::string& error)>;
    void setOnFinished(FinishedHandler handler) const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
