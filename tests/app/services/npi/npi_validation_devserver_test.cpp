// The NPI validation service against the local backend: the member's
// lookup through the backend, the public lookup without a bearer, numbers
// the registry does not know, the cache and the lookups in flight that all
// instances share, and the sign-out purge that empties both.
#include <gtest/gtest.h>

#include "app/services/auth/session/session_hooks.h"
#include "app/services/npi/npi_validation_service.h"
#include "platform/http/vexo.h"
#include "tests/app/services/npi/npi_test_support.h"

namespace {

using quorvane::NPIValidationResult;
using quorvane::NPIValidationService;

class NpiValidationDevserverTest : public npi_test::NpiBackendTest {
protected:
    void SetUp() override {
        NpiBackendTest::SetUp();
        NPIValidationService::clearSharedCache();
    }
    void TearDown() override {
        NPIValidationService::clearSharedCache();
        NpiBackendTest::TearDown();
    }
    std::unique_ptr<NPIValidationService> memberService() {
        return std::make_unique<NPIValidationService>(api_client->client(), config);
    }
    std::unique_ptr<NPIValidationService> publicService() {
        return std::make_unique<NPIValidationService>(nullptr, config);
    }
};

TEST_F(NpiValidationDevserverTest, AMemberLookupReadsTheRegistryRecordThroughTheBackend) {
    auto service = memberService();
    NPIValidationResult r = settle(service->validateNPI("123-456-7893"));
    ASSERT_TRUE(r.verified()) << r.errorMessage.value_or("");
    EXPECT_EQ(r.npi, npi_test::kDanaNpi);
    const auto& info = *r.providerInfo;
    EXPECT_EQ(info.npi, npi_test::kDanaNpi);
    EXPECT_EQ(info.firstName, "DANA");
    EXPECT_EQ(info.displayName(), "Dana Reyes");
    EXPECT_EQ(info.credential, "DDS");
    EXPECT_EQ(info.specialties, std::vector<std::string>{"General Practice Dentistry"});
    EXPECT_EQ(info.licenseNumber, "D-10442");
    EXPECT_EQ(info.licenseState, "MI");
    ASSERT_EQ(info.practiceLocations.size(), 2u);
    // In the registry's shape the mailing address is the primary one.
    EXPECT_FALSE(info.practiceLocations[0].isPrimary);
    EXPECT_TRUE(info.practiceLocations[1].isPrimary);
    EXPECT_EQ(info.primaryLocation()->addressPurpose, "LOCATION");
    EXPECT_EQ(requestsTo("/api/npi/validate"), 1);
    EXPECT_EQ(requestsTo("/public/npi/"), 0);
}

TEST_F(NpiValidationDevserverTest, WithoutABearerThePublicLookupAnswers) {
    EXPECT_EQ(NPIValidationService::backendVexoFor(api_client->client(), prefs), nullptr);
    auto service = std::make_unique<NPIValidationService>(
        NPIValidationService::backendVexoFor(api_client->client(), prefs), config);
    NPIValidationResult r = settle(service->validateNPI(npi_test::kMarcusNpi));
    ASSERT_TRUE(r.verified()) << r.errorMessage.value_or("");
    EXPECT_EQ(r.providerInfo->displayName(), "Marcus Chen");
    EXPECT_EQ(r.providerInfo->specialties, std::vector<std::string>{"Endodontics"});
    ASSERT_EQ(r.providerInfo->practiceLocations.size(), 1u);
    EXPECT_TRUE(r.providerInfo->practiceLocations[0].isPrimary);
    EXPECT_EQ(r.providerInfo->practiceLocations[0].formattedAddress(), "455 MARKET ST, SAN FRANCISCO, CA, 94105, USA");
    EXPECT_EQ(requestsTo("/public/npi/"), 1);
    EXPECT_EQ(requestsTo("/api/npi/validate"), 0);

    storeBearer();
    EXPECT_EQ(NPIValidationService::backendVexoFor(api_client->client(), prefs), api_client->client());
}

TEST_F(NpiValidationDevserverTest, NumbersTheRegistryDoesNotKnowOrThatAreMalformedAreNotValid) {
    struct Case {
        const char* npi;
        bool member;
        const char* message;
    };
    const Case cases[] = {
        {npi_test::kUnknownNpi, true, "NPI not found in registry"},
        {npi_test::kUnknownNpi, false, "NPI not found in registry"},
        {"12345", true, "NPI must be exactly 10 digits"},
        {"   ", false, "NPI must be exactly 10 digits"},
        {"12345678901", false, "NPI must be exactly 10 digits"},
    };
    for (const Case& c : cases) {
        auto service = c.member ? memberService() : publicService();
        NPIValidationResult r = settle(service->validateNPI(c.npi));
        EXPECT_FALSE(r.isValid) << c.npi;
        EXPECT_FALSE(r.providerInfo) << c.npi;
        EXPECT_EQ(r.errorMessage, c.message) << c.npi;
    }
    // Format refusals ask nobody; answers that are not valid are not kept.
    EXPECT_EQ(requestsTo("/api/npi/validate"), 1);
    EXPECT_EQ(requestsTo("/public/npi/"), 1);
    auto again = publicService();
    settle(again->validateNPI(npi_test::kUnknownNpi));
    EXPECT_EQ(requestsTo("/public/npi/"), 2);
}

TEST_F(NpiValidationDevserverTest, ARefusedBackendLookupFallsBackToThePublicOne) {
    platform::BaseOptions options;
    options.baseUrl = config.apiBaseUrl;
    options.headers.set("Authorization", "Bearer not-a-token");
    auto refused = platform::Vexo::create(std::move(options));
    NPIValidationService service(refused, config);
    NPIValidationResult r = settle(service.validateNPI(npi_test::kDanaNpi));
    ASSERT_TRUE(r.verified()) << r.errorMessage.value_or("");
    EXPECT_EQ(requestsTo("/api/npi/validate"), 1);
    EXPECT_EQ(requestsTo("/public/npi/"), 1);
}

TEST_F(NpiValidationDevserverTest, EveryInstanceSharesTheCacheAndTheLookupsInFlightUntilThePurge) {
    auto first = memberService();
    auto second = publicService();
    // Asked at the same time through two instances: one request.
    auto a = first->validateNPI(npi_test::kDanaNpi);
    auto b = second->validateNPI(npi_test::kDanaNpi);
    EXPECT_TRUE(settle(std::move(a)).verified());
    EXPECT_TRUE(settle(std::move(b)).verified());
    EXPECT_EQ(requestsTo("/api/npi/validate") + requestsTo("/public/npi/"), 1);

    // Answered from the cache until 600 s have passed.
    auto third = publicService();
    EXPECT_TRUE(settle(third->validateNPI(npi_test::kDanaNpi)).verified());
    EXPECT_EQ(requestsTo("/public/npi/"), 0);
    loop.advance(std::chrono::seconds(599));
    EXPECT_TRUE(settle(third->validateNPI(npi_test::kDanaNpi)).verified());
    EXPECT_EQ(requestsTo("/public/npi/"), 0);
    loop.advance(std::chrono::seconds(2));
    EXPECT_TRUE(settle(third->validateNPI(npi_test::kDanaNpi)).verified());
    EXPECT_EQ(requestsTo("/public/npi/"), 1);

    // The sign-out purge step empties it.
    quorvane::SessionSteps steps;
    quorvane::addNpiPurgeStep(steps);
    ASSERT_TRUE(steps.purge.clearNpiSharedCache);
    steps.purge.clearNpiSharedCache();
    EXPECT_TRUE(settle(third->validateNPI(npi_test::kDanaNpi)).verified());
    EXPECT_EQ(requestsTo("/public/npi/"), 2);
}

}  // namespace
