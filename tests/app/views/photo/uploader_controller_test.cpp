#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/utils/temporary_files.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/models/photo/fifo_photo.h"
#include "tests/app/views/photo/uploader_test_doubles.h"

using quorvane::EnhancePreviewFailure;
using quorvane::EnhancePreviewResponse;
using quorvane::EnhancePreviewResult;
using quorvane::EnhanceStatus;
using quorvane::ImageBytes;
using quorvane::PhotoDraft;
using quorvane::PickedFile;
using quorvane::UploaderController;
using quorvane::UploaderState;

namespace {

ImageBytes stagingBytesOf(const std::string& text) { return ImageBytes(text.begin(), text.end()); }

PickedFile memoryPhoto(const std::string& name) {
    return PickedFile::inMemory("/picked/" + name, stagingBytesOf("bytes of " + name), std::string("image/jpeg"));
}

EnhancePreviewResponse improvedAnswer(std::optional<double> moire, std::int64_t phi = 0,
                                      std::optional<std::string> outcome = {}, std::optional<std::int64_t> rotation = {},
                                      bool improved = true) {
    EnhancePreviewResult r;
    r.improved = improved;
    r.imageBytes = stagingBytesOf("enhanced");
    r.moireRemovedPct = moire;
    r.phiRedactions = phi;
    r.outcome = std::move(outcome);
    r.rotationDeg = rotation;
    return EnhancePreviewResponse{r, std::nullopt};
}

EnhancePreviewResponse failedAnswer(EnhancePreviewFailure f) { return EnhancePreviewResponse{std::nullopt, f}; }

class UploaderControllerTest : public ::testing::Test {
protected:
    void SetUp() override { makeContainer(quorvane::ImagingCapabilityAnswer::on); }
    void TearDown() override {
        keep.close();
        container.reset();
        loop.runUntilIdle();
    }
    void makeContainer(quorvane::ImagingCapabilityAnswer capability) {
        keep.close();
        container.reset();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(capability));
        o.overrides.push_back(quorvane::uploaderServicesProvider.overrideWithValue(doubles.services()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                [](const UploaderState*, const UploaderState&) {});
        loop.runUntilIdle();
    }
    std::shared_ptr<UploaderController> controller() {
        return platform::notifier(*container, quorvane::uploaderControllerProvider);
    }
    const UploaderState& state() { return controller()->state(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& f : state().files) out.push_back(f->name());
        return out;
    }
    void stage(std::vector<std::string> names, bool previews = true) {
        std::vector<PickedFile> files;
        for (const auto& n : names) files.push_back(memoryPhoto(n));
        auto f = controller()->uploadMedia(previews, std::move(files));
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
    }
    // Answers every preview asked so far, in order.
    void answerPreviews(const EnhancePreviewResponse& answer) {
        for (std::size_t i = answered; i < doubles.previews.size(); ++i) doubles.previews[i]->promise.setValue(answer);
        answered = doubles.previews.size();
        loop.runUntilIdle();
    }
    void answerPreview(std::size_t i, const EnhancePreviewResponse& answer) {
        doubles.previews[i]->promise.setValue(answer);
        loop.runUntilIdle();
    }
    void answerRotation(std::size_t i, const std::string& text) {
        doubles.rotations[i]->promise.setValue(std::optional<ImageBytes>(stagingBytesOf(text)));
        loop.runUntilIdle();
    }
    EnhanceStatus statusOf(const std::string& name) { return state().draftFor("/picked/" + name).enhanceStatus; }

