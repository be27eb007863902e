// The notification digest: how it reads groups, counts and items, its
// labels, relative times and summary line; then the card under the test
// display: groups shown three rows at a time, the selection through a
// collapse, both ways of marking read, a refused preview, a cancelled
// confirmation and a read-only digest.
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>

#include "app/views/veska_chat/genui/components/notification_digest.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "platform/genui/json_schema.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace veska_card_test;

Json items(const std::string& prefix, int n) {
    Json out = Json::array();
    for (int i = 1; i <= n; ++i)
        out.push_back(Json{{"id", prefix + std::to_string(i)}, {"title", "Note " + prefix + std::to_string(i)}, {"at", ""}});
    return out;
}

Json digest() {
    Json comments = items("c", 5);
    comments[0]["actorName"] = "Marcus Chen";
    comments[0]["at"] = "yesterday";
    return Json{{"markReadTool", "mark_notifications_read"},
                {"groups", Json::array({{{"kind", "comment"}, {"count", 2}, {"items", comments}},
                                        {{"kind", "space_invite"}, {"count", 12}, {"items", items("s", 3)}},
                                        {{"kind", "comment"}, {"count", 9}, {"items", items("x", 1)}}})}};
}

TEST(NotificationDigestReading, GroupsCountsAndItemsFallBackAsTheyShould) {
    const std::vector<std::pair<Json, long long>> counts{
        {Json(2), 5}, {Json(7.9), 7}, {Json("12"), 12}, {Json("many"), 5}, {Json(nullptr), 5}, {Json(true), 5}};
    for (const auto& [count, expected] : counts) {
        Json group{{"kind", "comment"}, {"items", items("i", 5)}};
        if (!count.is_null()) group["count"] = count;
        const auto g = VeskaDigestGroup::fromJson(group);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->count, expected) << count.dump();
    }
    Json odd{{"kind", " mention "},
             {"items", Json::array({{{"id", "a"}, {"title", "First"}},
                                    {{"id", "a"}, {"title", "Again"}},
                                    {{"id", "b"}},
                                    {{"id", " "}, {"title", "No id"}},
                                    {{"id", "c"}, {"title", " Third "}, {"actorName", "  "}, {"at", " 2026-01-01 "}}})}};
    const auto g = VeskaDigestGroup::fromJson(odd);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, "mention");
    ASSERT_EQ(g->items.size(), 2u);
    EXPECT_EQ(g->items[0].title, "First");
    EXPECT_EQ(g->items[1].title, "Third");
    EXPECT_EQ(g->items[1].at, "2026-01-01");
    EXPECT_FALSE(g->items[1].actorName);
    EXPECT_EQ(g->count, 2);
    EXPECT_FALSE(VeskaDigestGroup::fromJson(Json{{"kind", "  "}, {"items", Json::array()}}));
    EXPECT_EQ(veskaDigestGroups(digest()["groups"]).size(), 2u);
}

TEST(NotificationDigestReading, KindsAreLabelledAndTitleCased) {
    const std::vector<std::pair<std::string, std::string>> labels{
        {"comment", "Comments"}, {"comments", "Comments"}, {"invites", "Invites"}, {"message", "Messages"},
        {"Comment", "Comment"},  {"space_invite", "Space invite"}, {"---", "Other"}, {"case.update-now", "Case update now"},
        {"weeklyDigest", "WeeklyDigest"}, {"__a__b", "A b"}};
    for (const auto& [kind, label] : labels) EXPECT_EQ(veskaDigestKindLabel(kind), label) << kind;
}

