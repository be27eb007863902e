#pragma once
// Displays, their sizes and the pointer's position, in desktop coordinates
// (logical pixels).
#include <string>
#include <vector>

#include "embedding/app/clients/geometry.h"
#include "embedding/app/platform_channel.h"

namespace embedding {

struct Display {
    std::string id;
    std::string name;
    Rect bounds;
    // Without panels and docks.
    Rect workArea;
    double scaleFactor = 1;
    bool primary = false;
};

class ScreenClient {
public:
    explicit ScreenClient(BinaryMessenger* messenger = nullptr);

    platform::Future<Point> cursorScreenPoint() const;
    platform::Future<Display> primaryDisplay() const;
    platform::Future<std::vector<Display>> allDisplays() const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
