#pragma once
// Where a saved artifact can go, what a save answered, and the sentence the
// confirm step shows for a destination.
#include <optional>
#include <string>
#include <vector>

#include "app/models/export/saved_artifact.h"

namespace quorvane {

enum class SaveTarget { quorvaneFiles, googleDrive, icloudDrive, download };
// "quorvaneFiles", "googleDrive", "icloudDrive", "download".
const char* toString(SaveTarget target);

struct SaveDestination {
    SaveTarget target = SaveTarget::download;
    std::string label;
    std::string description;
    std::string icon;
    bool operator==(const SaveDestination&) const = default;
};

struct SaveOutcome {
    SaveTarget target = SaveTarget::download;
    bool saved = false;
    // Given to another application; only the share-sheet target sets it.
    bool handedOff = false;
    std::string message;
    std::optional<std::string> link;
    // An in-app location to open afterwards ("/files").
    std::optional<std::string> route;
    bool succeeded() const { return saved || handedOff; }
};

const SaveDestination& quorvaneFilesDestination();
const SaveDestination& downloadDestination();

// Files first (notes, or any kind, only while the Files switch is on), then
// Download, which every artifact has.
std::vector<SaveDestination> availableSaveDestinations(std::optional<SavedArtifactKind> kind, bool filesEnabled);

std::string saveConfirmationCopy(const SavedArtifact& artifact, const SaveDestination& destination,
                                 const std::optional<std::string>& googleAccount = std::nullopt);

}  // namespace quorvane
