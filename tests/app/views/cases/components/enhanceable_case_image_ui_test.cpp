// The enhanceable case image in a window over loopback storage: the
// original or the enhanced version by the photo's display variant, the chip
// and the "PHI removed" badge by the enhanced image's load state, the
// unavailable panel, and the polls of a photo still being enhanced on the
// loop's virtual clock.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include "app/views/cases/components/case_images_view.h"
#include "app/views/cases/components/enhanceable_case_image.h"
#include "app/views/shared/images/signed_network_image.h"
#include "tests/app/views/cases/components/case_images_fixture.h"

namespace quorvane::caseimagestest {
namespace {

using Load = EnhanceableCaseImage::EnhancedLoad;

class EnhanceableImageTest : public CaseImagesTest {
protected:
    EnhanceableCaseImage& openImage(PhotoModel photo) {
        EnhanceableCaseImage::Params p;
        p.photo = std::move(photo);
        p.plainImage = [](const PhotoModel& shown) -> Gtk::Widget* {
            return Gtk::make_managed<AsyncCaseImage>(shown, ImageTier::medium);
        };
        p.semanticLabel = "Case photo 1 of 1";
        p.refetch = [this]() -> platform::Future<std::optional<PhotoModel>> {
            ++refetches;
            refetchTimes.push_back(loop.now());
            if (answers.empty()) return platform::makeReadyFuture(std::optional<PhotoModel>());
            auto next = answers.front();
            if (answers.size() > 1) answers.erase(answers.begin());
            return platform::makeReadyFuture(next);
        };
        open([p] { return Gtk::make_managed<EnhanceableCaseImage>(p); }, 700, 560);
        return *dynamic_cast<EnhanceableCaseImage*>(view);
    }
    static std::shared_ptr<const nlohmann::ordered_json> phiStats(int n) {
        return std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json{{"phi_redactions", n}});
    }
    PhotoModel enhancedPhoto(const std::string& object) {
        PhotoModel p = withBytes(0);
        p.enhancedUrl = signedObject(object);
        p.enhanceStats = phiStats(1);
        return p;
    }
    PhotoModel pending() {
        PhotoModel p = withBytes(0);
        p.enhanceStatus = "pending";
        return p;
    }
    std::string chipText() {
        auto* chip = find<Gtk::Button>("enhance-toggle-chip");
        if (!chip) return "";
        std::vector<std::string> labels;
        labelsUnder(chip, labels);
        return labels.empty() ? "" : labels.front();
    }
    bool sparkleShown(EnhanceableCaseImage& image) {
        auto* box = dynamic_cast<Gtk::Container*>(image.toggleChip().get_child());
        for (Gtk::Widget* w : box->get_children())
            if (dynamic_cast<Gtk::Image*>(w) && w->get_visible()) return true;
        return false;
    }

