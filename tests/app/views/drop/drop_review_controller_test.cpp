// The drop review's state holder against a fake drop API: what enters the
// review, the views of the cards, each action with its rollback and text,
// confirm-all by batch, undo, the edits of fields and the summary line.
#include <gtest/gtest.h>

#include "app/views/drop/drop_review_controller.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/views/drop/fake_drop_api.h"

namespace drop_test {
namespace {

using quorvane::DropCardState;
using quorvane::DropField;
using quorvane::DropFieldKind;
using quorvane::DropItemType;
using quorvane::DropLoad;
using quorvane::DropReviewController;

class DropReviewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_shared<FakeDropApi>();
        api->items = {dropItem("a1", "A", "ce_certificate", "ready", Json{{"title", "Course"}, {"hours", 2.0}}),
                      dropItem("a2", "A", "cv", "ready"),
                      dropItem("b1", "B", "question", "ready"),
                      dropItem("c1", "A", "ce_certificate", "check"),
                      dropItem("u1", "B", "unknown", "unknown")};
    }
    std::shared_ptr<DropReviewController> started(std::optional<std::string> batch = std::nullopt) {
        auto c = std::make_shared<DropReviewController>(api, std::move(batch));
        c->addListener([this] { ++notified; });
        c->start().ignore();
        loop.runUntilIdle();
        return c;
    }
    template <class T>
    T settled(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void settledVoid(platform::Future<void> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        f.get();
    }
    static std::vector<std::string> ids(const std::vector<quorvane::DropItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.id);
        return out;
    }
    DropException status(int s) { return DropException(s, std::nullopt, "Server said " + std::to_string(s) + "."); }

    platform::TestEventLoop loop;
    std::shared_ptr<FakeDropApi> api;
    int notified = 0;
};

TEST_F(DropReviewControllerTest, OnlyProposedItemsOfTheBatchEnterTheReview) {
    api->items.push_back(DropItem::fromJson(Json{{"id", "x1"}, {"batch_id", "A"}, {"status", "confirmed"}}));
    api->items.push_back(DropItem::fromJson(Json{{"id", "r1"}, {"batch_id", "A"}, {"status", "refused"}}));
    auto all = started();
    EXPECT_EQ(all->load(), DropLoad::loaded);
    EXPECT_EQ(ids(all->items()), (std::vector<std::string>{"a1", "a2", "b1", "c1", "u1"}));
    auto onlyA = started(std::string("A"));
    EXPECT_EQ(ids(onlyA->items()), (std::vector<std::string>{"a1", "a2", "c1"}));
}