TEST(NotificationDigestReading, TimesAreToldRelativeToNow) {
    const auto now = platform::DateTime::utc(2026, 6, 15, 12, 0, 0);
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", std::nullopt},
        {"yesterday", "yesterday"},
        {"2026-06-16T12:00:00Z", "Just now"},
        {"2026-06-15T11:59:30Z", "Just now"},
        {"2026-06-15T11:58:30Z", "1m ago"},
        {"2026-06-15T11:01:00Z", "59m ago"},
        {"2026-06-15T09:00:00Z", "3h ago"},
        {"2026-06-14T11:00:00Z", "1d ago"},
        {"2026-05-17T12:00:00Z", "29d ago"},
        {"2026-05-16T12:00:00Z", "1mo ago"},
        {"2025-06-16T12:00:00Z", "12mo ago"},
        {"2025-05-11T12:00:00Z", "1y ago"},
        {"2026-06-15T14:00:00+02:00", "Just now"}};
    for (const auto& [at, text] : cases) EXPECT_EQ(veskaDigestWhen(at, now), text) << at;
}

class NotificationDigestTest : public UiTest {
protected:
    VeskaNotificationDigest* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* card = Gtk::make_managed<VeskaNotificationDigest>(data, std::move(preview), std::move(run));
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::vector<Json> previewed;
};

TEST_F(NotificationDigestTest, GroupsShowTheirCountsAndThreeRowsUntilOpened) {
    auto* card = show(digest());
    EXPECT_EQ(labelText(card, "veska-digest-summary"), "17 unread \u00B7 across 2 groups \u00B7 8 listed here");
    EXPECT_TRUE(shows(keyed(card, "veska-digest-group-comment"), "Comments \u00B7 5"));
    EXPECT_TRUE(shows(keyed(card, "veska-digest-group-space_invite"), "Space invite \u00B7 12"));
    EXPECT_EQ(labelText(card, "veska-digest-truncated-space_invite"), "Showing 3 of 12.");
    EXPECT_EQ(keyed(card, "veska-digest-truncated-comment"), nullptr);
    EXPECT_EQ(spoken(card->row("c1")), "Note c1, Marcus Chen \u00B7 yesterday");
    EXPECT_EQ(spoken(card->row("c2")), "Note c2");
    EXPECT_EQ(keyed(card, "veska-digest-meta-c2"), nullptr);
    EXPECT_FALSE(card->row("c4")->get_visible());
    ASSERT_TRUE(card->expandButton("comment"));
    EXPECT_EQ(card->expandButton("space_invite"), nullptr);
    EXPECT_EQ(card->expandButton("comment")->get_label(), "Show 2 more");
    card->expandButton("comment")->clicked();
    EXPECT_TRUE(card->row("c5")->get_visible());
    EXPECT_EQ(card->expandButton("comment")->get_label(), "Show fewer");
    card->expandButton("comment")->clicked();
    EXPECT_FALSE(card->row("c5")->get_visible());
}

TEST_F(NotificationDigestTest, TheSelectionSurvivesACollapseAndIsSentInDisplayOrder) {
    auto* card = show(digest(), answering(previewed));
    EXPECT_EQ(spoken(card->markSelectedButton()), "Mark selected read");
    EXPECT_FALSE(card->markSelectedButton()->get_sensitive());
    card->markRead(false).ignore();
    pump();
    EXPECT_TRUE(previewed.empty());
    card->expandButton("comment")->clicked();
    card->tick("s2")->set_active(true);
    card->tick("c5")->set_active(true);
    card->expandButton("comment")->clicked();
    pump();
    EXPECT_FALSE(card->row("c5")->get_visible());
    EXPECT_EQ(spoken(card->markSelectedButton()), "Mark 2 read");
    card->markSelectedButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0], (Json{{"ids", Json::array({"c5", "s2"})}}));
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_EQ(labelText(card, "veska-digest-preview-note"), VeskaNotificationDigest::kPreviewNote);
    EXPECT_FALSE(card->markAllButton()->is_visible());
    EXPECT_FALSE(card->tick("c1")->get_sensitive());
    // Cancelled: back to browsing with the selection still ticked.
    card->actionCard()->cancel();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_TRUE(card->tick("c5")->get_active());
    EXPECT_EQ(card->selection(), (std::vector<std::string>{"c5", "s2"}));
    // Everything, whatever is selected.
    card->markAllButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 2u);
    EXPECT_EQ(previewed[1], (Json{{"all", true}}));
}

