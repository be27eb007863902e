// The school directory over gRPC against a scripted reference service on a
// loopback port: 200 schools arrive in two pages of 100, an in-band error
// on a later page fails the search, a repeated page token ends the paging
// and fails it, a school read by id; and the lookups by id that the pickers share: an
// empty id asks nothing, a not-found answer is kept, a failure that may
// pass is asked again at the next watch.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "vorn/v1/reference_service.grpc.pb.h"

namespace quorvane {
namespace {

namespace v1 = ::vorn::v1;

// Pages of `available` schools; `script` changes what a page answers.
class ScriptedReference final : public v1::ReferenceService::Service {
public:
    grpc::Status ListDentalSchools(grpc::ServerContext*, const v1::ListDentalSchoolsRequest* request,
                                   v1::ListDentalSchoolsResponse* response) override {
        std::lock_guard lock(mutex);
        pageSizes.push_back(request->page_size());
        tokens.push_back(request->page_token());
        const int page = static_cast<int>(pageSizes.size());
        if (page == errorOnPage) {
            response->set_error("unavailable");
            return grpc::Status::OK;
        }
        const int from = request->page_token().empty() ? 0 : std::stoi(request->page_token());
        for (int i = from; i < std::min(available, from + request->page_size()); ++i) {
            v1::DentalSchool* s = response->add_schools();
            s->set_id("s" + std::to_string(i));
            s->set_name("School " + std::to_string(i));
            if (i % 2 == 0) s->set_city("City " + std::to_string(i));
        }
        const int next = from + request->page_size();
        if (repeatToken) response->set_next_page_token("50");
        else if (next < available) response->set_next_page_token(std::to_string(next));
        return grpc::Status::OK;
    }
    grpc::Status GetDentalSchool(grpc::ServerContext*, const v1::GetDentalSchoolRequest* request,
                                 v1::GetDentalSchoolResponse* response) override {
        std::lock_guard lock(mutex);
        ++gets;
        if (request->id() == "gone") {
            response->set_error("not_found");
        } else if (request->id() == "flaky" && gets == 1) {
            response->set_error("internal");
        } else {
            response->mutable_school()->set_id(request->id());
            response->mutable_school()->set_name("Read " + request->id());
        }
        return grpc::Status::OK;
    }

    std::mutex mutex;
    int available = 250;
    int errorOnPage = 0;
    bool repeatToken = false;
    int gets = 0;
    std::vector<int> pageSizes;
    std::vector<std::string> tokens;
};

class DentalSchoolGrpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<testing::LoopbackServer>(std::vector<grpc::Service*>{&service});
        ASSERT_TRUE(server->running());
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(server->port()), grpc::InsecureChannelCredentials());
        auto dispatch = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
        auto client = std::make_shared<ReferenceServiceClient>(channel, CallOptions{std::chrono::seconds(10), {}});
        repository = std::make_shared<DentalSchoolRepositoryImpl>(nullptr, dispatch, [client] { return client; });
    }
    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.runUntilIdle();
        return f.isReady();
    }

    platform::TestEventLoop loop;
    ScriptedReference service;
    std::unique_ptr<testing::LoopbackServer> server;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<DentalSchoolRepositoryImpl> repository;
};

TEST_F(DentalSchoolGrpcTest, TwoHundredSchoolsComeInTwoPagesOfAHundred) {
    auto f = repository->searchDentalSchools(200, "");
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    const auto schools = f.get();
    ASSERT_EQ(schools.size(), 200u);
    EXPECT_EQ(service.pageSizes, (std::vector<int>{100, 100}));
    EXPECT_EQ(service.tokens, (std::vector<std::string>{"", "100"}));
    EXPECT_EQ(schools[0].city, "City 0");
    EXPECT_EQ(schools[1].city, "");  // unset on the wire
    EXPECT_EQ(schools[1].country, "United States");

    // Fewer available than wanted: an empty token ends it with what came.
    service.pageSizes.clear();
    service.tokens.clear();
    service.available = 150;
    auto fewer = repository->searchDentalSchools(200, "");
    ASSERT_TRUE(settle(fewer));
    EXPECT_EQ(fewer.get().size(), 150u);
    EXPECT_EQ(service.pageSizes, (std::vector<int>{100, 100}));
}

TEST_F(DentalSchoolGrpcTest, AnInBandErrorOnALaterPageFailsTheSearch) {
    service.errorOnPage = 2;
    auto f = repository->searchDentalSchools(200, "");
    ASSERT_TRUE(settle(f));
    EXPECT_TRUE(f.hasError());
}

TEST_F(DentalSchoolGrpcTest, ARepeatedPageTokenEndsThePagingAndFailsTheSearch) {
    service.repeatToken = true;
    auto f = repository->searchDentalSchools(200, "");
    ASSERT_TRUE(settle(f));
    // The second page repeats the token "50": no third request, and the
    // hundred that came are not given as the whole list.
    EXPECT_EQ(service.pageSizes.size(), 2u);
    EXPECT_TRUE(f.hasError());
}

TEST_F(DentalSchoolGrpcTest, LookupsByIdAreSharedAndOnlyAnswersAreKept) {
    auto one = repository->getDentalSchoolById("s7");
    ASSERT_TRUE(settle(one));
    EXPECT_EQ(one.get().name, "Read s7");

    platform::ProviderContainer::Options options;
    options.overrides.push_back(
        dentalSchoolRepositoryProvider.overrideWithValue(std::static_pointer_cast<DentalSchoolRepository>(repository)));
    platform::ProviderContainer container(std::move(options));
    auto lookUp = [&](const std::string& id) {
        std::optional<platform::AsyncValue<std::optional<DentalSchoolModel>>> last;
        auto sub = platform::listen(container, dentalSchoolByIdCacheProvider(id),
                                    [&](const auto*, const auto& v) { last = v; }, true);
        for (int i = 0; i < 2000 && (!last || last->isLoading()); ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sub.close();
        loop.runUntilIdle();
        return last && last->hasValue() ? *last->value() : std::optional<DentalSchoolModel>();
    };
    const int before = service.gets;
    EXPECT_FALSE(lookUp(""));
    EXPECT_EQ(service.gets, before);  // nothing asked
    EXPECT_FALSE(lookUp("gone"));
    EXPECT_FALSE(lookUp("gone"));
    EXPECT_EQ(service.gets, before + 1);  // not found is kept
    service.gets = 0;
    EXPECT_FALSE(lookUp("flaky"));  // a failure that may pass
    EXPECT_EQ(lookUp("flaky")->name, "Read flaky");
    EXPECT_EQ(lookUp("flaky")->name, "Read flaky");
    EXPECT_EQ(service.gets, 2);  // asked again once, then kept
}

}  // namespace
}  // namespace quorvane
