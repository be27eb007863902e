#pragma once
// Files dragged onto the window and dropped there.
#include <functional>
#include <string>
#include <vector>

#include "embedding/app/platform_channel.h"

namespace embedding {

struct FileDropEvent {
    enum class Kind { entered, moved, exited, dropped };
    Kind kind = Kind::entered;
    // In window coordinates.
    double x = 0;
    double y = 0;
    // Local files, for `dropped`.
    std::vector<std::string> paths;
};

class FileDropClient {
public:
    explicit FileDropClient(BinaryMessenger* messenger = nullptr);
    // Empty removes the handler.
    void setHandler(std::function<void(const FileDropEvent&)> handler) const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
