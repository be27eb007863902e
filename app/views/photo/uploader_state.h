#pragma once
// The photos staged for a case or an article before anything is uploaded:
// their order, the cover, a draft per photo and the rotations in flight.
// Values only; the controller replaces the state whole.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/photo/image_tier.h"
#include "app/models/photo/picked_file.h"
#include "app/services/enhance_preview/enhance_preview_service.h"

namespace quorvane {

// Staged photos are shared, never copied: a photo held in memory keeps its
// bytes in one place however often the state is replaced, and two entries
// are the same photo only when they are the same object.
using StagedFile = std::shared_ptr<const PickedFile>;

StagedFile stagedFile(PickedFile file);

struct PhotoDraft {
    std::optional<std::string> procedureStage;
    std::optional<std::string> caption;
    EnhanceStatus enhanceStatus = EnhanceStatus::idle;

    // A field left empty keeps its value.
    PhotoDraft copyWith(std::optional<std::string> stage, std::optional<std::string> caption,
                        std::optional<EnhanceStatus> status) const;
    friend bool operator==(const PhotoDraft&, const PhotoDraft&) = default;
};

struct UploaderState {
    std::vector<StagedFile> files;
    bool isLoading = false;
    std::string message;
    int primaryFileIndex = 0;
    std::map<std::string, std::string> displayVariants;
    std::map<std::string, PhotoDraft> photoDrafts;
    std::set<std::string> rotatingPaths;
    int membershipVersion = 0;

    // The stored draft of a path, or the default one.
    PhotoDraft draftFor(const std::string& path) const;
    // The position of the staged photo with that path, or -1.
    int indexOfPath(const std::string& path) const;

    friend bool operator==(const UploaderState&, const UploaderState&) = default;
};

// The one-line summary of an enhanced preview ("✨ 13% cleaner · straightened"),
// or nothing when there is nothing worth saying.
std::optional<std::string> statLine(const EnhancePreviewResult& result);

}  // namespace quorvane
