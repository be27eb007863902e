#include "app/views/shared/images/image_failure_reports.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::string errorTypeName(const std::exception_ptr& error) {
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = &typeid(e);
    } catch (...) {
        return "unknown";
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type->name();
    std::free(demangled);
    return out;
}

}  // namespace

std::string urlWithoutQuery(const std::string& url) {
    const auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

int imageLoadStatus(const std::exception_ptr& error) {
    // No reply, so no status.
    const auto* reply = platform::errorAs<platform::VexoException>(error);
    return reply ? reply->statusCode() : 0;
}

std::string ImageFailureReports::keyFor(const std::exception_ptr& error, const std::string& detail,
                                        const std::string& kind) {
    const std::string shown = kind == "url" ? urlWithoutQuery(detail) : detail;
    return kind + "::" + shown + "::" + errorTypeName(error);
}

bool ImageFailureReports::report(const std::exception_ptr& error, const std::string& detail, const std::string& kind) {
    if (!error) return false;
    const int status = imageLoadStatus(error);
    if (status == 404 || status == 410) return false;
    std::string key = keyFor(error, detail, kind);
    if (keys_.count(key)) return false;
    if (order_.size() >= kMaxKeys) {
        keys_.erase(order_.front());
        order_.pop_front();
    }
    keys_.insert(key);
    order_.push_back(key);
    if (sink_)
        sink_(error, key);
    else
        SentryService::instance().captureException(error);
    return true;
}

const platform::Provider<std::shared_ptr<ImageFailureReports>> imageFailureReportsProvider(
    "imageFailureReportsProvider", [](platform::Ref) { return std::make_shared<ImageFailureReports>(); },
    platform::Lifetime::kept);

std::shared_ptr<ImageFailureReports> imageFailureReportsOf(platform::ProviderContainer* container) {
    if (!container) return std::make_shared<ImageFailureReports>();
    return platform::read(*container, imageFailureReportsProvider);
}

}  // namespace quorvane
