#pragma once
// The REST interceptor that feeds the start-up trace its request and byte
// counts; it changes nothing it passes on.
#include <cstdint>

#include "platform/http/interceptor.h"

namespace quorvane {

class StartupApiCounter : public platform::Interceptor {
public:
    platform::Future<platform::RequestStep> onRequest(platform::RequestOptions options) override;
    platform::Future<platform::ResponseStep> onResponse(platform::Response response) override;

    // The bytes an answer counts for: its "content-length" when that is an
    // integer, else the length of a text body (in UTF-16 units) or of a byte
    // body; 0 otherwise.
    static std::int64_t countedBytes(const platform::Response& response);
};

}  // namespace quorvane
