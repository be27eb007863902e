#include "app/core/startup_trace/startup_api_counter.h"

#include "app/core/startup_trace/journey_trace.h"
#include "platform/router/typed_route.h"

namespace quorvane {

using namespace platform;

namespace {

std::int64_t utf16Length(const std::string& s) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        n += (c >= 0xF0) ? 2 : 1;          // outside the basic plane: a surrogate pair
    }
    return n;
}

}  // namespace

std::int64_t StartupApiCounter::countedBytes(const Response& response) {
    if (auto header = response.headers.value("content-length")) {
        if (auto n = convertInt(*header)) return *n;
    }
    if (const std::string* text = response.data.text()) return utf16Length(*text);
    if (const auto* bytes = response.data.bytes()) return static_cast<std::int64_t>(bytes->size());
    return 0;
}

Future<RequestStep> StartupApiCounter::onRequest(RequestOptions options) {
    JourneyTrace::instance().apiRequestStarted();
    return makeReadyFuture(RequestStep::next(std::move(options)));
}

Future<ResponseStep> StartupApiCounter::onResponse(Response response) {
    JourneyTrace& trace = JourneyTrace::instance();
    if (trace.counting()) trace.apiBytesReceived(countedBytes(response));
    return makeReadyFuture(ResponseStep::next(std::move(response)));
}

}  // namespace quorvane
