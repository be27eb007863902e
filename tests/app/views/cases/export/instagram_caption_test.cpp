// The Instagram caption's rules: building, sanitising, the hashtag cap and
// labels, the date check and the cut at 2200 characters; and the share
// service's single and carousel deliveries.
#include <gtest/gtest.h>

#include "app/services/export/instagram_share_service.h"
#include "app/views/cases/export/instagram/instagram_caption.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/views/view_test_support.h"

namespace instagram_caption_test {
namespace {

using namespace quorvane;

TEST(InstagramCaption, HashtagFromLabel) {
    const std::string thirty(30, 'a');
    struct Case {
        std::string label;
        std::optional<std::string> tag;
    };
    for (const Case& c : std::vector<Case>{
             {"Crown", std::string("#crown")},
             {"  Root canal (molar)  ", std::string("#rootcanalmolar")},
             {"D2740", std::nullopt},
             {"d2740", std::nullopt},
             {"12345", std::nullopt},
             {"", std::nullopt},
             {"   ", std::nullopt},
             {thirty, "#" + thirty},
             {thirty + "b", std::nullopt},
             {"Caf\u00e9", std::string("#caf")},
         })
        EXPECT_EQ(InstagramCaption::hashtagFromLabel(c.label), c.tag) << c.label;
}

TEST(InstagramCaption, HashtagsForLabels) {
    using V = std::vector<std::string>;
    EXPECT_EQ(InstagramCaption::hashtagsFor({"D2740", "Crown"}), (V{"#crown", "#dentistry", "#dentalcase", "#quorvane"}));
    EXPECT_EQ(InstagramCaption::hashtagsFor({"Crown", "crown", "Implant"}),
              (V{"#crown", "#implant", "#dentistry", "#dentalcase", "#quorvane"}));
    EXPECT_EQ(InstagramCaption::hashtagsFor({"Crown", "Implant", "Veneer"}),
              (V{"#crown", "#implant", "#dentistry", "#dentalcase", "#quorvane"}));
    EXPECT_EQ(InstagramCaption::hashtagsFor({}), (V{"#dentistry", "#dentalcase", "#quorvane"}));
}

TEST(InstagramCaption, HashtagCountAndCap) {
    EXPECT_EQ(InstagramCaption::hashtagCount("#a word#b x&#c ##d #e_1 #f"), 3);
    const std::string seven = "Nice #one #two\n#three #four #five #six #seven end";
    EXPECT_EQ(InstagramCaption::hashtagCount(seven), 7);
    EXPECT_EQ(InstagramCaption::capHashtags(seven), "Nice #one #two\n#three #four #five end");
    EXPECT_EQ(InstagramCaption::capHashtags("#a #b"), "#a #b");
    // Trailing blanks left behind are removed from every line.
    EXPECT_EQ(InstagramCaption::capHashtags("#a #b #c #d #e #f\nx"), "#a #b #c #d #e\nx");
}

TEST(InstagramCaption, SanitizeTable) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{
             {"blank-line runs", "One\n\n\n\nTwo\n \n\nThree", "One\n\nTwo\n\nThree"},
             {"dates removed", "Crown on 2024-05-01\nBy Dr A", "Crown\nBy Dr A"},
             {"trimmed", "  \n Hello \n ", "Hello"},
         }) {
        EXPECT_EQ(InstagramCaption::sanitize(c.in), c.out) << c.what;
    }
    const std::string long2300(2300, 'x');
    EXPECT_EQ(InstagramCaption::sanitize(long2300).size(), 2200u);
    // A cut never leaves trailing blanks.
    std::string spaced = std::string(2199, 'y') + "  zzz";
    EXPECT_EQ(InstagramCaption::sanitize(spaced), std::string(2199, 'y'));
}