    platform::TestEventLoop loop;
    quorvane::testing::StagingDoubles doubles{loop};
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::size_t answered = 0;
};

// --- staging -----------------------------------------------------------------

TEST_F(UploaderControllerTest, StagingSkipsPathsAlreadyStagedAndDuplicatesWithinTheBatch) {
    stage({"a.jpg", "b.jpg", "a.jpg"}, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(state().membershipVersion, 1);
    stage({"b.jpg"}, false);
    EXPECT_EQ(state().membershipVersion, 1) << "nothing added, nothing raised";
    stage({"c.jpg", "a.jpg"}, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(state().membershipVersion, 2);
    EXPECT_TRUE(state().photoDrafts.empty()) << "staging without previews leaves no draft";
    EXPECT_TRUE(doubles.previews.empty());
}

TEST_F(UploaderControllerTest, StagingWhilePreviewsAreOffMarksEveryNewPhotoDisabled) {
    makeContainer(quorvane::ImagingCapabilityAnswer::off);
    stage({"a.jpg", "b.jpg"});
    EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::disabled);
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::disabled);
    EXPECT_TRUE(doubles.previews.empty());
}

// --- previews ----------------------------------------------------------------

TEST(UploaderStatLine, SummarisesWhatTheServerDid) {
    struct Case {
        const char* name;
        EnhancePreviewResponse answer;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {"not improved", improvedAnswer(40.0, 2, "QUAD", 90, false), std::nullopt},
        {"moire below one percent", improvedAnswer(0.6), std::nullopt},
        {"a whole turn", improvedAnswer(std::nullopt, 0, std::nullopt, 360), std::nullopt},
        {"a turn back straightens", improvedAnswer(std::nullopt, 0, std::nullopt, -90), "\u2728 straightened"},
        {"half rounds away from zero", improvedAnswer(12.5), "\u2728 13% cleaner"},
        {"one item", improvedAnswer(std::nullopt, 1), "\u2728 1 PHI item removed"},
        {"everything", improvedAnswer(7.4, 3, "SAM_CROP", 12),
         "\u2728 7% cleaner \u00B7 3 PHI items removed \u00B7 cropped to the screen \u00B7 straightened"},
        {"another outcome", improvedAnswer(std::nullopt, 0, "NONE"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::statLine(*c.answer.result), c.line) << c.name;
}

TEST_F(UploaderControllerTest, EachAnswerSetsTheStatusAndThePreviewCache) {
    struct Case {
        const char* name;
        EnhancePreviewResponse answer;
        EnhanceStatus status;
        bool cached;
    };
    const std::vector<Case> cases = {
        {"improved false", improvedAnswer(30.0, 0, {}, {}, false), EnhanceStatus::unchanged, false},
        {"moire 0.6 only", improvedAnswer(0.6), EnhanceStatus::unchanged, false},
        {"rotation 360 only", improvedAnswer(std::nullopt, 0, {}, 360), EnhanceStatus::unchanged, false},
        {"rotation -90", improvedAnswer(std::nullopt, 0, {}, -90), EnhanceStatus::enhanced, true},
        {"network failure", failedAnswer(EnhancePreviewFailure::transient), EnhanceStatus::failed, false},
        {"pipeline unavailable", failedAnswer(EnhancePreviewFailure::unavailable), EnhanceStatus::disabled, false},
    };
    for (const auto& c : cases) {
        doubles.previews.clear();
        answered = 0;
        makeContainer(quorvane::ImagingCapabilityAnswer::on);
        stage({"a.jpg"});
        ASSERT_EQ(doubles.previews.size(), 1u) << c.name;
        EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::enhancing) << c.name;
        EXPECT_EQ(doubles.previews[0]->bytes, stagingBytesOf("bytes of a.jpg"));
        answerPreviews(c.answer);
        EXPECT_EQ(statusOf("a.jpg"), c.status) << c.name;
        EXPECT_EQ(controller()->previewFor("/picked/a.jpg").has_value(), c.cached) << c.name;
    }
}

TEST_F(UploaderControllerTest, PreviewsRunTwoAtATimeInListOrder) {
    stage({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_EQ(doubles.previews.size(), 2u);
    EXPECT_EQ(doubles.previews[0]->bytes, stagingBytesOf("bytes of a.jpg"));
    EXPECT_EQ(doubles.previews[1]->bytes, stagingBytesOf("bytes of b.jpg"));
    EXPECT_EQ(statusOf("c.jpg"), EnhanceStatus::idle);
    answerPreview(1, improvedAnswer(20.0));
    ASSERT_EQ(doubles.previews.size(), 3u) << "the worker that finished takes the next";
    EXPECT_EQ(doubles.previews[2]->bytes, stagingBytesOf("bytes of c.jpg"));
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::enhanced);
    EXPECT_EQ(controller()->previewFor("/picked/b.jpg")->imageBytes, stagingBytesOf("enhanced"));
}

TEST_F(UploaderControllerTest, AnUnavailableAnswerLatchesPreviewsOffForTheRestOfTheSession) {
    stage({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_EQ(doubles.previews.size(), 2u);
    answerPreview(0, failedAnswer(EnhancePreviewFailure::unavailable));
    EXPECT_EQ(doubles.previews.size(), 2u) << "no request after the latch";
    EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::disabled);
    EXPECT_EQ(statusOf("c.jpg"), EnhanceStatus::disabled);
    EXPECT_EQ(statusOf("d.jpg"), EnhanceStatus::disabled);
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::enhancing) << "the request in flight still lands";
    answerPreview(1, improvedAnswer(5.0));
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::enhanced);
    EXPECT_FALSE(platform::read(*container, quorvane::enhancePreviewAvailableProvider));

    stage({"e.jpg"});
    EXPECT_EQ(statusOf("e.jpg"), EnhanceStatus::disabled);
    controller()->retryEnhancePreview("/picked/a.jpg");
    loop.runUntilIdle();
    EXPECT_EQ(doubles.previews.size(), 2u);
}

TEST_F(UploaderControllerTest, RetryRunsOnlyForAStagedPath) {
    stage({"a.jpg"});
    answerPreviews(failedAnswer(EnhancePreviewFailure::transient));
    EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::failed);
    controller()->retryEnhancePreview("/picked/none.jpg");
    loop.runUntilIdle();
    EXPECT_EQ(doubles.previews.size(), 1u);
    controller()->retryEnhancePreview("/picked/a.jpg");
    loop.runUntilIdle();
    ASSERT_EQ(doubles.previews.size(), 2u);
    EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::enhancing);
    answerPreviews(improvedAnswer(3.0));
    EXPECT_EQ(statusOf("a.jpg"), EnhanceStatus::enhanced);
}

