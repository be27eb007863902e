#include "app/repositories/cdt/cdt_providers.h"

#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using platform::ProviderContainer;

struct CountingRepository : CdtRepository {
    int codeCalls = 0;
    int stageCalls = 0;
    std::vector<CdtCode> codes{{"D2740", "restorative", "Ceramic crown"}};

    platform::Future<CdtCodeList> listCodes(std::optional<std::string>) override {
        ++codeCalls;
        return platform::makeReadyFuture(CdtCodeList(std::make_shared<const std::vector<CdtCode>>(codes)));
    }
    platform::Future<CdtStageList> stagesForCode(std::string code) override {
        ++stageCalls;
        auto list = std::make_shared<std::vector<CdtProcedureStage>>();
        if (code == "D2740") list->push_back({"pre_op", "Before", 1});
        return platform::makeReadyFuture(CdtStageList(std::move(list)));
    }
};

class CdtProvidersTest : public ::testing::Test {
protected:
    CdtProvidersTest() {
        ProviderContainer::Options o;
        o.overrides.push_back(cdtRepositoryProvider.overrideWithValue(std::shared_ptr<CdtRepository>(repo)));
        container = std::make_unique<ProviderContainer>(std::move(o));
    }

    // Reads once with a listener that then leaves.
    template <class P>
    void readAndLeave(const P& provider) {
        auto sub = platform::listen(*container, provider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        sub.close();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<CountingRepository> repo = std::make_shared<CountingRepository>();
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(CdtProvidersTest, AFilledListOutlivesItsLastReaderByAnHour) {
    readAndLeave(cdtCodesProvider(std::nullopt));
    EXPECT_EQ(repo->codeCalls, 1);
    loop.advance(3599s);
    readAndLeave(cdtCodesProvider(std::nullopt));
    EXPECT_EQ(repo->codeCalls, 1) << "a reader back within the hour shares the list";
    // The hour starts again when that reader leaves.
    loop.advance(3599s);
    readAndLeave(cdtCodesProvider(std::nullopt));
    EXPECT_EQ(repo->codeCalls, 1);
    loop.advance(3601s);
    readAndLeave(cdtCodesProvider(std::nullopt));
    EXPECT_EQ(repo->codeCalls, 2);
}

TEST_F(CdtProvidersTest, AnEmptyListIsFetchedAgainByTheNextReader) {
    repo->codes.clear();
    readAndLeave(cdtCodesProvider(std::nullopt));
    readAndLeave(cdtCodesProvider(std::nullopt));
    EXPECT_EQ(repo->codeCalls, 2);
    readAndLeave(cdtStagesForCodeProvider("D0140"));
    readAndLeave(cdtStagesForCodeProvider("D0140"));
    EXPECT_EQ(repo->stageCalls, 2);
    readAndLeave(cdtStagesForCodeProvider("D2740"));
    readAndLeave(cdtStagesForCodeProvider("D2740"));
    EXPECT_EQ(repo->stageCalls, 3);
}

TEST_F(CdtProvidersTest, ReadersShareOneListObject) {
    auto a = platform::listen(*container, cdtCodesProvider(std::nullopt), [](const auto*, const auto&) {});
    auto b = platform::listen(*container, cdtCodesProvider(std::nullopt), [](const auto*, const auto&) {});
    loop.runUntilIdle();
    EXPECT_EQ(repo->codeCalls, 1);
    EXPECT_EQ(cdtCodesProvider(std::nullopt).name(), "cdtCodesProvider(null)");
    EXPECT_EQ(cdtStagesForCodeProvider("D2740").name(), "cdtStagesForCodeProvider(\"D2740\")");
}

}  // namespace
}  // namespace quorvane
