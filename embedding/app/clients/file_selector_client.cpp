#include "embedding/app/clients/file_selector_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {
namespace {

Json groupsToJson(const std::vector<FileTypeGroup>& groups) {
    Json out = Json::array();
    for (const auto& g : groups) out.push_back(Json{{"label", g.label}, {"extensions", g.extensions}, {"mimeTypes", g.mimeTypes}});
    return out;
}

std::optional<std::string> optionalPath(const Json& r) {
    if (r.is_string()) return r.get<std::string>();
    return std::nullopt;
}

}  // namespace

FileSelectorClient::FileSelectorClient(BinaryMessenger* messenger) : channel_(channels::kFileSelector, messenger) {}

platform::Future<std::vector<std::string>> FileSelectorClient::openFiles(const OpenFileOptions& o) const {
    Json args{{"typeGroups", groupsToJson(o.typeGroups)},
              {"initialDirectory", o.initialDirectory},
              {"confirmButtonText", o.confirmButtonText},
              {"title", o.title},
              {"multiple", o.multiple}};
    return channel_.invokeMethod("openFiles", args).then([](const Json& r) {
        std::vector<std::string> paths;
        if (r.is_array())
            for (const auto& p : r)
                if (p.is_string()) paths.push_back(p.get<std::string>());
        return paths;
    });
}

platform::Future<std::optional<std::string>> FileSelectorClient::getSavePath(const SaveFileOptions& o) const {
    Json args{{"typeGroups", groupsToJson(o.typeGroups)},
              {"initialDirectory", o.initialDirectory},
              {"suggestedName", o.suggestedName},
              {"confirmButtonText", o.confirmButtonText},
              {"title", o.title}};
    return channel_.invokeMethod("getSavePath", args).then(&optionalPath);
}

platform::Future<std::optional<std::string>> FileSelectorClient::getDirectoryPath(const DirectoryOptions& o) const {
    Json args{{"initialDirectory", o.initialDirectory}, {"confirmButtonText", o.confirmButtonText}, {"title", o.title}};
    return channel_.invokeMethod("getDirectoryPath", args).then(&optionalPath);
}

}  // namespace embedding
