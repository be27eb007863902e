#include "platform/http/wire_spec.h"

namespace platform::http_detail {

WireOptions composeWire(const BaseOptions& base, const Options& call) {
    WireOptions w = base.wire;
    if (call.maxBodyBytes) w.maxBodyBytes = *call.maxBodyBytes;
    if (!call.downloadPath.empty()) w.downloadPath = call.downloadPath;
    if (call.flow) w.flow = call.flow;
    if (call.redirectRule) {
        if (w.redirectRule) {
            w.redirectRule = [client = w.redirectRule, own = call.redirectRule](const std::string& uri) {
                return client(uri) && own(uri);
            };
        } else {
            w.redirectRule = call.redirectRule;
        }
    }
    return w;
}

std::int64_t bodyCapOf(const RequestOptions& request) {
    const WireOptions& w = request.wire;
    if (w.maxBodyBytes > 0) return w.maxBodyBytes;
    if (request.responseType == ResponseType::json && w.maxJsonBodyBytes > 0) return w.maxJsonBodyBytes;
    return 0;
}

std::optional<std::string> applyWire(const RequestOptions& request, TransferSpec& spec) {
    const WireOptions& w = request.wire;
    if (w.httpsOnly && spec.url.compare(0, 8, "https://") != 0) return std::string("refused: only https URLs are allowed");
    if (!w.downloadPath.empty() && request.responseType == ResponseType::stream)
        return std::string("a streamed answer cannot be downloaded to a file");
    spec.plainHeaders = w.plainHeaders;
    spec.httpsOnly = w.httpsOnly;
    spec.hostMappings = w.hostMappings;
    spec.maxBodyBytes = bodyCapOf(request);
    spec.downloadPath = w.downloadPath;
    spec.redirectRule = w.redirectRule;
    if (request.responseType == ResponseType::stream) spec.flow = w.flow;
    return std::nullopt;
}

}  // namespace platform::http_detail