    int refetches = 0;
    std::vector<platform::MonoTime> refetchTimes;
    std::vector<std::optional<PhotoModel>> answers;
};

TEST_F(EnhanceableImageTest, DisplayVariantOriginalOpensOnTheOriginalAndOneTapShowsTheEnhanced) {
    PhotoModel photo = enhancedPhoto("enhanced");
    photo.displayVariant = "original";
    EnhanceableCaseImage& image = openImage(photo);
    EXPECT_TRUE(image.showingOriginal());
    EXPECT_EQ(chipText(), "Original");
    EXPECT_FALSE(sparkleShown(image));
    EXPECT_NE(find("case-image-plain"), nullptr);
    EXPECT_EQ(find("enhanced-case-image"), nullptr);
    EXPECT_EQ(find("phi-removed-badge"), nullptr);
    EXPECT_EQ(accessibleName(image), "Case photo 1 of 1");

    image.toggleChip().clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(image.showingOriginal());
    EXPECT_EQ(chipText(), "Enhanced");
    ASSERT_NE(find("enhanced-case-image"), nullptr);
    ASSERT_TRUE(until([&] { return image.enhancedLoad() == Load::loaded; }));
    EXPECT_TRUE(image.toggleChip().get_style_context()->has_class("emphasised"));
    EXPECT_TRUE(sparkleShown(image));
    EXPECT_NE(find("phi-removed-badge"), nullptr);
    EXPECT_EQ(image.enhancedImage()->params().tier, ImageTier::medium);
    EXPECT_TRUE(image.enhancedImage()->params().useEnhanced);
    EXPECT_EQ(storage.count("/bucket/enhanced.jpg"), 1u);
    shot("enhance-chip-enhanced");
}

TEST_F(EnhanceableImageTest, TheBadgeShowsOnlyAfterTheFirstFrameOfTheEnhancedImage) {
    // Placed in a shown page, and looked at before the loop runs again.
    open([] { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0); }, 700, 560);
    EnhanceableCaseImage::Params p;
    p.photo = enhancedPhoto("enhanced");
    p.plainImage = [](const PhotoModel& shown) -> Gtk::Widget* {
        return Gtk::make_managed<AsyncCaseImage>(shown, ImageTier::medium);
    };
    p.semanticLabel = "Case photo 1 of 1";
    auto* made = Gtk::make_managed<EnhanceableCaseImage>(p);
    made->set_size_request(600, 450);
    dynamic_cast<Gtk::Box*>(view)->pack_start(*made, Gtk::PACK_EXPAND_WIDGET);
    made->show();
    EnhanceableCaseImage& image = *made;
    EXPECT_FALSE(image.showingOriginal());
    // Before any frame: the placeholder, the plain chip, no badge.
    EXPECT_EQ(image.enhancedLoad(), Load::loading);
    EXPECT_NE(find("enhanced-loading-placeholder"), nullptr);
    EXPECT_EQ(find("phi-removed-badge"), nullptr);
    EXPECT_FALSE(image.toggleChip().get_style_context()->has_class("emphasised"));
    EXPECT_EQ(chipText(), "Enhanced");
    EXPECT_TRUE(sparkleShown(image));
    ASSERT_TRUE(until([&] { return image.enhancedLoad() == Load::loaded; }));
    EXPECT_NE(find("phi-removed-badge"), nullptr);
    EXPECT_EQ(find("enhanced-loading-placeholder"), nullptr);
    // The original has no badge, whatever the enhanced version's state.
    image.toggleChip().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(chipText(), "Original");
    EXPECT_EQ(find("phi-removed-badge"), nullptr);
}

TEST_F(EnhanceableImageTest, AFailedEnhancedVersionIsUnavailableWithoutSparkleOrBadge) {
    EnhanceableCaseImage& image = openImage(enhancedPhoto("gone"));
    ASSERT_TRUE(until([&] { return image.enhancedLoad() == Load::failed; }));
    ASSERT_NE(find("enhanced-unavailable"), nullptr);
    EXPECT_TRUE(hasLabel(find("enhanced-unavailable"), EnhanceableCaseImage::kUnavailableTitle));
    EXPECT_TRUE(hasLabel(find("enhanced-unavailable"), EnhanceableCaseImage::kUnavailableText));
    EXPECT_EQ(chipText(), "Enhanced unavailable");
    EXPECT_FALSE(sparkleShown(image));
    EXPECT_FALSE(image.toggleChip().get_style_context()->has_class("emphasised"));
    EXPECT_EQ(find("phi-removed-badge"), nullptr);
    shot("enhance-chip-unavailable");
    // The chip shows the original.
    image.toggleChip().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(chipText(), "Original");
    EXPECT_EQ(find("enhanced-unavailable"), nullptr);
    EXPECT_NE(find("case-image-plain"), nullptr);
}

TEST_F(EnhanceableImageTest, APhotoThatStaysPendingIsReadNineTimesTenSecondsApartAndThenLeftStill) {
    answers = {pending()};
    EnhanceableCaseImage& image = openImage(pending());
    ASSERT_NE(find("enhance-pending-chip"), nullptr);
    EXPECT_TRUE(hasLabel(find("enhance-pending-chip"), "Enhancing…"));
    EXPECT_EQ(find("enhance-toggle-chip"), nullptr);
    EXPECT_TRUE(image.polling());
    EXPECT_TRUE(image.pulsing());
    shot("enhance-chip-pending");
    advance(std::chrono::milliseconds(9990));
    EXPECT_EQ(refetches, 0);
    for (int i = 1; i <= 9; ++i) {
        advance(std::chrono::seconds(10));
        EXPECT_EQ(refetches, i);
    }
    for (std::size_t i = 1; i < refetchTimes.size(); ++i)
        EXPECT_EQ(refetchTimes[i] - refetchTimes[i - 1], std::chrono::seconds(10));
    EXPECT_TRUE(image.pulsing());
    // The tenth tick only stops the timer and the pulse.
    advance(std::chrono::seconds(10));
    EXPECT_EQ(refetches, 9);
    EXPECT_FALSE(image.polling());
    EXPECT_FALSE(image.pulsing());
    EXPECT_DOUBLE_EQ(image.pendingChipOpacity(), 1.0);
    advance(std::chrono::seconds(120));
    EXPECT_EQ(refetches, 9);
    EXPECT_EQ(image.pollCount(), 10);
}