TEST_F(UploaderControllerTest, APhotoRemovedWhileItsPreviewRunsKeepsNoDraftAndNoPreview) {
    stage({"a.jpg", "b.jpg"});
    controller()->removeFile(state().files[0]);
    answerPreviews(improvedAnswer(50.0));
    EXPECT_FALSE(state().photoDrafts.count("/picked/a.jpg"));
    EXPECT_FALSE(controller()->previewFor("/picked/a.jpg"));
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::enhanced);
}

// --- cover, removal, Undo and order -----------------------------------------

TEST_F(UploaderControllerTest, RemovalKeepsTheCoverOnTheSamePhoto) {
    struct Case {
        int cover;
        int removed;
        int expectedCover;
    };
    const std::vector<Case> cases = {{2, 2, 0}, {2, 0, 1}, {1, 2, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        controller()->reset();
        stage({"a.jpg", "b.jpg", "c.jpg"}, false);
        controller()->setPrimaryFileIndex(c.cover);
        const int version = state().membershipVersion;
        controller()->removeFile(state().files[static_cast<std::size_t>(c.removed)]);
        EXPECT_EQ(state().primaryFileIndex, c.expectedCover) << c.cover << " " << c.removed;
        EXPECT_EQ(state().membershipVersion, version + 1);
    }
    controller()->reset();
    stage({"a.jpg"}, false);
    controller()->removeFile(state().files[0]);
    EXPECT_EQ(state().primaryFileIndex, 0);
    EXPECT_TRUE(state().files.empty());
}

TEST_F(UploaderControllerTest, UndoPutsThePhotoBackClampedAndKeepsAnOutOfRangeCover) {
    stage({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false);
    controller()->setCaption("/picked/d.jpg", "after");
    state();
    auto d = state().files[3];
    const PhotoDraft draft = state().draftFor(d->path);
    controller()->setPrimaryFileIndex(1);
    controller()->removeFile(d);
    controller()->removeFile(state().files[0]);
    controller()->removeFile(state().files[0]);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.jpg"}));
    controller()->setPrimaryFileIndex(0);
    controller()->restoreFile(d, std::string("enhanced"), draft, 3, 3);
    loop.runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"c.jpg", "d.jpg"}));
    EXPECT_EQ(state().primaryFileIndex, 0) << "saved cover 3 is out of range now";
    EXPECT_EQ(state().displayVariants.at(d->path), "enhanced");
    EXPECT_EQ(state().draftFor(d->path).caption, "after");
    EXPECT_EQ(doubles.previews.size(), 1u) << "a restored draft runs its preview again";
    const int version = state().membershipVersion;
    controller()->restoreFile(d, std::nullopt, std::nullopt, 0, 0);
    EXPECT_EQ(state().membershipVersion, version) << "a path already staged is not restored twice";
}

