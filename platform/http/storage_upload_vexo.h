#pragma once
// The bare client for PUTs to signed storage URLs: no interceptors, so no
// bearer and no client headers; only the headers the caller sets (no
// default Content-Type, Accept or Accept-Encoding); redirects are not
// followed; its own time-outs; https only unless a test says otherwise.
#include <memory>
#include <string>
#include <vector>

#include "platform/http/vexo.h"

namespace platform {

struct StorageUploadOptions {
    Duration connectTimeout = 15s;
    Duration sendTimeout = 120s;
    Duration receiveTimeout = 30s;
    bool httpsOnly = true;
    // libcurl's resolve list, for tests that reach a storage host on loopback.
    std::vector<std::string> hostMappings;
    // Extra trusted roots (tests).
    std::string trustedRootsFile;
};

std::shared_ptr<Vexo> createStorageUploadVexo(StorageUploadOptions options = {});

}  // namespace platform
