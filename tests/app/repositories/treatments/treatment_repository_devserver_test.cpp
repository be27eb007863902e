// The treatment repository against the local backend: catalogue, create,
// batch, single load and delete, and a write on another member's case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class TreatmentRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(fx.loop);
        repo = std::make_shared<TreatmentRepositoryImpl>(backend.api);
    }

    template <class T>
    void settle(const platform::Future<T>& f) {
        ASSERT_TRUE(testing_repositories::settleOn(fx.loop, f));
    }
    template <class T>
    T value(platform::Future<T> f) {
        settle(f);
        return f.get();
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        settle(f);
        return f.hasError() ? f.error() : nullptr;
    }
    std::size_t reports() {
        fx.deliver();
        return fx.ingest.received().size();
    }
    static int status(std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const platform::VexoException& v) {
            return v.statusCode();
        } catch (...) {
        }
        return -1;
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    testing_api::FakeSession& session = backend.session;
    std::shared_ptr<TreatmentRepositoryImpl> repo;
    const std::string crown = devserver::demoCaseId("crown-upper-molar");
    const std::string rootCanal = devserver::demoCaseId("molar-root-canal");
    const std::string colleagues = devserver::demoCaseId("implant-lower-left");
};

TEST_F(TreatmentRepositoryDevserverTest, CatalogueDecodesInReplyOrder) {
    const auto catalogue = value(repo->getAllTreatments());
    ASSERT_EQ(catalogue.size(), 6u);
    EXPECT_EQ(catalogue[0].code, "D2740");
    EXPECT_EQ(catalogue[1].code, "D0140");
}

TEST_F(TreatmentRepositoryDevserverTest, BatchAndSingleLoads) {
    auto batch = value(repo->getCaseTreatmentsBatch({crown, colleagues, rootCanal, "no-such-post"}));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[crown].size(), 2u);
    EXPECT_EQ(batch[rootCanal][1].areas, "{UL,LL}");
    EXPECT_EQ(batch[crown][0].postableId, std::optional<std::string>(crown));
    EXPECT_TRUE(value(repo->getCaseTreatmentsBatch({})).empty());
    // Over the server's limit: refused, and answered as nothing.
    std::vector<std::string> many(501, crown);
    EXPECT_TRUE(value(repo->getCaseTreatmentsBatch(many)).empty());
    EXPECT_EQ(reports(), 1u);

    EXPECT_EQ(value(repo->getAllCaseTreatments(rootCanal)).size(), 2u);
    EXPECT_TRUE(value(repo->getAllCaseTreatments(colleagues)).empty());
    // An unknown post is a 404: empty, without a report.
    EXPECT_TRUE(value(repo->getAllCaseTreatments("no-such-post")).empty());
    EXPECT_EQ(reports(), 1u);
}

TEST_F(TreatmentRepositoryDevserverTest, OwnerCreatesAndDeletesTreatments) {
    const auto catalogue = value(repo->getAllTreatments());
    CaseTreatmentModel t{std::nullopt, catalogue[1].id, "[2, 3]", rootCanal, "Focused exam", "D0140", "diagnostic"};
    const CaseTreatmentModel stored = value(repo->createCaseTreatment(t));
    ASSERT_TRUE(stored.id);
    EXPECT_FALSE(stored.id->empty());
    EXPECT_EQ(stored.treatmentName, std::optional<std::string>("Focused exam"));
    EXPECT_EQ(value(repo->getAllCaseTreatments(rootCanal)).size(), 3u);

    // The server answers 204: a success.
    EXPECT_TRUE(value(repo->deleteCaseTreatments(rootCanal)));
    EXPECT_TRUE(value(repo->getAllCaseTreatments(rootCanal)).empty());
    EXPECT_EQ(reports(), 0u);
}

TEST_F(TreatmentRepositoryDevserverTest, AnotherMembersCaseRefusesWrites) {
    const auto catalogue = value(repo->getAllTreatments());
    CaseTreatmentModel t{std::nullopt, catalogue[0].id, "[19]", colleagues};
    EXPECT_EQ(status(failure(repo->createCaseTreatment(t))), 403);
    EXPECT_EQ(status(failure(repo->deleteCaseTreatments(colleagues))), 403);
    EXPECT_EQ(status(failure(repo->deleteCaseTreatments("no-such-post"))), 404);
    EXPECT_TRUE(value(repo->getAllCaseTreatments(colleagues)).empty());
}

TEST_F(TreatmentRepositoryDevserverTest, CatalogueProviderSortsByCodeNumber) {
    platform::ProviderContainer::Options o;
    o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::shared_ptr<TreatmentRepository>(repo)));
    platform::ProviderContainer container(std::move(o));
    std::vector<TreatmentsState> seen;
    auto sub = platform::listen(container, treatmentsProvider,
                                [&](const auto*, const TreatmentsState& s) { seen.push_back(s); }, true);
    for (int i = 0; i < 2000 && (seen.empty() || seen.back().isLoading); ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(seen.front().isLoading);
    std::vector<std::string> codes;
    for (const auto& t : seen.back().treatments) codes.push_back(t.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"D0140", "D2740", "D2950", "D3330", "D4341", "D6010"}));
}

TEST_F(TreatmentRepositoryDevserverTest, FailedCatalogueStopsLoadingWithNothing) {
    session.bearer = "not-a-token";
    platform::ProviderContainer::Options o;
    o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::shared_ptr<TreatmentRepository>(repo)));
    platform::ProviderContainer container(std::move(o));
    std::optional<TreatmentsState> last;
    auto sub = platform::listen(container, treatmentsProvider, [&](const auto*, const TreatmentsState& s) { last = s; },
                                true);
    for (int i = 0; i < 2000 && (!last || last->isLoading); ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->isLoading);
    EXPECT_TRUE(last->treatments.empty());
}

}  // namespace
}  // namespace quorvane