TEST(InstagramCaption, TheCutNeverSplitsACharacter) {
    // 2199 letters and an emoji of two UTF-16 units: 2201 units, so the
    // emoji goes whole.
    const std::string emoji = "\xF0\x9F\xA6\xB7";  // U+1F9B7, a tooth
    const std::string text = std::string(2199, 'a') + emoji;
    ASSERT_EQ(InstagramCaption::lengthOf(text), 2201u);
    const std::string cut = InstagramCaption::sanitize(text);
    EXPECT_EQ(cut, std::string(2199, 'a'));
    // 2198 letters and the emoji: exactly 2200 units, kept.
    const std::string fits = std::string(2198, 'a') + emoji;
    EXPECT_EQ(InstagramCaption::sanitize(fits), fits);
    EXPECT_EQ(InstagramCaption::cutAt("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
}

TEST(InstagramCaption, ContainsDate) {
    EXPECT_TRUE(InstagramCaption::containsDate("Crown\nSeen 5/1/24"));
    EXPECT_FALSE(InstagramCaption::containsDate("Crown on 30\n\n#crown"));
}

TEST(InstagramCaption, BuildsTheDefaultCaption) {
    const std::string caption = InstagramCaption::build(std::string("Dana Reyes, DDS"), std::string("https://q.example/drreyes"),
                                                        {"Crown", " ", "Implant"}, std::string("Post op"),
                                                        "Crown on 30", std::string("Upper right"));
    EXPECT_EQ(caption,
              "Crown on 30\nUpper right\nCrown, Implant \u00B7 Post op\nBy Dana Reyes, DDS\nhttps://q.example/drreyes\n\n"
              "#crown #implant #dentistry #dentalcase #quorvane");
    EXPECT_EQ(InstagramCaption::build(std::nullopt, std::nullopt, {}, std::nullopt, "  ", std::nullopt),
              "#dentistry #dentalcase #quorvane");
}

class RecordingSavers : public ExportFileSaver, public ExportMultiFileSaver {
public:
    std::vector<std::string> single;
    std::vector<std::vector<std::string>> several;
    ExportDelivery answer = ExportDelivery::shared;
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char>, std::string fileName,
                                             std::optional<platform::ShareOrigin>, std::string,
                                             std::optional<std::string>) override {
        single.push_back(fileName);
        return platform::makeReadyFuture(answer);
    }
    platform::Future<ExportDelivery> deliverAll(Gtk::Widget&, std::vector<ExportFile> files, std::string,
                                                std::optional<platform::ShareOrigin>) override {
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f.fileName);
        several.push_back(names);
        return platform::makeReadyFuture(answer);
    }
};

TEST(InstagramShareService, OneCardOrACarouselOfAtMostTen) {
    platform::TestEventLoop loop;
    auto savers = std::make_shared<RecordingSavers>();
    InstagramShareServiceImpl service(savers, savers);
    viewtest::startGtk();
    Gtk::Box context;
    int prepared = 0;
    InstagramPrepare prepare = [&]() {
        ++prepared;
        return platform::Future<bool>::failed(std::make_exception_ptr(std::runtime_error("clipboard")));
    };
    std::vector<ExportFile> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({{1}, "card-" + std::to_string(i) + ".png"});
    auto carousel = service.shareCarousel(context, twelve, prepare, {});
    loop.runUntilIdle();
    ASSERT_TRUE(carousel.isReady());
    EXPECT_EQ(carousel.get(), InstagramShareOutcome::shareSheet);
    ASSERT_EQ(savers->several.size(), 1u);
    EXPECT_EQ(savers->several[0].size(), 10u);
    EXPECT_EQ(savers->several[0].back(), "card-9.png");
    EXPECT_EQ(prepared, 1) << "a failing preparation does not stop the share";

    savers->answer = ExportDelivery::dismissed;
    auto one = service.shareCarousel(context, {twelve[0]}, prepare, {});
    loop.runUntilIdle();
    EXPECT_EQ(one.get(), InstagramShareOutcome::dismissed);
    EXPECT_EQ(savers->single, std::vector<std::string>{"card-0.png"});

    auto empty = service.shareCarousel(context, {}, prepare, {});
    loop.runUntilIdle();
    ASSERT_TRUE(empty.hasError());
    try {
        std::rethrow_exception(empty.error());
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "files: must not be empty");
    }
}

}  // namespace
}  // namespace instagram_caption_test
