// The case page, its timeline and its sharing sheet in a real window under
// the test display, on a router, over the post fakes on the virtual clock:
// unknown, forbidden and unreachable cases, owner and viewer sections and
// menus, refresh outcomes, a delete the server refuses or confirms, the
// shared link, managing sharing through a stand-in picker, the timeline's
// stage rows on narrow and wide windows and through a real resize, the
// scroll to the comments with its retries, older comments near the end and
// Edit held back while photos upload.
#include "tests/app/views/cases/detail/case_page_fixture.h"

#include "app/views/cases/upload/case_upload_batch.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/inline_comment_composer.h"

namespace postable_fakes {
namespace casepage {
namespace {

// ---------------------------------------------------------------------------
// Loading and the screens

TEST_F(CaseDetailTest, UnknownForbiddenAndUnreachableCasesShowTheirScreens) {
    h.posts->fetchFailures["gone"] = PostableFetchFailure::notFound;
    h.posts->fetchFailures["locked"] = PostableFetchFailure::forbidden;
    h.posts->fetchFailures["far"] = PostableFetchFailure::unavailable;
    struct Row {
        const char* id;
        CaseDetailPage::Shown shown;
        const char* title;
        const char* message;
    };
    const Row rows[] = {
        {"gone", CaseDetailPage::Shown::notFound, "Case not found",
         "This case may have been deleted, or it may be shared only with a space you're not in."},
        {"locked", CaseDetailPage::Shown::forbidden, "Case unavailable", "You don't have access to this case."},
        {"far", CaseDetailPage::Shown::unavailable, "Couldn't load this case", "Check your connection and try again."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        h.posts->readLatency = std::chrono::milliseconds(200);
        open(std::string("/case/") + r.id);
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::loadingCase);
        EXPECT_TRUE(shows("Loading case details..."));
        h.loop.advance(std::chrono::milliseconds(250));
        settle();
        EXPECT_EQ(page()->shown(), r.shown);
        EXPECT_TRUE(shows(r.title));
        EXPECT_TRUE(shows(r.message));
    }
    // "Try again" loads once more, and the case that now answers is shown.
    h.posts->fetchFailures.erase("far");
    h.posts->byId["far"] = detailCase("far", "grace");
    const auto before = h.calls.of("fetchPostableById").size();
    page()->retry();
    h.loop.advance(std::chrono::milliseconds(250));
    settle();
    EXPECT_EQ(h.calls.of("fetchPostableById").size(), before + 1);
    EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
}

TEST_F(CaseDetailTest, ACaseTheControllerHoldsShowsAtOnceWithoutAFetch) {
    h.posts->pages[1] = Harness::page(1, {detailCase("held", "grace")}, false);
    auto keep = platform::listen(*h.container, postableControllerProvider, [](auto*, const auto&) {});
    h.drain();
    const auto before = h.calls.of("fetchPostableById").size();
    open("/case/held");
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    EXPECT_EQ(h.calls.of("fetchPostableById").size(), before);
    // No status reads "Planned"; the title stands in the bar; the description is there.
    EXPECT_EQ(find<Gtk::Label>("case-detail-status")->get_text(), "Planned");
    EXPECT_EQ(find<Gtk::Label>("case-detail-title")->get_text(), "Crown after root canal");
    EXPECT_NE(find("case-description-text"), nullptr);
    EXPECT_EQ(find("case-detail-treatments"), nullptr);
}

// The page reads the case's age on the same clock as the feed's tiles.
TEST_F(CaseDetailTest, TheCasesAgeIsReadOnTheLoopsClock) {
    h.posts->pages[1] = Harness::page(1, {detailCase("aged", "grace")}, false);
    auto keep = platform::listen(*h.container, postableControllerProvider, [](auto*, const auto&) {});
    h.drain();
    h.loop.setWallTime(platform::DateTime::utc(2026, 11, 2, 10).add(std::chrono::minutes(3)).toWallTime());
    open("/case/aged");
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    EXPECT_EQ(find<Gtk::Label>("case-detail-date")->get_text(), "3m");
}

TEST_F(CaseDetailTest, OwnerAndViewerGetTheirMenusSectionsAndKeys) {
    h.posts->pages[1] = Harness::page(1, {detailCase("mine", "me", {taggedPhoto("p1", "D2740", "pre_op", 2)}),
                                          detailCase("theirs", "grace")},
                                      false);
    open("/case/mine");
    ASSERT_TRUE(page()->owner());
    EXPECT_EQ(page()->menuButton()->get_name(), "case-owner-actions-menu");
    EXPECT_EQ(page()->menuLabels(),
              (std::vector<std::string>{"Edit", "Export card\u2026", "Gallery", "Manage sharing", "Delete"}));
    EXPECT_NE(page()->menuItem("case-edit-menu-item"), nullptr);
    EXPECT_NE(page()->menuItem("case-export-card-menu-item"), nullptr);
    EXPECT_EQ(page()->menuItem("case-report-menu-item"), nullptr);
    EXPECT_EQ(page()->menuItem("case-submit-for-review-menu-item"), nullptr);
    EXPECT_NE(find("case-share-button"), nullptr);
    EXPECT_EQ(page()->shareButton()->get_tooltip_text(), "Share");
    quorvane::viewtest::screenshotIfAsked(*window, "case_detail_owner");

    open("/case/theirs");
    ASSERT_FALSE(page()->owner());
    EXPECT_EQ(page()->menuButton()->get_name(), "case-viewer-actions-menu");
    EXPECT_EQ(page()->menuLabels(), std::vector<std::string>{"Report"});
    EXPECT_NE(page()->menuItem("case-report-menu-item"), nullptr);
    // A viewer has no upload cards and no sharing chips without spaces.
    EXPECT_EQ(find("case-upload-progress-card"), nullptr);
    EXPECT_EQ(find("shared-to-manage"), nullptr);
}

// ---------------------------------------------------------------------------
// Refresh

TEST_F(CaseDetailTest, RefreshOfflineKeepsTheCaseAndADeletedCaseBecomesNotFound) {
    h.posts->pages[1] = Harness::page(1, {detailCase("c1", "grace")}, false);
    h.posts->byId["c1"] = detailCase("c1", "grace");
    open("/case/c1");
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);

