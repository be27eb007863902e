// The image labels against the local backend: written for a photo of the
// member's own case, refused with the status in the message otherwise.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/assistant/ai_service.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(AIServiceDevserverTest, LabelsAPhotoOfTheMembersOwnCaseOnly) {
    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    backend.start(loop);
    AIServiceImpl ai(backend.api);
    const Json label{{"labelType", "tooth_involvement"}, {"toothNumber", 7}, {"source", "clinician"}, {"confirmed", true}};

    auto written = ai.submitImageLabels({label, label}, devserver::demoId("photo", "crown-upper-molar#0"));
    ASSERT_TRUE(testing_repositories::settleOn(loop, written));
    EXPECT_EQ(written.get(), 2);

    // A photo of Marcus Chen's case.
    auto refused = ai.submitImageLabels({label}, devserver::demoId("photo", "implant-lower-left#0"));
    ASSERT_TRUE(testing_repositories::settleOn(loop, refused));
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error());
    } catch (const ImageLabelsError& e) {
        EXPECT_STREQ(e.what(), "Unexpected response from /image-labels: status=403");
    }
}

}  // namespace
}  // namespace quorvane
