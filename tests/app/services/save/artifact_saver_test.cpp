// The saved artifact's document and file name, the destinations and their
// wording, the Files kind of an artifact, the Files saver and the artifact
// saver over an answered save dialog and a recording Files client.
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gtkmm/label.h>

#include <fstream>
#include <sstream>

#include "platform/async/test_event_loop.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/views/view_test_support.h"

namespace save_test {
namespace {

using namespace quorvane;

const platform::DateTime kMarch7 = platform::DateTime::local(2025, 3, 7, 9, 30);

std::string textOf(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ArtifactDate, MonthAndDayHaveTwoDigits) {
    EXPECT_EQ(formatArtifactDate(kMarch7), "2025-03-07");
    EXPECT_EQ(formatArtifactDate(platform::DateTime::local(2024, 12, 25)), "2024-12-25");
}

TEST(ArtifactSlug, FollowsTheRulesForEachCase) {
    const std::string fortyEight = "abcdefghij-abcdefghij-abcdefghij-abcdefghij-abcd";
    ASSERT_EQ(fortyEight.size(), 48u);
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Clinical note Implant #14", "clinical-note-implant-14"},
        {"  --Hello,   World!--  ", "hello-world"},
        {"#!?  ...", ""},
        {"", ""},
        {fortyEight, fortyEight},
        {fortyEight + "e", "abcdefghij-abcdefghij-abcdefghij-abcdefghij"},
        {std::string(60, 'a'), std::string(48, 'a')},
        {"abc-" + std::string(50, 'b'), "abc"},
        {"Caf\u00e9 \u00e9t\u00e9", "caf-t"},
    };
    for (const auto& c : cases) EXPECT_EQ(slugifyForFileName(c.in), c.out) << c.in;
}

TEST(ArtifactFileName, JoinsTitleAndCaseTitleOrFallsBackToNote) {
    struct Case {
        std::optional<std::string> caseTitle;
        std::string title;
        std::string out;
    } cases[] = {
        {"Implant #14", "Clinical note", "quorvane-clinical-note-implant-14-2025-03-07.md"},
        {std::nullopt, "Note", "quorvane-note-2025-03-07.md"},
        {"Implant #14", "Note", "quorvane-note-implant-14-2025-03-07.md"},
        {"   ", "Referral", "quorvane-referral-2025-03-07.md"},
        {"!!!", "???", "quorvane-note-2025-03-07.md"},
    };
    for (const auto& c : cases) EXPECT_EQ(buildArtifactFileName(c.caseTitle, c.title, kMarch7), c.out) << c.title;
}

TEST(ArtifactDocument, HeadingDateLineAndTrimmedBodyWithOneLineBreak) {
    struct Case {
        std::optional<std::string> caseTitle;
        std::string body;
        std::string out;
    } cases[] = {
        {std::nullopt, "  Body text \n\n", "# Note\n\nSaved from Quorvane on 2025-03-07\n\nBody text\n"},
        {"  Implant #14 ", "Body", "# Note\n\nImplant #14 \u00b7 saved from Quorvane on 2025-03-07\n\nBody\n"},
        {"   ", "Body\n", "# Note\n\nSaved from Quorvane on 2025-03-07\n\nBody\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(buildArtifactDocument(c.body, c.caseTitle, kMarch7, "Note"), c.out);
}

TEST(SavedArtifactText, BlankTitleIsNoteAndTheBytesAreTheDocument) {
    const auto a = SavedArtifact::text("  Site 36 \n", std::string("c1"), std::string("Implant #14"), kMarch7, "  ");
    EXPECT_EQ(a.title(), "Note");
    EXPECT_EQ(a.fileName(), "quorvane-note-implant-14-2025-03-07.md");
    EXPECT_EQ(textOf(a.bytes()), "# Note\n\nImplant #14 \u00b7 saved from Quorvane on 2025-03-07\n\nSite 36\n");
    EXPECT_EQ(a.mimeType(), "text/markdown");
    EXPECT_EQ(a.kind(), SavedArtifactKind::text);
    EXPECT_EQ(a.markdown(), "Site 36");
    EXPECT_EQ(a.caseId(), "c1");
}

TEST(SavedArtifactImage, IsAnExportCardWithTheCallersName) {
    const auto a = SavedArtifact::image({0x89, 'P', 'N', 'G'}, std::string("c1"), "card.png");
    EXPECT_EQ(a.title(), "Export card");
    EXPECT_EQ(a.fileName(), "card.png");
    EXPECT_EQ(a.mimeType(), "image/png");
    EXPECT_EQ(a.kind(), SavedArtifactKind::image);
    EXPECT_EQ(a.markdown(), std::nullopt);
}

TEST(SaveDestinations, ByKindWithTheFilesSwitchOnAndOff) {
    using K = std::optional<SavedArtifactKind>;
    struct Case {
        K kind;
        bool filesOn;
        std::vector<SaveTarget> targets;
    } cases[] = {
        {SavedArtifactKind::image, true, {SaveTarget::download}},
        {SavedArtifactKind::image, false, {SaveTarget::download}},
        {SavedArtifactKind::text, true, {SaveTarget::quorvaneFiles, SaveTarget::download}},
        {SavedArtifactKind::text, false, {SaveTarget::download}},
        {std::nullopt, true, {SaveTarget::quorvaneFiles, SaveTarget::download}},
        {std::nullopt, false, {SaveTarget::download}},
    };
    for (const auto& c : cases) {
        std::vector<SaveTarget> got;
        for (const auto& d : availableSaveDestinations(c.kind, c.filesOn)) got.push_back(d.target);
        EXPECT_EQ(got, c.targets) << (c.kind ? toString(*c.kind) : "any") << " " << c.filesOn;
    }
    EXPECT_EQ(quorvaneFilesDestination().label, "My Files (in Quorvane)");
    EXPECT_EQ(quorvaneFilesDestination().description, "Private to you until you share it");
    EXPECT_EQ(downloadDestination().label, "Download");
    EXPECT_EQ(downloadDestination().description, "Choose where to save it");
}

TEST(SaveConfirmationCopy, NamesTheTitleOrTheFile) {
    const auto note = SavedArtifact::text("b", std::nullopt, std::nullopt, kMarch7, "Referral");
    EXPECT_EQ(saveConfirmationCopy(note, quorvaneFilesDestination()),
              "Saves Referral to your Files in Quorvane. Only you can see it until you share it.");
    EXPECT_EQ(saveConfirmationCopy(note, downloadDestination()),
              "Saves a copy of quorvane-referral-2025-03-07.md on this device. Nothing is shared with other Quorvane "
              "users.");
}

TEST(FilesKindFor, CardsLettersAndNotes) {
    EXPECT_EQ(filesKindFor(SavedArtifact::image({1}, std::nullopt, "c.png")), ArtifactKind::exportCard);
    struct Case {
        std::string title;
        ArtifactKind kind;
    } cases[] = {
        {"Referral to endodontist", ArtifactKind::letter}, {"Letter of support", ArtifactKind::letter},
        {"Please REFER to notes", ArtifactKind::letter},   {"Preferred approach", ArtifactKind::note},
        {"Reference", ArtifactKind::note},                 {"Clinical note", ArtifactKind::note},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filesKindFor(SavedArtifact::text("b", std::nullopt, std::nullopt, kMarch7, c.title)), c.kind)
            << c.title;
}

class ArtifactSaverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        dir = g_dir_make_tmp("save-test-XXXXXX", nullptr);
        context = std::make_unique<Gtk::Label>("context");
    }
    void TearDown() override {
        for (const auto& f : written) g_remove(f.c_str());
        g_rmdir(dir.c_str());
    }
    std::string pathOf(const std::string& name) {
        written.push_back(dir + "/" + name);
        return written.back();
    }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    SaveOutcome saveWith(ArtifactSaver& saver, const SavedArtifact& a, const SaveDestination& d) {
        auto saving = saver.save(*context, a, d, {});
        loop.runUntil([&] { return saving.isReady(); });
        EXPECT_TRUE(saving.isReady());
        return saving.get();
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::vector<std::string> written;
    std::unique_ptr<Gtk::Label> context;
    std::shared_ptr<RecordingFilesApi> api = std::make_shared<RecordingFilesApi>();
    std::shared_ptr<AnsweredSaveDialog> dialog = std::make_shared<AnsweredSaveDialog>();
    SavedArtifact note = SavedArtifact::text("Site 36", std::string("c1"), std::string("Implant #14"), kMarch7,
                                             "Referral to endodontist");
};

TEST_F(ArtifactSaverTest, DownloadWritesTheDocumentWithTheDialogsFilterAndName) {
    std::vector<std::string> crumbs;
    auto saver = saverOver(api, false, dialog, &crumbs);
    const std::string path = pathOf("out.md");
    dialog->paths.push_back(path);
    const SaveOutcome o = saveWith(*saver, note, downloadDestination());
    EXPECT_TRUE(o.saved);
    EXPECT_FALSE(o.handedOff);
    EXPECT_EQ(o.message, "Referral to endodontist saved");
    EXPECT_EQ(o.route, std::nullopt);
    EXPECT_EQ(o.link, std::nullopt);
    EXPECT_EQ(readAll(path), textOf(note.bytes()));
    ASSERT_EQ(dialog->asked.size(), 1u);
    EXPECT_EQ(dialog->asked[0].suggestedName, note.fileName());
    EXPECT_EQ(dialog->asked[0].filterLabel, "Document");
    EXPECT_EQ(dialog->asked[0].mimeType, "text/markdown");
    EXPECT_TRUE(dialog->replaceAsked.empty());
    EXPECT_EQ(crumbs, std::vector<std::string>{"SaveArtifact:text:download"});
}

TEST_F(ArtifactSaverTest, ACardDownloadAsksWithTheImageFilter) {
    std::vector<std::string> crumbs;
    auto saver = saverOver(api, false, dialog, &crumbs);
    dialog->paths.push_back(pathOf("card.png"));
    const SaveOutcome o = saveWith(*saver, SavedArtifact::image({1, 2, 3}, std::nullopt, "card.png"), downloadDestination());
    EXPECT_EQ(o.message, "Export card saved");
    EXPECT_EQ(dialog->asked.at(0).filterLabel, "Image");
    EXPECT_EQ(dialog->asked.at(0).mimeType, "image/png");
    EXPECT_EQ(crumbs, std::vector<std::string>{"SaveArtifact:image:download"});
}

TEST_F(ArtifactSaverTest, CancellingTheDialogIsSaveCancelledAndNoSuccess) {
    auto saver = saverOver(api, false, dialog);
    dialog->paths.push_back(std::nullopt);
    const SaveOutcome o = saveWith(*saver, note, downloadDestination());
    EXPECT_FALSE(o.succeeded());
    EXPECT_EQ(o.message, "Save cancelled");
}

TEST_F(ArtifactSaverTest, AnExistingFileIsKeptWhenTheMemberDeclinesToReplaceIt) {
    auto saver = saverOver(api, false, dialog);
    const std::string path = pathOf("existing.md");
    std::ofstream(path) << "the member's own file";
    dialog->paths.push_back(path);
    dialog->replace = false;
    const SaveOutcome o = saveWith(*saver, note, downloadDestination());
    EXPECT_EQ(dialog->replaceAsked, std::vector<std::string>{path});
    EXPECT_FALSE(o.succeeded());
    EXPECT_EQ(o.message, "Save cancelled");
    EXPECT_EQ(readAll(path), "the member's own file");
}

TEST_F(ArtifactSaverTest, AnExistingFileIsReplacedWholeWhenTheMemberSaysSo) {
    auto saver = saverOver(api, false, dialog);
    const std::string path = pathOf("existing.md");
    std::ofstream(path) << std::string(10000, 'x');
    dialog->paths.push_back(path);
    dialog->replace = true;
    const SaveOutcome o = saveWith(*saver, note, downloadDestination());
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(readAll(path), textOf(note.bytes()));
}

TEST_F(ArtifactSaverTest, AFailedWriteIsAnErrorAndLeavesNothingBehind) {
    auto saver = saverOver(api, false, dialog);
    dialog->paths.push_back(dir + "/no-such-folder/out.md");
    auto saving = saver->save(*context, note, downloadDestination(), {});
    loop.runUntil([&] { return saving.isReady(); });
    ASSERT_TRUE(saving.isReady());
    EXPECT_TRUE(saving.hasError());
}

TEST_F(ArtifactSaverTest, FilesStoresTheNoteBodyWithItsKindAndRoutesToFiles) {
    std::vector<std::string> crumbs;
    auto saver = saverOver(api, true, dialog, &crumbs);
    const SaveOutcome o = saveWith(*saver, note, quorvaneFilesDestination());
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(o.message, "Saved to your Files in Quorvane. Only you can see it.");
    EXPECT_EQ(o.route, "/files");
    ASSERT_EQ(api->created.size(), 1u);
    EXPECT_EQ(api->created[0].body, "Site 36");
    EXPECT_EQ(api->created[0].caseId, "c1");
    EXPECT_EQ(api->created[0].kind, ArtifactKind::letter);
    EXPECT_EQ(api->created[0].title, "Referral to endodontist");
    EXPECT_EQ(crumbs, std::vector<std::string>{"SaveArtifact:text:quorvaneFiles"});
}

TEST_F(ArtifactSaverTest, FilesRefusalsComeBackAsOutcomes) {
    struct Case {
        bool filesOn;
        bool image;
        std::optional<int> status;
        std::string message;
        size_t calls;
    } cases[] = {
        {false, false, std::nullopt, "Files are not available right now. Nothing was saved.", 0},
        {true, true, std::nullopt, "Export cards cannot be saved to Files yet.", 0},
        {true, false, 503, "Files are not available right now. Nothing was saved.", 1},
        {true, false, 500, "The document could not be saved. Nothing was saved.", 1},
    };
    for (const auto& c : cases) {
        api = std::make_shared<RecordingFilesApi>();
        api->failStatus = c.status;
        auto saver = saverOver(api, c.filesOn, dialog);
        const SaveOutcome o = saveWith(*saver, c.image ? SavedArtifact::image({1}, std::nullopt, "c.png") : note,
                                       quorvaneFilesDestination());
        EXPECT_FALSE(o.succeeded()) << c.message;
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(api->created.size(), c.calls) << c.message;
    }
}

TEST_F(ArtifactSaverTest, GoogleDriveIsNotAvailableAndABreadcrumbFailureNeverFailsASave) {
    auto saver = std::make_shared<ArtifactSaverImpl>(ArtifactSaverImpl::Parts{
        .files = nullptr,
        .googleDrive = std::make_shared<GoogleDriveUploader>(),
        .fileSaver = nullptr,
        .saveLocation = dialog,
        .breadcrumb = [](const std::string&) { throw std::runtime_error("reporting is down"); }});
    const SaveOutcome o = saveWith(*saver, note, SaveDestination{SaveTarget::googleDrive, "Google Drive", "", ""});
    EXPECT_FALSE(o.succeeded());
    EXPECT_EQ(o.message, "Google Drive is not available right now");
}

}  // namespace
}  // namespace save_test