    h.posts->fetchFailures["c1"] = PostableFetchFailure::unavailable;
    auto offline = page()->refresh();
    settle();
    ASSERT_TRUE(offline.isReady());
    EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    EXPECT_EQ(snackbars->currentMessage(), kCaseRefreshFailedText);
    EXPECT_TRUE(loadedHas("c1"));

    h.posts->fetchFailures["c1"] = PostableFetchFailure::notFound;
    auto gone = page()->refresh();
    settle();
    ASSERT_TRUE(gone.isReady());
    EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::notFound);
    EXPECT_FALSE(loadedHas("c1")) << "the case leaves the feed state";
}

TEST_F(CaseDetailTest, ARefreshWhoseSharedSpacesFailKeepsTheCaseWithTheSnackbar) {
    h.posts->pages[1] = Harness::page(1, {detailCase("c1", "grace")}, false);
    h.posts->byId["c1"] = detailCase("c1", "grace");
    open("/case/c1");
    h.posts->sharedToFails = true;
    auto refreshing = page()->refresh();
    settle();
    ASSERT_TRUE(refreshing.isReady());
    EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    EXPECT_EQ(snackbars->currentMessage(), kCaseRefreshFailedText);
}

// ---------------------------------------------------------------------------
// Actions

TEST_F(CaseDetailTest, DeleteSaysDeletedOnlyOnceTheServerConfirmed) {
    h.posts->pages[1] = Harness::page(1, {detailCase("keep", "me"), detailCase("drop", "me")}, false);
    open("/case/keep");
    h.posts->writeFails["keep"] = std::make_exception_ptr(std::runtime_error("refused"));
    auto refused = page()->confirmAndDelete();
    settle();
    ASSERT_TRUE(confirmDialog());
    settle();
    ASSERT_TRUE(refused.isReady());
    EXPECT_EQ(snackbars->currentMessage(), kCaseDeleteFailedText);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->shown(), CaseDetailPage::Shown::theCase) << "a refused delete puts the case back";
    EXPECT_TRUE(loadedHas("keep"));