TEST_F(EnhanceableImageTest, TheThirdPollBringingAnEnhancedUrlSwitchesToTheEnhancedVersion) {
    PhotoModel done = pending();
    done.enhanceStatus.reset();
    done.enhancedUrl = signedObject("enhanced");
    done.enhanceStats = phiStats(2);
    answers = {pending(), pending(), done};
    EnhanceableCaseImage& image = openImage(pending());
    for (int i = 0; i < 3; ++i) advance(std::chrono::seconds(10));
    EXPECT_EQ(refetches, 3);
    EXPECT_FALSE(image.polling());
    EXPECT_EQ(find("enhance-pending-chip"), nullptr);
    ASSERT_NE(find("enhance-toggle-chip"), nullptr);
    EXPECT_EQ(chipText(), "Enhanced");
    ASSERT_TRUE(until([&] { return image.enhancedLoad() == Load::loaded; }));
    EXPECT_TRUE(image.toggleChip().get_style_context()->has_class("emphasised"));
    EXPECT_NE(find("phi-removed-badge"), nullptr);
    advance(std::chrono::seconds(60));
    EXPECT_EQ(refetches, 3);
}

TEST_F(EnhanceableImageTest, AnAnswerThatIsNoLongerPendingEndsThePollsAndShowsPlain) {
    PhotoModel failed = pending();
    failed.enhanceStatus = "failed";
    answers = {failed};
    EnhanceableCaseImage& image = openImage(pending());
    advance(std::chrono::seconds(10));
    EXPECT_EQ(refetches, 1);
    EXPECT_FALSE(image.polling());
    EXPECT_FALSE(image.pulsing());
    EXPECT_EQ(find("enhance-pending-chip"), nullptr);
    EXPECT_EQ(find("enhance-toggle-chip"), nullptr);
    EXPECT_NE(find("case-image-plain"), nullptr);
    advance(std::chrono::seconds(60));
    EXPECT_EQ(refetches, 1);
}

TEST_F(EnhanceableImageTest, AFailedRereadSpendsAPollAndChangesNothing) {
    EnhanceableCaseImage& image = openImage(pending());
    advance(std::chrono::seconds(10));
    EXPECT_EQ(refetches, 1);
    EXPECT_EQ(image.pollCount(), 1);
    EXPECT_TRUE(image.polling());
    EXPECT_NE(find("enhance-pending-chip"), nullptr);
}

TEST_F(EnhanceableImageTest, GoingAwayCancelsThePolls) {
    openImage(pending());
    advance(std::chrono::seconds(10));
    EXPECT_EQ(refetches, 1);
    window.reset();
    router.reset();
    view = nullptr;
    viewtest::settle(loop);
    advance(std::chrono::seconds(60));
    EXPECT_EQ(refetches, 1);
}

TEST_F(EnhanceableImageTest, APlainPhotoShowsNoChipAtAll) {
    EnhanceableCaseImage& image = openImage(withBytes(0));
    EXPECT_EQ(find("enhance-pending-chip"), nullptr);
    EXPECT_EQ(find("enhance-toggle-chip"), nullptr);
    EXPECT_FALSE(image.polling());
    ASSERT_TRUE(until([&] {
        auto* plain = find<AsyncCaseImage>("case-image-plain");
        return plain && plain->shown() == AsyncCaseImage::Shown::bytes;
    }));
}

TEST_F(EnhanceableImageTest, APlainImageWithoutBytesDrawsItsSignedTier) {
    openImage(stored(0));
    ASSERT_TRUE(until([&] {
        auto* plain = find<AsyncCaseImage>("case-image-plain");
        auto* net = find<SignedNetworkImage>("case-image-network");
        return plain && plain->shown() == AsyncCaseImage::Shown::network && net &&
               net->shown() == SignedNetworkImage::Shown::image && net->canvas() && net->canvas()->image();
    }));
    EXPECT_EQ(find<SignedNetworkImage>("case-image-network")->params().tier, ImageTier::medium);
    EXPECT_EQ(storage.count("/bucket/medium.jpg"), 1u);
}

}  // namespace
}  // namespace quorvane::caseimagestest
