// The case page, its timeline and its sharing sheet in a real window under
// the test display, on a router, over the post fakes on the virtual clock:
// unknown, forbidden and unreachable cases, owner and viewer sections and
// menus, refresh outcomes, a delete the server refuses or confirms, the
// shared link, managing sharing through a stand-in picker, and the
// timeline's stage rows on narrow and wide windows.
#include "tests/app/views/cases/detail/case_page_fixture.h"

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

}  // namespace
}  // namespace casepage
}  // namespace postable_fakes