    open("/case/drop");
    auto deleting = page()->confirmAndDelete();
    settle();
    ASSERT_TRUE(confirmDialog());
    settle();
    ASSERT_TRUE(deleting.isReady());
    EXPECT_EQ(snackbars->currentMessage(), kCaseDeletedText);
    EXPECT_FALSE(loadedHas("drop"));
    EXPECT_NE(find("home-page"), nullptr) << "the page is left";
    EXPECT_EQ(h.calls.of("deleteCase").size(), 2u);
}

TEST_F(CaseDetailTest, TheSharedLinkIsTheShortLinkWhenThereIsOneElseTheCaseId) {
    h.posts->pages[1] = Harness::page(1, {detailCase("s1", "grace", {}, std::string("tl30")), detailCase("u1", "grace", {}, std::string(""))},
                                      false);
    open("/case/s1");
    page()->share();
    settle();
    open("/case/u1");
    page()->share();
    settle();
    ASSERT_EQ(sharer->links.size(), 2u);
    EXPECT_EQ(sharer->links[0], Endpoints::publicCaseShortLink("tl30"));
    EXPECT_EQ(sharer->links[1], Endpoints::publicCaseUuidLink("u1"));
}

TEST_F(CaseDetailTest, TheOwnersShareButtonOffersLinkOrInstagramAndDismissingDoesNothing) {
    h.posts->pages[1] = Harness::page(1, {detailCase("mine", "me")}, false);
    open("/case/mine");
    page()->share();
    settle();
    ASSERT_NE(find("case-share-link-option"), nullptr);
    EXPECT_NE(find("case-share-instagram-option"), nullptr);
    EXPECT_TRUE(sharer->links.empty());
    find<Gtk::Button>("case-share-link-option")->clicked();
    settle();
    EXPECT_EQ(sharer->links, std::vector<std::string>{Endpoints::publicCaseUuidLink("mine")});
}

// ---------------------------------------------------------------------------
// Sharing

TEST_F(CaseDetailTest, ChipsPutHomeFirstThenNamesWithoutRegardToCase) {
    const auto sorted = sortedSharedSpaces({space("b", "Beta"), space("a", "alpha"), space("h", "Zed home", true), space("e", "")});
    std::vector<std::string> texts;
    for (const auto& s : sorted) texts.push_back(sharedSpaceChipText(s));
    EXPECT_EQ(texts, (std::vector<std::string>{"Zed home", "Space", "alpha", "Beta"}));
}

TEST_F(CaseDetailTest, TheOwnerSeesShareOnAnEmptyListAndManageOnAHomeOnlyList) {
    h.posts->pages[1] = Harness::page(1, {detailCase("none", "me"), detailCase("home", "me")}, false);
    h.posts->sharedTo["home"] = {space("h1", "Endo forum", true)};
    open("/case/none");
    auto* chips = find<SharedToChips>("shared-to-chips");
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->chipTexts(), std::vector<std::string>{"Share"});
    open("/case/home");
    chips = find<SharedToChips>("shared-to-chips");
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->chipTexts(), (std::vector<std::string>{"Endo forum", "Manage"}));
}

