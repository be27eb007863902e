#include "app/views/photo/uploader_state.h"

#include <cmath>

namespace quorvane {

StagedFile stagedFile(PickedFile file) { return std::make_shared<const PickedFile>(std::move(file)); }

PhotoDraft PhotoDraft::copyWith(std::optional<std::string> stage, std::optional<std::string> newCaption,
                                std::optional<EnhanceStatus> status) const {
    PhotoDraft d = *this;
    if (stage) d.procedureStage = std::move(stage);
    if (newCaption) d.caption = std::move(newCaption);
    if (status) d.enhanceStatus = *status;
    return d;
}

PhotoDraft UploaderState::draftFor(const std::string& path) const {
    auto it = photoDrafts.find(path);
    return it == photoDrafts.end() ? PhotoDraft{} : it->second;
}

int UploaderState::indexOfPath(const std::string& path) const {
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i]->path == path) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> statLine(const EnhancePreviewResult& r) {
    if (!r.improved) return std::nullopt;
    std::vector<std::string> parts;
    if (r.moireRemovedPct && *r.moireRemovedPct >= 1)
        parts.push_back(std::to_string(static_cast<long long>(std::round(*r.moireRemovedPct))) + "% cleaner");
    if (r.phiRedactions > 0)
        parts.push_back(std::to_string(r.phiRedactions) + " PHI item" + (r.phiRedactions == 1 ? "" : "s") + " removed");
    if (r.outcome && (*r.outcome == "QUAD" || *r.outcome == "SAM_CROP")) parts.push_back("cropped to the screen");
    if (r.rotationDeg && *r.rotationDeg % 360 != 0) parts.push_back("straightened");
    if (parts.empty()) return std::nullopt;
    std::string line = "\u2728 ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) line += " \u00B7 ";
        line += parts[i];
    }
    return line;
}

}  // namespace quorvane
