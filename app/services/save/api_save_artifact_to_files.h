#pragma once
// The Files saver over the documents store: refused while the Files switch
// is off and for cards; the store's own refusals come back as results.
#include <memory>

#include "app/services/save/save_artifact_to_files.h"

namespace quorvane {

class FilesDocumentStore;

class ApiSaveArtifactToFiles final : public SaveArtifactToFiles {
public:
    ApiSaveArtifactToFiles(std::shared_ptr<FilesDocumentStore> store, bool enabled)
        : store_(std::move(store)), enabled_(enabled) {}
    platform::Future<FilesSaveResult> save(SavedArtifact artifact) override;
    bool enabled() const { return enabled_; }

private:
    std::shared_ptr<FilesDocumentStore> store_;
    bool enabled_;
};

}  // namespace quorvane