TEST_F(CaseDetailTest, ManageSharingSendsOneShareWithEveryAddedSpaceThenOneRemovalAndKeepsHome) {
    h.posts->pages[1] = Harness::page(1, {detailCase("c1", "me")}, false);
    h.posts->sharedTo["c1"] = {space("home", "Home", true), space("old", "Old")};
    open("/case/c1");
    page()->manageSharing();
    settle();
    auto* sheet = find<ManageSharingSheet>("manage-sharing-sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(probe->request.has_value());
    EXPECT_EQ(probe->request->initial, (std::set<std::string>{"home", "old"}));
    EXPECT_EQ(probe->request->emptyText, "No spaces available.");

    // Nothing changed: the sheet closes without a request or a snackbar.
    auto unchanged = sheet->save();
    settle();
    EXPECT_TRUE(unchanged.isReady());
    EXPECT_EQ(find<ManageSharingSheet>("manage-sharing-sheet"), nullptr);
    EXPECT_TRUE(h.calls.of("shareToSpaces").empty());
    EXPECT_EQ(snackbars->currentMessage(), "");

    page()->manageSharing();
    settle();
    sheet = find<ManageSharingSheet>("manage-sharing-sheet");
    ASSERT_NE(sheet, nullptr);
    // Two added, "old" and the home space deselected: home stays.
    probe->request->onChanged({"a", "b"});
    h.posts->sharedTo["c1"] = {space("home", "Home", true), space("a", "A"), space("b", "B")};
    auto saving = sheet->save();
    settle();
    ASSERT_TRUE(saving.isReady());
    ASSERT_EQ(h.calls.of("shareToSpaces").size(), 1u);
    EXPECT_EQ(h.calls.of("shareToSpaces")[0].ids, (std::vector<std::string>{"c1", "a,b"}));
    ASSERT_EQ(h.calls.of("unshareFromSpace").size(), 1u);
    EXPECT_EQ(h.calls.of("unshareFromSpace")[0].ids, (std::vector<std::string>{"c1", "old"}));
    EXPECT_EQ(snackbars->currentMessage(), kSharingUpdatedText);
    auto* chips = find<SharedToChips>("shared-to-chips");
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->chipTexts(), (std::vector<std::string>{"Home", "A", "B", "Manage"}));
}

