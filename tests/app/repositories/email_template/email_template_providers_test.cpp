// The save notifier over a repository whose answers the test completes: the
// loading state, the answer as the state, the list and the template loaded
// again after a success only, and an answer that arrives after the notifier
// was released.
#include <gtest/gtest.h>

#include <deque>

#include "app/repositories/email_template/email_template_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

class HeldTemplateRepository : public EmailTemplateRepository {
public:
    platform::Future<std::vector<EmailTemplate>> getTemplates() override {
        ++lists;
        return platform::makeReadyFuture(std::vector<EmailTemplate>{EmailTemplate{.id = "t1", .name = "Welcome"}});
    }
    platform::Future<std::optional<EmailTemplate>> getTemplate(std::string id) override {
        ++reads[id];
        return platform::makeReadyFuture(std::optional<EmailTemplate>(EmailTemplate{.id = id, .name = "Welcome"}));
    }
    platform::Future<EmailTemplateActionResponse> updateTemplate(std::string id, std::string name, std::string,
                                                                 std::string, std::optional<std::string> preheader) override {
        updates.push_back(id + ":" + name + ":" + preheader.value_or("(none)"));
        held.emplace_back();
        return held.back().future();
    }

    int lists = 0;
    std::map<std::string, int> reads;
    std::vector<std::string> updates;
    std::deque<platform::Promise<EmailTemplateActionResponse>> held;
};

class EmailTemplateProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(emailTemplateRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<EmailTemplateRepository>(repo)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        for (auto& p : repo->held)
            if (!p.future().isReady()) p.setValue(EmailTemplateActionResponse::failure("closed"));
        loop.runUntilIdle();
        container.reset();
    }
    // Watches the list, the template and the notifier, as the pages do.
    void watchAll() {
        holds.push_back(platform::listen(*container, emailTemplatesProvider, [](auto*, auto&) {}));
        holds.push_back(platform::listen(*container, emailTemplateProvider("t1"), [](auto*, auto&) {}));
        holds.push_back(platform::listen(*container, emailTemplateActionProvider, [](auto*, auto&) {}));
        loop.runUntilIdle();
    }
    std::shared_ptr<EmailTemplateAction> action() { return platform::notifier(*container, emailTemplateActionProvider); }

    platform::TestEventLoop loop;
    std::shared_ptr<HeldTemplateRepository> repo = std::make_shared<HeldTemplateRepository>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::ProviderSubscription> holds;
};

TEST_F(EmailTemplateProvidersTest, ASuccessfulSaveIsTheStateAndLoadsTheListAndTheTemplateAgain) {
    watchAll();
    ASSERT_EQ(repo->lists, 1);
    ASSERT_EQ(repo->reads["t1"], 1);
    const auto initial = platform::read(*container, emailTemplateActionProvider);
    ASSERT_TRUE(initial.hasValue());
    EXPECT_FALSE(*initial.valueOrNull());

    auto saving = action()->updateTemplate("t1", "New", "S", "B", std::string());
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, emailTemplateActionProvider).isLoading());
    EXPECT_EQ(repo->updates, std::vector<std::string>{"t1:New:"});
    repo->held.back().setValue(EmailTemplateActionResponse{true, "", std::nullopt});
    loop.runUntilIdle();
    ASSERT_TRUE(saving.isReady());
    EXPECT_TRUE(saving.get().success);
    const auto after = platform::read(*container, emailTemplateActionProvider);
    ASSERT_TRUE(after.hasValue() && *after.valueOrNull());
    EXPECT_TRUE((*after.valueOrNull())->success);
    EXPECT_EQ(repo->lists, 2);
    EXPECT_EQ(repo->reads["t1"], 2);
}

TEST_F(EmailTemplateProvidersTest, AFailedSaveIsTheStateAndReloadsNothing) {
    watchAll();
    auto saving = action()->updateTemplate("t1", "New", "S", "B", std::nullopt);
    repo->held.back().setValue(EmailTemplateActionResponse::failure("Failed to update template (204)"));
    loop.runUntilIdle();
    ASSERT_TRUE(saving.isReady());
    EXPECT_EQ(saving.get().message, "Failed to update template (204)");
    EXPECT_EQ((*platform::read(*container, emailTemplateActionProvider).valueOrNull())->message,
              "Failed to update template (204)");
    EXPECT_EQ(repo->lists, 1);
    EXPECT_EQ(repo->reads["t1"], 1);
}

TEST_F(EmailTemplateProvidersTest, AnAnswerAfterTheNotifierWasReleasedReachesTheCallerAndReloadsNothing) {
    watchAll();
    auto saving = action()->updateTemplate("t1", "New", "S", "B", std::nullopt);
    loop.runUntilIdle();
    for (auto& h : holds) h.close();
    holds.clear();
    loop.runUntilIdle();
    repo->held.back().setValue(EmailTemplateActionResponse{true, "Saved.", std::nullopt});
    loop.runUntilIdle();
    ASSERT_TRUE(saving.isReady());
    EXPECT_EQ(saving.get().message, "Saved.");
    EXPECT_EQ(repo->lists, 1);
}

}  // namespace
}  // namespace quorvane