TEST_F(DropReviewControllerTest, ViewsSplitReadyRowsFromThoseThatNeedALook) {
    auto c = started();
    EXPECT_EQ(ids(c->readyRows()), (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(ids(c->lookRows()), (std::vector<std::string>{"c1", "u1"}));
    EXPECT_EQ(c->summaryText(), "3 ready \u00B7 2 need a look");
    const auto fields = quorvane::dropFieldsFor(c->items()[0]);
    const DropField& hours = fields[3];
    ASSERT_EQ(hours.key, "hours");
    // An edit makes a ready row a look row; typing the value back undoes it.
    c->setField(c->items()[0], hours, "3");
    EXPECT_EQ(ids(c->readyRows()), (std::vector<std::string>{"a2", "b1"}));
    c->setField(c->items()[0], hours, " 2 ");
    EXPECT_FALSE(c->hasEdits(c->items()[0]));
    EXPECT_EQ(ids(c->readyRows()), (std::vector<std::string>{"a1", "a2", "b1"}));
    const int before = notified;
    c->setField(c->items()[0], hours, "two");
    EXPECT_EQ(notified, before) << "a number that does not read changes nothing";
    EXPECT_EQ(c->valueOf(c->items()[0], "hours"), Json(2.0));
    c->setField(c->items()[0], fields[1], "   ");
    EXPECT_FALSE(c->hasEdits(c->items()[0])) << "an absent value and empty text are the same";
    c->setField(c->items()[0], fields[1], "ADA");
    EXPECT_EQ(c->valueOf(c->items()[0], "provider"), Json("ADA"));
    EXPECT_EQ(c->valueOf(c->items()[0], "missing"), std::nullopt);
}

TEST_F(DropReviewControllerTest, EachActionRollsBackAndWordsItsFailure) {
    struct Case {
        const char* action;
        int status;
        std::optional<std::string> text;
        DropCardState after;
    };
    const Case cases[] = {
        {"confirm", 0, std::nullopt, DropCardState::filed},
        {"confirm", 409, "Already filed. Pull to refresh.", DropCardState::open},
        {"confirm", 500, "Server said 500.", DropCardState::open},
        {"discard", 0, std::nullopt, DropCardState::discarded},
        {"discard", 409, "Server said 409.", DropCardState::open},
        {"retype", 0, std::nullopt, DropCardState::open},
        {"retype", 404, "Changing the type isn't available yet. Discard it instead.", DropCardState::open},
        {"retype", 422, "Server said 422.", DropCardState::open},
    };
    for (const Case& c : cases) {
        api->failures.clear();
        if (c.status) api->failures.emplace("a2", status(c.status));
        auto review = started();
        const auto item = review->items()[1];
        platform::Future<std::optional<std::string>> f =
            std::string(c.action) == "confirm"   ? review->confirm(item)
            : std::string(c.action) == "discard" ? review->discard(item)
                                                 : review->retype(item, DropItemType::question);
        EXPECT_EQ(review->stateOf(item), DropCardState::busy) << c.action;
        EXPECT_EQ(settled(std::move(f)), c.text) << c.action << " " << c.status;
        EXPECT_EQ(review->stateOf(item), c.after) << c.action << " " << c.status;
    }
    api->failures.clear();
    auto review = started();
    settled(review->retype(review->items()[1], DropItemType::question));
    EXPECT_EQ(review->items()[1].type, DropItemType::question);
    EXPECT_EQ(ids(review->lookRows()), (std::vector<std::string>{"a2", "c1", "u1"}));
}

TEST_F(DropReviewControllerTest, ABusyCardSendsNothingMore) {
    auto c = started();
    const auto item = c->items()[0];
    auto first = c->confirm(item);
    const auto calls = api->calls.size();
    EXPECT_EQ(settled(c->confirm(item)), std::nullopt);
    EXPECT_EQ(settled(c->discard(item)), std::nullopt);
    EXPECT_EQ(api->calls.size(), calls);
    settled(std::move(first));
}

TEST_F(DropReviewControllerTest, ConfirmReadyGroupsByBatchAndFilesLooseItemsOneByOne) {
    api->items.push_back(dropItem("n1", "", "practice_info", "ready"));
    api->items.push_back(dropItem("n2", "", "cv", "ready"));
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        int filed;
        std::optional<std::string> text;
        std::vector<std::string> open;
    };
    const Case cases[] = {
        {"all file", {}, 5, std::nullopt, {"c1", "u1"}},
        {"batch B fails", {"B"}, 4, "1 did not file. Try again.", {"b1", "c1", "u1"}},
        {"a loose item fails", {"n2"}, 4, "1 did not file. Try again.", {"c1", "u1", "n2"}},
    };
    for (const Case& c : cases) {
        api->calls.clear();
        api->failures.clear();
        for (const auto& f : c.failing) api->failures.emplace(f, status(500));
        auto review = started();
        api->calls.clear();
        auto [filed, text] = settled(review->confirmReady());
        EXPECT_EQ(filed, c.filed) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(ids(review->openItems()), c.open) << c.name;
        EXPECT_EQ(api->calls,
                  (std::vector<std::string>{"batch A: a1 a2", "batch B: b1", "confirm n1", "confirm n2"}))
            << c.name;
    }
}

TEST_F(DropReviewControllerTest, BatchResultsOtherThanConfirmedDoNotCount) {
    api->batchResults["A"] = {{"a1", quorvane::DropBatchOutcome::alreadyDecided},
                              {std::nullopt, quorvane::DropBatchOutcome::confirmed},
                              {"zz", quorvane::DropBatchOutcome::confirmed}};
    auto c = started();
    auto [filed, text] = settled(c->confirmReady());
    EXPECT_EQ(filed, 1) << "only b1";
    EXPECT_EQ(text, "1 did not file. Try again.") << "a2 had no entry";
    EXPECT_EQ(c->stateOf(c->items()[0]), DropCardState::filed);
    EXPECT_EQ(c->filedIds(), std::vector<std::string>{"b1"});
    EXPECT_EQ(c->stateOf(c->items()[1]), DropCardState::open);
    EXPECT_EQ(c->summaryText(), "1 filed \u00B7 1 ready \u00B7 2 need a look");
}

TEST_F(DropReviewControllerTest, UndoKeepsTheFirstFailureAndGoesOn) {
    auto c = started();
    settled(c->confirmReady());
    api->failures.emplace("a1", status(409));
    api->failures.emplace("b1", status(500));
    auto [undone, text] = settled(c->undo({"a1", "a2", "b1"}));
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(text, "Edited since; open it instead.");
    EXPECT_EQ(c->filedIds(), (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(ids(c->items()), (std::vector<std::string>{"a1", "b1", "c1", "u1"}));
    EXPECT_EQ(c->summaryText(), "2 filed \u00B7 2 need a look");
}

TEST_F(DropReviewControllerTest, ALoadFailureIsOneTextThatALaterLoadClears) {
    api->inboxFailure = status(404);
    auto c = started();
    EXPECT_EQ(c->load(), DropLoad::failed);
    EXPECT_EQ(c->error(), "Not available.");
    api->inboxFailure = status(500);
    settledVoid(c->start());
    EXPECT_EQ(c->error(), "Server said 500.");
    api->inboxFailure.reset();
    settledVoid(c->start());
    EXPECT_EQ(c->load(), DropLoad::loaded);
    EXPECT_EQ(c->error(), std::nullopt);
}

TEST_F(DropReviewControllerTest, ADisposedReviewHearsNothingOfALateAnswer) {
    api->holdInbox = true;
    auto c = std::make_shared<DropReviewController>(api, std::nullopt);
    int heard = 0;
    c->addListener([&] { ++heard; });
    auto loading = c->start();
    EXPECT_EQ(heard, 1);
    c->dispose();
    api->release();
    settledVoid(std::move(loading));
    EXPECT_EQ(heard, 1);
}

TEST(DropReviewTextsTest, FieldsSummariesAndDisplayedValues) {
    Json many = Json::object();
    for (const char* k : {"a", "b", "warnings", "c", "d", "e", "f", "g", "h"}) many[k] = "x";
    many["list"] = Json::array();
    EXPECT_EQ(quorvane::dropFieldsFor(dropItem("m", "", "cv", "ready", many)).size(), 6u);
    EXPECT_EQ(quorvane::dropFieldsFor(dropItem("m", "", "cv", "ready", many))[2].key, "c");
    EXPECT_EQ(quorvane::dropFieldsFor(dropItem("m", "", "ce_certificate", "ready", many)).size(), 5u);
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"infection_control", "Infection control"}, Case{"__", ""}, Case{"state_license", "State license"},
                   Case{" already Up", "Already Up"}})
        EXPECT_EQ(quorvane::dropHumanize(c.in), c.out);
    using quorvane::dropDestinationLine;
    EXPECT_EQ(dropDestinationLine(dropItem("1", "", "ce_certificate", "ready", Json{{"completed_on", "2026-11-14"}})),
              "CE certificate \u2192 Credentials & CE, 2026");
    EXPECT_EQ(dropDestinationLine(dropItem("1", "", "ce_certificate", "ready", Json{{"completed_on", "202"}})),
              "CE certificate \u2192 Credentials & CE");
    EXPECT_EQ(dropDestinationLine(dropItem("1", "", "credential:state_license", "ready")),
              "State license \u2192 Credentials");
    EXPECT_EQ(dropDestinationLine(dropItem("1", "", "credential:", "ready")), "Credential \u2192 Credentials");
    EXPECT_EQ(dropDestinationLine(dropItem("1", "", "radiograph", "ready")), "Not sure what this is");
    const DropField hours{"hours", "Hours", true, true, DropFieldKind::number};
    const DropField category{"category", "Category", false, false, DropFieldKind::text};
    const DropField date{"completed_on", "Completed on", true, true, DropFieldKind::date};
    EXPECT_EQ(quorvane::dropDisplayValue(hours, Json(2.0)), "2");
    EXPECT_EQ(quorvane::dropDisplayValue(hours, Json(2.5)), "2.5");
    EXPECT_EQ(quorvane::dropDisplayValue(category, Json("controlled_substances")), "Controlled substances");
    EXPECT_EQ(quorvane::dropDisplayValue(date, Json("not a date")), "not a date");
    EXPECT_EQ(quorvane::dropDisplayValue(date, Json("")), "");
    EXPECT_EQ(quorvane::dropDisplayValue(date, std::nullopt), "");
    EXPECT_EQ(quorvane::dropDisplayValue(date, Json("2026-11-14")), "Nov 14, 2026");
}

}  // namespace
}  // namespace drop_test