TEST_F(CaseDetailTest, AFailedSaveKeepsTheSheetOpenWithTheSelection) {
    h.posts->pages[1] = Harness::page(1, {detailCase("c1", "me")}, false);
    h.posts->sharedTo["c1"] = {space("home", "Home", true)};
    open("/case/c1");
    page()->manageSharing();
    settle();
    auto* sheet = find<ManageSharingSheet>("manage-sharing-sheet");
    ASSERT_NE(sheet, nullptr);
    probe->request->onChanged({"home", "x"});
    h.posts->shareWritesFail = true;
    auto saving = sheet->save();
    settle();
    ASSERT_TRUE(saving.isReady());
    EXPECT_EQ(snackbars->currentMessage(), kSharingFailedText);
    sheet = find<ManageSharingSheet>("manage-sharing-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->saving());
    // Saving again sends the whole difference again.
    h.posts->shareWritesFail = false;
    auto again = sheet->save();
    settle();
    ASSERT_TRUE(again.isReady());
    EXPECT_EQ(h.calls.of("shareToSpaces").size(), 2u);
}

// ---------------------------------------------------------------------------
// The timeline

TEST(CaseTimelinePlanTest, KnownStagesInOrderThenUnknownKeysAndUntaggedAndTheOwnersPending) {
    std::vector<CdtProcedureStage> stages = {{"final", "Final", 2}, {"planned", "Planned", 1}};
    const std::vector<PhotoModel> photos = {taggedPhoto("a", "D1", "final", 40), taggedPhoto("b", "D1", "", 40),
                                            taggedPhoto("c", "D1", "post_op", 40), taggedPhoto("d", "D1", "final", 40)};
    const CdtStagePlan owner = planCdtStageRows(photos, stages, true);
    std::vector<std::string> rows;
    for (const auto& r : owner.rows) rows.push_back(r.label + (r.pending ? " (pending)" : ""));
    EXPECT_EQ(rows, (std::vector<std::string>{"Planned (pending)", "Final", "Untagged", "Post Op"}));
    EXPECT_EQ(owner.documented, 1);
    EXPECT_EQ(owner.stages, 2);
    EXPECT_EQ(owner.rows[1].photos.size(), 2u);
    const CdtStagePlan viewer = planCdtStageRows(photos, stages, false);
    EXPECT_EQ(viewer.rows.size(), 3u);
    EXPECT_EQ(humaniseStageKey("_untagged"), "Untagged");
    EXPECT_EQ(humaniseStageKey("post__op"), "Post Op");
    EXPECT_EQ(humaniseStageKey(""), "");
    EXPECT_EQ(cdtPhotoCountText(1), "1 photo");
    EXPECT_EQ(cdtPhotoCountText(3), "3 photos");
}

TEST_F(CaseDetailTest, NarrowSectionsFoldUnlessRecentAndASingleCodeSectionCanStillBeOpened) {
    auto old = detailCase("c1", "me", {taggedPhoto("p1", "D3330", "pre_op", 31), taggedPhoto("p2", "D3330", "", 31),
                                       taggedPhoto("p3", "D3330", "", 40)});
    CaseCdtSummary summary(*h.container, *old, "me");
    summary.setWidthForLayout(599);
    EXPECT_TRUE(summary.narrow());
    EXPECT_FALSE(summary.expanded("D3330")) << "31 days old starts folded";
    auto headers = quorvane::viewtest::findAll(&summary, "cdt-section-header", false);
    ASSERT_EQ(headers.size(), 1u) << "a single-code section gets a header that opens it";
    bool count = false;
    for (const auto& l : labels(headers[0])) count = count || l == "3 photos";
    EXPECT_TRUE(count);
    summary.toggle("D3330");
    EXPECT_TRUE(summary.expanded("D3330"));
    summary.setWidthForLayout(600);
    EXPECT_FALSE(summary.narrow());
    EXPECT_TRUE(summary.expanded("D3330"));

    auto recent = detailCase("c2", "me", {taggedPhoto("p1", "D3330", "pre_op", 3)});
    CaseCdtSummary fresh(*h.container, *recent, "me");
    fresh.setWidthForLayout(400);
    EXPECT_TRUE(fresh.expanded("D3330"));

    auto untagged = detailCase("c3", "me", {PhotoModel{}});
    CaseCdtSummary none(*h.container, *untagged, "me");
    EXPECT_FALSE(none.get_visible()) << "no photo with a code shows no card";
}

// ---------------------------------------------------------------------------
// Comments: the scroll to them and older pages

std::vector<Comment> commentsOn(const std::string& postId, int n) {
    std::vector<Comment> out;
    for (int i = 0; i < n; ++i) {
        Comment c;
        c.id = postId + "-comment-" + std::to_string(i);
        c.creatorId = "grace";
        c.postableId = postId;
        c.commentType = CommentType::general;
        c.commentText = "Comment number " + std::to_string(i) + " on the margins and the contacts.";
        c.createdAt = platform::DateTime::utc(2026, 11, 2, 10).add(std::chrono::minutes(i));
        out.push_back(std::move(c));
    }
    return out;
}

class CaseCommentsTest : public CaseDetailTest {
protected:
    // Moves virtual time on by `total` in steps, letting GTK draw between.
    void advance(platform::Duration total, platform::Duration step = std::chrono::milliseconds(100)) {
        for (platform::Duration done{0}; done < total; done += step) {
            h.loop.advance(step);
            quorvane::viewtest::settle(h.loop, 1);
        }
    }
    double offset() { return page()->scroller()->get_vadjustment()->get_value(); }
    // The composer lies wholly inside the scroller's viewport.
    bool composerInView() {
        auto* composer = page()->composer();
        int x = 0;
        int y = 0;
        if (!composer || !composer->translate_coordinates(*page()->scroller(), 0, 0, x, y)) return false;
        return y >= 0 && y + composer->get_allocated_height() <= page()->scroller()->get_allocated_height();
    }
    // A case whose long description keeps its comments below the first screen.
    void holdCase(const std::string& id, const std::string& owner = "grace") {
        std::string notes;
        for (int i = 1; i <= 60; ++i) notes += "Visit " + std::to_string(i) + ": margins checked, contacts floss.\n\n";
        auto theCase = [&] {
            auto c = detailCase(id, owner);
            CaseFields f = c->fields();
            f.description = notes;
            return std::make_shared<CaseModel>(std::move(f));
        };
        h.posts->pages[1] = Harness::page(1, {theCase()}, false);
        h.posts->byId[id] = theCase();
    }
};

TEST_F(CaseCommentsTest, TheScrollToTheCommentsRetriesEachSecondUntilTheyLoadThenShowsTheComposer) {
    holdCase("c1");
    h.comments->lists["c1"] = commentsOn("c1", 40);
    h.comments->listLatency = std::chrono::milliseconds(3500);
    open("/case/c1?scroll-to-comments=true", 900);
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    // Still loading at the tries of the first four seconds: nothing moves.
    advance(std::chrono::milliseconds(4300));
    EXPECT_EQ(offset(), 0);
    EXPECT_FALSE(composerInView());
    // The try after they arrived, then half a second: the composer is shown
    // and takes the keyboard.
    advance(std::chrono::milliseconds(1500));
    EXPECT_GT(offset(), 0);
    EXPECT_TRUE(composerInView());
    EXPECT_TRUE(page()->composer()->field().is_focus());
}

TEST_F(CaseCommentsTest, TheScrollToTheCommentsGivesUpAfterEightTries) {
    holdCase("c1");
    h.comments->lists["c1"] = commentsOn("c1", 40);
    h.comments->listLatency = std::chrono::seconds(12);
    open("/case/c1?scroll-to-comments=true", 900);
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    advance(std::chrono::seconds(14));
    ASSERT_TRUE(platform::read(*h.container, commentsControllerProvider("c1")).hasValue()) << "the comments came";
    advance(std::chrono::seconds(2));
    EXPECT_EQ(offset(), 0) << "comments that come after the last try are not scrolled to";
    EXPECT_FALSE(composerInView());

    // Without the query the page stays at the top however soon they come.
    h.comments->listLatency = platform::Duration{0};
    holdCase("c2");
    h.comments->lists["c2"] = commentsOn("c2", 40);
    open("/case/c2", 900);
    advance(std::chrono::seconds(3));
    EXPECT_EQ(offset(), 0);
}

TEST_F(CaseCommentsTest, OlderCommentsLoadOnceTheEndIsWithin600Pixels) {
    holdCase("c1");
    h.comments->lists["c1"] = commentsOn("c1", 260);
    open("/case/c1", 900);
    ASSERT_EQ(page()->shown(), CaseDetailPage::Shown::theCase);
    advance(std::chrono::milliseconds(500));
    const auto state = [&] { return platform::read(*h.container, commentsControllerProvider("c1")); };
    ASSERT_TRUE(state().hasValue());
    EXPECT_EQ(state().valueOrNull()->comments.size(), 200u);
    EXPECT_TRUE(state().valueOrNull()->hasOlder);
    auto olderReads = [&] {
        std::size_t n = 0;
        for (const auto& c : h.calls.of("commentsOf"))
            if (c.ids.size() == 2 && !c.ids[1].empty()) ++n;
        return n;
    };
    auto adj = page()->scroller()->get_vadjustment();
    ASSERT_GT(adj->get_upper() - adj->get_page_size(), 2 * CaseDetailPage::kOlderCommentsDistance)
        << "the page is long enough to be far from its end";
    // 601 px from the end: not yet.
    adj->set_value(adj->get_upper() - adj->get_page_size() - CaseDetailPage::kOlderCommentsDistance - 1);
    advance(std::chrono::milliseconds(300));
    EXPECT_EQ(olderReads(), 0u);
    // 600 px: the older page is read, from the oldest comment on.
    adj->set_value(adj->get_upper() - adj->get_page_size() - CaseDetailPage::kOlderCommentsDistance);
    advance(std::chrono::milliseconds(300));
    ASSERT_GE(olderReads(), 1u);
    std::vector<std::string> first;
    for (const auto& c : h.calls.of("commentsOf"))
        if (c.ids.size() == 2 && !c.ids[1].empty()) first.push_back(c.ids[1]);
    EXPECT_EQ(first.front(), "0");
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] {
        return state().valueOrNull() && state().valueOrNull()->comments.size() == 260u;
    }));
    EXPECT_FALSE(state().valueOrNull()->isLoadingOlder);
    // Every comment read at most once more: scrolling on near the end asks
    // nothing once they are all here.
    const std::size_t reads = olderReads();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    advance(std::chrono::milliseconds(300));
    EXPECT_EQ(olderReads(), reads);
}

