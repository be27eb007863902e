// The media source picker in a window under Xvfb: its rows in order (no
// camera row), each a named button that gives its choice, and the height
// limit at its bounds.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "app/views/chat/components/media_source_picker.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using namespace quorvane;

TEST(MediaSourcePicker, TheHeightLimitIsSixtyPercentBetween300And500) {
    struct Case {
        int screen;
        int limit;
    };
    for (const Case& c : {Case{0, 300}, Case{400, 300}, Case{500, 300}, Case{501, 300}, Case{700, 420},
                          Case{833, 499}, Case{834, 500}, Case{2000, 500}}) {
        EXPECT_EQ(mediaSourcePickerMaxHeight(c.screen), c.limit) << c.screen;
    }
}

TEST(MediaSourcePicker, TheRowsAreNamedButtonsThatGiveTheirChoice) {
    uitest::ensureGtk();
    std::vector<MediaSourceSelection> chosen;
    CloudFileSources sources{std::make_shared<NativeFilesSource>()};
    Gtk::Window window;
    auto* picker = Gtk::make_managed<MediaSourcePicker>(sources, 700, [&](MediaSourceSelection s) {
        chosen.push_back(std::move(s));
    });
    window.add(*picker);
    window.show_all();
    EXPECT_EQ(picker->labels(), (std::vector<std::string>{"Photos", "Files", "Case", "Article"}));
    EXPECT_EQ(picker->maxHeight(), 420);
    for (const char* key : {"media-source-photos", "media-source-native_files", "media-source-case",
                            "media-source-article"}) {
        auto found = viewtest::findAll(&window, key);
        ASSERT_EQ(found.size(), 1u) << key;
        auto* b = dynamic_cast<Gtk::Button*>(found.front());
        ASSERT_NE(b, nullptr) << key;
        EXPECT_TRUE(b->get_can_focus()) << key << " is reached with Tab";
        EXPECT_FALSE(uitest::accessibleOf(*b).name.empty()) << key;
        b->clicked();
    }
    ASSERT_EQ(chosen.size(), 4u);
    EXPECT_EQ(chosen[0].type, std::optional<MediaType>(MediaType::gallery));
    ASSERT_NE(chosen[1].source, nullptr);
    EXPECT_EQ(chosen[1].source->id(), "native_files");
    EXPECT_EQ(chosen[2].type, std::optional<MediaType>(MediaType::cases));
    EXPECT_EQ(chosen[3].type, std::optional<MediaType>(MediaType::article));
    EXPECT_EQ(uitest::accessibleOf(*viewtest::findAll(&window, "media-source-case").front()).name, "Case");
    EXPECT_TRUE(viewtest::findAll(&window, "media-source-camera").empty());
}

}  // namespace
