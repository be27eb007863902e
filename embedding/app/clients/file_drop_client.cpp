#include "embedding/app/clients/file_drop_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {

FileDropClient::FileDropClient(BinaryMessenger* messenger) : channel_(channels::kFileDrop, messenger) {}

void FileDropClient::setHandler(std::function<void(const FileDropEvent&)> handler) const {
    if (!handler) {
        channel_.setMethodCallHandler(nullptr);
        return;
    }
    channel_.setMethodCallHandler([handler](const std::string& method, const Json& args) {
        FileDropEvent event;
        if (method == "entered")
            event.kind = FileDropEvent::Kind::entered;
        else if (method == "moved")
            event.kind = FileDropEvent::Kind::moved;
        else if (method == "exited")
            event.kind = FileDropEvent::Kind::exited;
        else if (method == "dropped")
            event.kind = FileDropEvent::Kind::dropped;
        else
            return platform::makeReadyFuture(Json());
        if (args.is_object()) {
            event.x = args.value("x", 0.0);
            event.y = args.value("y", 0.0);
            if (auto p = args.find("paths"); p != args.end() && p->is_array())
                for (const auto& path : *p)
                    if (path.is_string()) event.paths.push_back(path.get<std::string>());
        }
        handler(event);
        return platform::makeReadyFuture(Json());
    });
}

}  // namespace embedding