// ---------------------------------------------------------------------------
// Edit while photos upload

TEST_F(CaseDetailTest, EditWaitsWhileTheCasesPhotosUploadAndComesBackWhenTheyAreDone) {
    h.posts->pages[1] = Harness::page(1, {detailCase("mine", "me", {taggedPhoto("p1", "D2740", "pre_op", 2)})}, false);
    open("/case/mine");
    ASSERT_TRUE(page()->owner());
    auto editItem = [&] { return page()->menuItem("case-edit-menu-item"); };
    auto editLabel = [&] {
        for (const auto& l : labels(editItem()))
            if (l.rfind("Edit", 0) == 0) return l;
        return std::string();
    };
    ASSERT_NE(editItem(), nullptr);
    EXPECT_EQ(editLabel(), "Edit");
    EXPECT_TRUE(editItem()->get_sensitive());

    CasePhotoUpload uploading;
    uploading.localId = "local-1";
    uploading.photo.id = "local-1";
    uploading.status = CasePhotoUploadStatus::uploading;
    uploading.progress = 0.4;
    CaseUploadBatch batch;
    batch.caseId = "mine";
    batch.items = {uploading};
    h.queue->setState(CaseUploadBatches{}.with(batch));
    settle();
    ASSERT_NE(editItem(), nullptr);
    EXPECT_EQ(editLabel(), "Edit (photos not uploaded yet)");
    EXPECT_FALSE(editItem()->get_sensitive());
    // Another case's upload changes nothing here.
    batch.caseId = "other";
    h.queue->setState(CaseUploadBatches{}.with(batch));
    settle();
    EXPECT_EQ(editLabel(), "Edit");
    EXPECT_TRUE(editItem()->get_sensitive());

    // A failure still held counts as in flight; once dismissed, Edit is back.
    batch.caseId = "mine";
    batch.items.front().status = CasePhotoUploadStatus::failed;
    h.queue->setState(CaseUploadBatches{}.with(batch));
    settle();
    EXPECT_FALSE(editItem()->get_sensitive());
    h.queue->setState(CaseUploadBatches{});
    settle();
    EXPECT_EQ(editLabel(), "Edit");
    EXPECT_TRUE(editItem()->get_sensitive());
}

