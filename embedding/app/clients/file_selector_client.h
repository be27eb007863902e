#pragma once
// The desktop's file open, save and folder dialogs.
#include <optional>
#include <string>
#include <vector>

#include "embedding/app/platform_channel.h"

namespace embedding {

struct FileTypeGroup {
    std::string label;
    std::vector<std::string> extensions;  // without the dot: "png"
    std::vector<std::string> mimeTypes;
};

struct OpenFileOptions {
    std::vector<FileTypeGroup> typeGroups;
    std::string initialDirectory;
    std::string confirmButtonText;
    std::string title;
    bool multiple = false;
};

struct SaveFileOptions {
    std::vector<FileTypeGroup> typeGroups;
    std::string initialDirectory;
    std::string suggestedName;
    std::string confirmButtonText;
    std::string title;
};

struct DirectoryOptions {
    std::string initialDirectory;
    std::string confirmButtonText;
    std::string title;
};

class FileSelectorClient {
public:
    explicit FileSelectorClient(BinaryMessenger* messenger = nullptr);

    // The chosen files; empty when the dialog was cancelled.
    platform::Future<std::vector<std::string>> openFiles(const OpenFileOptions& options) const;
    // The chosen path (overwriting was confirmed in the dialog), or none.
    platform::Future<std::optional<std::string>> getSavePath(const SaveFileOptions& options) const;
    platform::Future<std::optional<std::string>> getDirectoryPath(const DirectoryOptions& options) const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