TEST_F(NotificationDigestTest, ARefusedPreviewReturnsToBrowsingAndAConfirmedOneIsDone) {
    auto* refused = show(digest(), refusing());
    refused->tick("c1")->set_active(true);
    refused->markSelectedButton()->clicked();
    pump();
    EXPECT_EQ(refused->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(labelText(refused, "veska-digest-error"), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(refused->tick("c1")->get_active());

    int runs = 0;
    auto* card = show(digest(), answering(previewed), [&](std::string, Json, std::optional<std::string>) {
        ++runs;
        VeskaToolResult ok;
        ok.ok = true;
        return platform::Future<VeskaToolResult>::ready(ok);
    });
    card->markAllButton()->clicked();
    pump();
    card->actionCard()->confirm();
    pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(card->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(card->markSelectedButton()->is_visible());
    EXPECT_FALSE(card->tick("c1")->get_sensitive());
    // The groups still open and close.
    card->expandButton("comment")->clicked();
    EXPECT_TRUE(card->row("c5")->get_visible());
}

TEST_F(NotificationDigestTest, AnExpiredTokenStaysInTheActionCard) {
    int runs = 0;
    auto* card = show(digest(), answering(previewed), expiring(runs));
    card->tick("s1")->set_active(true);
    card->markSelectedButton()->clicked();
    pump();
    card->actionCard()->confirm();
    pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_TRUE(shows(card, "Ask Veska again"));
    // Nothing leads back from a failed run: the digest stays as it was.
    card->actionCard()->cancel();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_TRUE(card->tick("s1")->get_active());
    EXPECT_FALSE(card->tick("s1")->get_sensitive());
    EXPECT_FALSE(card->markSelectedButton()->is_visible());
}

TEST_F(NotificationDigestTest, WithoutAToolOrGroupsTheDigestOnlyReads) {
    Json data = digest();
    data.erase("markReadTool");
    auto* card = show(data);
    EXPECT_FALSE(card->offersMarkRead());
    EXPECT_EQ(card->tick("c1"), nullptr);
    EXPECT_FALSE(card->markAllButton()->is_visible());
    auto* empty = show(Json{{"groups", "none"}, {"markReadTool", "mark_notifications_read"}});
    EXPECT_EQ(labelText(empty, "veska-digest-summary"), "Nothing unread.");
    EXPECT_EQ(labelText(empty, "veska-digest-empty"), VeskaNotificationDigest::kCaughtUp);
    EXPECT_FALSE(empty->markAllButton()->is_visible());
    auto* one = show(Json{{"groups", Json::array({{{"kind", "case"}, {"count", 1}, {"items", items("k", 1)}}})},
                          {"markReadTool", "mark_notifications_read"}});
    EXPECT_EQ(labelText(one, "veska-digest-summary"), "1 unread \u00B7 in 1 group");
}

TEST(NotificationDigestSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildNotificationDigestItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "NotificationDigest");
    EXPECT_EQ(item.dataSchema["required"], Json{"groups"});
    EXPECT_EQ(item.dataSchema["properties"]["groups"]["items"]["required"], (Json{"kind", "count", "items"}));
    EXPECT_EQ(item.dataSchema["properties"]["groups"]["items"]["properties"]["items"]["items"]["required"],
              (Json{"id", "title", "at"}));
    EXPECT_EQ(item.dataSchema["properties"]["groups"]["items"]["properties"]["count"]["type"], "integer");
    const auto violation = platform::genui::validateSchema(item.dataSchema, digest());
    EXPECT_FALSE(violation) << violation->path << ": " << violation->message;
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, Json{{"markReadTool", "x"}}));
}

}  // namespace
}  // namespace quorvane
