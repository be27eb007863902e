#include "platform/http/storage_upload_vexo.h"

namespace platform {

std::shared_ptr<Vexo> createStorageUploadVexo(StorageUploadOptions options) {
    BaseOptions b;
    b.timeouts.connect = options.connectTimeout;
    b.timeouts.send = options.sendTimeout;
    b.timeouts.receive = options.receiveTimeout;
    b.followRedirects = false;
    b.maxRedirects = 0;
    b.responseType = ResponseType::text;
    b.trustedRootsFile = std::move(options.trustedRootsFile);
    b.wire.plainHeaders = true;
    b.wire.httpsOnly = options.httpsOnly;
    b.wire.hostMappings = std::move(options.hostMappings);
    return Vexo::create(std::move(b));
}

}  // namespace platform
