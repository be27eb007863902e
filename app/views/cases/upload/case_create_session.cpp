#include "app/views/cases/upload/case_create_session.h"

#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"

namespace quorvane {

void reportCaseUploadSettled(std::int64_t durationMs, int failed, int photos) {
    platform::bestEffort("case upload telemetry", [&] {
        auto t = platform::sentry::Sentry::startTransaction("case_create.upload", "case_create");
        t.setTag("platform", "native");
        t.setTag("outcome", failed > 0 ? "some_failed" : "all_uploaded");
        t.setData("case_create.upload_photos", platform::sentry::Value(static_cast<long long>(photos)));
        t.setData("case_create.upload_failed", platform::sentry::Value(static_cast<long long>(failed)));
        t.setData("case_create.upload_duration", platform::sentry::Value(static_cast<long long>(durationMs)));
        t.finish(failed > 0 ? "unknown_error" : "ok");
    });
}

}  // namespace quorvane