// ---------------------------------------------------------------------------
// The timeline through a real resize

TEST_F(CaseDetailTest, TheTimelineFoldsWhenTheWindowNarrowsBelow600AndOpensAgainWhenItWidens) {
    h.posts->pages[1] = Harness::page(
        1,
        {detailCase("c1", "me",
                    {taggedPhoto("p1", "D3330", "pre_op", 40), taggedPhoto("p2", "D3330", "working_length", 40),
                     taggedPhoto("p3", "D2740", "preparation", 45), taggedPhoto("p4", "D2740", "shade_check", 3)})},
        false);
    open("/case/c1", 1000);
    auto* summary = find<CaseCdtSummary>("case-cdt-summary");
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return !summary->narrow(); }));
    EXPECT_TRUE(summary->expanded("D3330"));
    EXPECT_TRUE(summary->expanded("D2740"));
    quorvane::viewtest::screenshotIfAsked(*window, "case_timeline_wide");

    window->resize(560, 900);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] {
        summary = find<CaseCdtSummary>("case-cdt-summary");
        return summary && summary->narrow() && window->get_allocated_width() < 600;
    }));
    settle();
    summary = find<CaseCdtSummary>("case-cdt-summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(summary->expanded("D3330")) << "its photos are older than 30 days";
    EXPECT_TRUE(summary->expanded("D2740")) << "a photo of three days ago keeps it open";
    EXPECT_EQ(quorvane::viewtest::findAll(summary, "cdt-section-header").size(), 2u);
    quorvane::viewtest::screenshotIfAsked(*window, "case_timeline_narrow");

    window->resize(1000, 900);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] {
        summary = find<CaseCdtSummary>("case-cdt-summary");
        return summary && !summary->narrow();
    }));
    settle();
    summary = find<CaseCdtSummary>("case-cdt-summary");
    EXPECT_TRUE(summary->expanded("D3330"));
    EXPECT_TRUE(summary->expanded("D2740"));
}

}  // namespace
}  // namespace casepage
}  // namespace postable_fakes