TEST_F(UploaderControllerTest, ReorderMovesTheCoverWithItsPhoto) {
    struct Case {
        int cover;
        int from;
        int to;
        int expectedCover;
    };
    const std::vector<Case> cases = {{0, 0, 2, 2}, {1, 3, 0, 2}, {1, 0, 3, 0}, {2, 3, 3, 2}, {2, 0, 1, 2}, {3, 4, 0, 3}};
    for (const auto& c : cases) {
        controller()->reset();
        stage({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false);
        controller()->setPrimaryFileIndex(c.cover);
        const std::string coverName = names()[static_cast<std::size_t>(c.cover)];
        controller()->reorderFile(c.from, c.to);
        EXPECT_EQ(state().primaryFileIndex, c.expectedCover) << c.cover << " " << c.from << "->" << c.to;
        EXPECT_EQ(names()[static_cast<std::size_t>(state().primaryFileIndex)], coverName);
    }
    controller()->reset();
    stage({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false);
    controller()->reorderFile(3, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"d.jpg", "a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(UploaderControllerTest, DraftsAndCoverBounds) {
    stage({"a.jpg", "b.jpg"});
    answerPreviews(failedAnswer(EnhancePreviewFailure::transient));
    controller()->setCaption("/picked/a.jpg", "mesial");
    controller()->setStage("/picked/a.jpg", "pre_op");
    controller()->setStage("/picked/b.jpg", "post_op");
    controller()->clearAllStages();
    EXPECT_EQ(state().draftFor("/picked/a.jpg"),
              (PhotoDraft{std::nullopt, std::string("mesial"), EnhanceStatus::failed}));
    EXPECT_EQ(state().draftFor("/picked/b.jpg").procedureStage, std::nullopt);
    controller()->setPrimaryFileIndex(2);
    EXPECT_EQ(state().primaryFileIndex, 0);
    controller()->setPrimaryFileIndex(1);
    EXPECT_EQ(state().primaryFileIndex, 1);
}

// --- rotation ----------------------------------------------------------------

TEST_F(UploaderControllerTest, AStagedPhotoIsReadOffTheWindowThreadForEveryEdit) {
    struct Row {
        const char* name;
        std::function<void(UploaderController&)> run;
        std::function<ImageBytes(quorvane::testing::StagingDoubles&)> seen;
    };
    const std::vector<Row> rows = {
        {"rotation", [](UploaderController& c) { c.rotateImage(0).ignore(); },
         [](auto& d) { return d.rotations.empty() ? ImageBytes{} : d.rotations[0]->bytes; }},
        {"drawing", [](UploaderController& c) { c.saveAnnotatedImage(quorvane::AnnotationDrawing{}, 0).ignore(); },
         [](auto& d) { return d.composites.empty() ? ImageBytes{} : d.composites[0]->bytes; }},
        {"filter", [](UploaderController& c) { c.applyFilter(0).ignore(); },
         [](auto& d) { return d.filters.empty() ? ImageBytes{} : d.filters[0]->request.sourceBytes; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        makeContainer(quorvane::ImagingCapabilityAnswer::on);
        photo_testing::FifoPhoto photo(stagingBytesOf("camera bytes"));
        ASSERT_TRUE(photo.made());
        auto staged = controller()->uploadMedia(false, {PickedFile::onDisk(photo.path(), std::string("image/jpeg"))});
        loop.runUntilIdle();
        ASSERT_TRUE(staged.isReady());
        r.run(*controller());
        // Read here, the call would have waited for the writer.
        EXPECT_FALSE(photo.writerWent());
        photo.release();
        loop.runUntilIdle();
        EXPECT_EQ(r.seen(doubles), stagingBytesOf("camera bytes"));
    }
}

TEST_F(UploaderControllerTest, TwoQuickTapsMakeTwoEncodesOfOneQuarterTurn) {
    stage({"a.jpg"}, false);
    controller()->setCaption("/picked/a.jpg", "kept");
    auto first = controller()->rotateImage(0);
    auto second = controller()->rotateImage(0);
    loop.runUntilIdle();
    ASSERT_EQ(doubles.rotations.size(), 1u);
    EXPECT_EQ(doubles.rotations[0]->turns, 1);
    EXPECT_TRUE(state().rotatingPaths.count("/picked/a.jpg"));
    EXPECT_TRUE(second.isReady()) << "the second tap only adds to the running rotation";
    answerRotation(0, "turned once");
    ASSERT_EQ(doubles.rotations.size(), 2u);
    EXPECT_EQ(doubles.rotations[1]->turns, 1);
    EXPECT_EQ(doubles.rotations[1]->bytes, stagingBytesOf("turned once"));
    answerRotation(1, "turned twice");
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(state().rotatingPaths.empty());
    const auto& file = *state().files[0];
    EXPECT_EQ(file.name().rfind("rot_", 0), 0u) << file.name();
    EXPECT_EQ(file.readBytes(), stagingBytesOf("turned twice"));
    EXPECT_EQ(state().draftFor(file.path).caption, "kept") << "the draft moves with its photo";
    EXPECT_EQ(state().membershipVersion, 1) << "replacing in place is not a membership change";
}

TEST_F(UploaderControllerTest, ExtraTapsDuringOneEncodeAreCoalesced) {
    struct Case {
        int extraTaps;
        std::size_t workerCalls;
        std::optional<int> secondTurns;
    };
    const std::vector<Case> cases = {{4, 1, std::nullopt}, {3, 2, 3}, {7, 2, 3}, {8, 1, std::nullopt}};
    for (const auto& c : cases) {
        doubles.rotations.clear();
        controller()->reset();
        stage({"a.jpg"}, false);
        auto run = controller()->rotateImage(0);
        for (int i = 0; i < c.extraTaps; ++i) {
            auto tap = controller()->rotateImage(0);
            (void)tap;
        }
        loop.runUntilIdle();
        answerRotation(0, "once");
        if (c.secondTurns) {
            ASSERT_EQ(doubles.rotations.size(), 2u) << c.extraTaps;
            EXPECT_EQ(doubles.rotations[1]->turns, *c.secondTurns);
            answerRotation(1, "twice");
        }
        EXPECT_EQ(doubles.rotations.size(), c.workerCalls) << c.extraTaps;
        EXPECT_TRUE(run.isReady());
        EXPECT_TRUE(state().rotatingPaths.empty());
        EXPECT_EQ(state().files[0]->readBytes(), stagingBytesOf(c.secondTurns ? "twice" : "once"));
    }
}

TEST_F(UploaderControllerTest, ResetDuringARotationDropsItsResult) {
    stage({"a.jpg"}, false);
    auto run = controller()->rotateImage(0);
    loop.runUntilIdle();
    controller()->reset();
    const auto before = std::filesystem::exists(quorvane::temporaryDirectory())
                            ? std::distance(std::filesystem::directory_iterator(quorvane::temporaryDirectory()),
                                            std::filesystem::directory_iterator())
                            : 0;
    answerRotation(0, "late");
    EXPECT_TRUE(run.isReady());
    EXPECT_EQ(state(), UploaderState{});
    const auto after = std::distance(std::filesystem::directory_iterator(quorvane::temporaryDirectory()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(after, before) << "the copy written for a photo that is gone is removed again";
    EXPECT_EQ(doubles.rotations.size(), 1u);
}

TEST_F(UploaderControllerTest, AFailedEncodeEndsTheRotationWithThePhotoAsItWas) {
    stage({"a.jpg"}, false);
    auto run = controller()->rotateImage(0);
    loop.runUntilIdle();
    doubles.rotations[0]->promise.setValue(std::nullopt);
    loop.runUntilIdle();
    EXPECT_TRUE(run.isReady());
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg"}));
    EXPECT_TRUE(state().rotatingPaths.empty());
}

// --- copies on disk ----------------------------------------------------------

TEST_F(UploaderControllerTest, CopiesGoOnceNothingRefersToThemAndOriginalsStay) {
    const auto original = std::filesystem::temp_directory_path() / ("uploader-original-" + std::to_string(::getpid()) + ".jpg");
    {
        std::ofstream out(original, std::ios::binary);
        out << "member's own photo";
    }
    auto f = controller()->uploadMedia(false, {PickedFile::onDisk(original.string(), std::string("image/jpeg"))});
    loop.runUntilIdle();
    auto run = controller()->rotateImage(0);
    loop.runUntilIdle();
    answerRotation(0, "first copy");
    EXPECT_TRUE(std::filesystem::exists(original)) << "the member's original is never removed";
    const std::string firstCopy = state().files[0]->path;
    auto again = controller()->rotateImage(0);
    loop.runUntilIdle();
    answerRotation(1, "second copy");
    EXPECT_FALSE(std::filesystem::exists(firstCopy)) << "a replaced copy goes";
    const auto second = state().files[0];
    controller()->removeFile(second);
    EXPECT_TRUE(std::filesystem::exists(second->path)) << "kept for its Undo";
    controller()->restoreFile(second, std::nullopt, std::nullopt, 0, 0);
    controller()->forgetRemoved(second);
    EXPECT_TRUE(std::filesystem::exists(second->path)) << "staged again";
    controller()->removeFile(second);
    controller()->forgetRemoved(second);
    EXPECT_FALSE(std::filesystem::exists(second->path)) << "the Undo offer is over";
    std::filesystem::remove(original);
}

// --- screen crop, annotation, filter -----------------------------------------

TEST_F(UploaderControllerTest, AScreenCropReplacesThePhotoFoundByPathAndRunsItsPreview) {
    stage({"a.jpg", "b.jpg"});
    answerPreviews(improvedAnswer(20.0));
    controller()->reorderFile(0, 1);
    auto f = controller()->applyScreenCrop("/picked/a.jpg", stagingBytesOf("cropped"));
    loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_TRUE(f.get());
    const auto& file = *state().files[1];
    EXPECT_EQ(file.name().rfind("screen_", 0), 0u);
    EXPECT_EQ(file.name().substr(file.name().size() - 4), ".jpg");
    EXPECT_FALSE(state().message.empty());
    EXPECT_FALSE(controller()->previewFor("/picked/a.jpg"));
    EXPECT_EQ(statusOf("b.jpg"), EnhanceStatus::enhanced);
    EXPECT_EQ(state().draftFor(file.path).enhanceStatus, EnhanceStatus::enhancing);
    auto gone = controller()->applyScreenCrop("/picked/zzz.jpg", stagingBytesOf("cropped"));
    loop.runUntilIdle();
    EXPECT_FALSE(gone.get());
}

TEST_F(UploaderControllerTest, SavingADrawingHoldsLoadingAndAnswersWhetherThePhotoWasReplaced) {
    stage({"a.jpg", "b.jpg"}, false);
    quorvane::AnnotationDrawing drawing;
    drawing.canvasWidth = 800;
    drawing.canvasHeight = 600;
    auto outOfRange = controller()->saveAnnotatedImage(drawing, 2);
    loop.runUntilIdle();
    EXPECT_FALSE(outOfRange.get());

    auto saved = controller()->saveAnnotatedImage(drawing, 1);
    loop.runUntilIdle();
    EXPECT_TRUE(state().isLoading);
    ASSERT_EQ(doubles.composites.size(), 1u);
    EXPECT_EQ(doubles.composites[0]->bytes, stagingBytesOf("bytes of b.jpg"));
    controller()->reorderFile(1, 0);
    doubles.composites[0]->promise.setValue(std::optional<ImageBytes>(stagingBytesOf("drawn")));
    loop.runUntilIdle();
    EXPECT_TRUE(saved.get());
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().files[0]->name().rfind("annotated_", 0), 0u) << "the moved photo is the one replaced";
    EXPECT_EQ(state().files[0]->readBytes(), stagingBytesOf("drawn"));

    auto removed = controller()->saveAnnotatedImage(drawing, 1);
    loop.runUntilIdle();
    controller()->removeFile(state().files[1]);
    doubles.composites[1]->promise.setValue(std::optional<ImageBytes>(stagingBytesOf("late")));
    loop.runUntilIdle();
    EXPECT_FALSE(removed.get());
    EXPECT_FALSE(state().isLoading);

    auto failing = controller()->saveAnnotatedImage(drawing, 0);
    loop.runUntilIdle();
    doubles.composites[2]->promise.setValue(std::nullopt);
    loop.runUntilIdle();
    EXPECT_FALSE(failing.get());
    EXPECT_FALSE(state().isLoading);
}

TEST_F(UploaderControllerTest, TheFilterWritesBackToThePhotoFoundByPath) {
    stage({"a.jpg", "b.jpg", "c.jpg"}, false);
    auto f = controller()->applyFilter(0);
    loop.runUntilIdle();
    ASSERT_EQ(doubles.filters.size(), 1u);
    EXPECT_EQ(doubles.filters[0]->request.fileName, "a.jpg");
    EXPECT_EQ(doubles.filters[0]->request.width, quorvane::kFilterPreviewWidth);
    controller()->reorderFile(0, 2);
    controller()->removeFile(state().files[0]);
    doubles.filters[0]->promise.setValue(
        PickedFile::inMemory("/filtered/a-warm.jpg", stagingBytesOf("warm"), std::string("image/jpeg")));
    loop.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    EXPECT_EQ(names(), (std::vector<std::string>{"c.jpg", "a-warm.jpg"})) << "c stays; a is the one replaced";
    EXPECT_FALSE(state().message.empty());

    auto gone = controller()->applyFilter(0);
    loop.runUntilIdle();
    controller()->removeFile(state().files[0]);
    doubles.filters[1]->promise.setValue(PickedFile::inMemory("/filtered/c.jpg", stagingBytesOf("c"), std::nullopt));
    loop.runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"a-warm.jpg"})) << "a photo gone meanwhile is not replaced";
}

TEST_F(UploaderControllerTest, AnUndecodablePhotoOpensNoFilterPage) {
    auto f = controller()->uploadMedia(false, {PickedFile::inMemory("/picked/x.jpg", stagingBytesOf("X"), std::nullopt)});
    loop.runUntilIdle();
    auto filter = controller()->applyFilter(0);
    loop.runUntilIdle();
    EXPECT_TRUE(filter.isReady());
    EXPECT_TRUE(doubles.filters.empty());
}

TEST_F(UploaderControllerTest, ADisposedControllerLeavesLateAnswersAlone) {
    stage({"a.jpg"});
    auto run = controller()->rotateImage(0);
    loop.runUntilIdle();
    auto c = controller();
    keep.close();
    loop.runUntilIdle();
    EXPECT_TRUE(c->disposed());
    answerPreviews(improvedAnswer(40.0));
    answerRotation(0, "late");
    EXPECT_TRUE(run.isReady());
    // Watched again, the controller starts from an empty staging.
    keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                            [](const UploaderState*, const UploaderState&) {});
    EXPECT_EQ(state(), UploaderState{});
}

}  // namespace
