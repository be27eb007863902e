#pragma once
// Google Drive is not offered on the desktop: connecting and uploading
// answer "not configured" at once and send nothing.
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

enum class GoogleDriveStatus { notConfigured };

class GoogleDriveUploader {
public:
    platform::Future<GoogleDriveStatus> connect() { return platform::makeReadyFuture(GoogleDriveStatus::notConfigured); }
    platform::Future<GoogleDriveStatus> upload(const std::vector<unsigned char>&, const std::string&,
                                               const std::string&) {
        return platform::makeReadyFuture(GoogleDriveStatus::notConfigured);
    }
};

}  // namespace quorvane
