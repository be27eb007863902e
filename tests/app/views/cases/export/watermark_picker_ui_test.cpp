// The export sheet's mark picker in a real window: its chips in order with
// their labels, icons, second lines, locks and tooltips, what a tap and the
// keyboard choose, and what assistive technology is told.
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "app/views/cases/export/watermark_picker.h"
#include "app/widgets/quorvane/m_icon.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

WatermarkAsset mark(std::string id, std::string name, WatermarkKind kind = WatermarkKind::image,
                    std::string url = "https://marks/x.png") {
    WatermarkAsset m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.kind = kind;
    m.url = std::move(url);
    m.ownerType = WatermarkOwnerType::user;
    m.isSystem = false;
    return m;
}

std::vector<std::string> keysOf(const WatermarkPicker& picker) {
    std::vector<std::string> out;
    for (Gtk::Button* b : picker.chips()) out.push_back(b->get_name());
    return out;
}

std::vector<std::string> labelsIn(Gtk::Widget& w) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& x) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&x); l && !dynamic_cast<MIcon*>(&x)) out.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(&x))
            for (Gtk::Widget* child : c->get_children()) walk(*child);
    };
    walk(w);
    return out;
}

std::string iconIn(Gtk::Widget& w) {
    std::string icon;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& x) {
        if (auto* i = dynamic_cast<MIcon*>(&x); i && icon.empty()) icon = i->iconName();
        if (auto* c = dynamic_cast<Gtk::Container*>(&x))
            for (Gtk::Widget* child : c->get_children()) walk(*child);
    };
    walk(w);
    return icon;
}

class WatermarkPickerTest : public UiTest {
protected:
    WatermarkPicker& show(std::vector<WatermarkAsset> marks, std::string selected) {
        picker = Gtk::make_managed<WatermarkPicker>(std::move(marks), std::move(selected),
                                                    [this](const std::string& id) { chosen.push_back(id); });
        content->pack_start(*picker, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return *picker;
    }
    WatermarkPicker* picker = nullptr;
    std::vector<std::string> chosen;
};

TEST_F(WatermarkPickerTest, NoMarksGivesTheBuiltInChipAndNoMark) {
    WatermarkPicker& p = show({}, kQuorvaneMarkId);
    EXPECT_EQ(keysOf(p), (std::vector<std::string>{"watermark-option-quorvane", "watermark-option-none"}));
    EXPECT_EQ(labelsIn(*p.chips()[0]), (std::vector<std::string>{"Quorvane mark"}));
    EXPECT_EQ(labelsIn(*p.chips()[1]), (std::vector<std::string>{"No mark"}));
    EXPECT_TRUE(p.chips()[0]->get_style_context()->has_class("selected"));
    EXPECT_TRUE(uitest::accessibleOf(*p.chips()[0]).selected);
    EXPECT_FALSE(uitest::accessibleOf(*p.chips()[1]).selected);
    EXPECT_EQ(uitest::accessibleOf(*p.chips()[1]).role, ATK_ROLE_PUSH_BUTTON);
    p.chips()[1]->clicked();
    EXPECT_EQ(chosen, (std::vector<std::string>{kNoMarkId}));
}

TEST_F(WatermarkPickerTest, ChipsInOrderWithTheirLabelsIconsLinesAndLocks) {
    WatermarkAsset text = mark("t1", "Handle", WatermarkKind::text, "");
    text.text = "@drreyes";
    WatermarkAsset bareText = mark("t2", "Plain name", WatermarkKind::text, "");
    WatermarkAsset logo = mark("s1", "Club logo");
    logo.ownerType = WatermarkOwnerType::space;
    logo.spaceName = "Implant Study Club";
    WatermarkAsset locked = mark("s2", "Forum seal", WatermarkKind::image, "");
    locked.ownerType = WatermarkOwnerType::space;
    locked.usable = false;
    locked.reason = "not_approved";
    locked.spaceName = "Endodontics Forum";
    WatermarkAsset lockedNoReason = mark("o1", "<b>Org</b>");
    lockedNoReason.ownerType = WatermarkOwnerType::organization;
    lockedNoReason.usable = false;
    lockedNoReason.spaceName = "Riverside & Co";
    WatermarkAsset noImage = mark("i0", "No image yet", WatermarkKind::image, "");
    WatermarkPicker& p = show({text, bareText, logo, locked, lockedNoReason, noImage}, "s1");
    EXPECT_EQ(keysOf(p), (std::vector<std::string>{"watermark-option-quorvane", "watermark-option-t1", "watermark-option-t2",
                                                   "watermark-option-s1", "watermark-option-s2", "watermark-option-o1",
                                                   "watermark-option-none"}));
    EXPECT_EQ(labelsIn(*p.chips()[1]), (std::vector<std::string>{"@drreyes"}));
    EXPECT_EQ(iconIn(*p.chips()[1]), "alternate_email");
    EXPECT_EQ(labelsIn(*p.chips()[2]), (std::vector<std::string>{"Plain name"}));
    EXPECT_EQ(labelsIn(*p.chips()[3]), (std::vector<std::string>{"Club logo", "Implant Study Club"}));
    EXPECT_EQ(iconIn(*p.chips()[3]), "business");
    EXPECT_TRUE(uitest::accessibleOf(*p.chips()[3]).selected);
    // Locked: the reason as its line and tooltip, not tappable, announced disabled.
    EXPECT_EQ(labelsIn(*p.chips()[4]), (std::vector<std::string>{"Forum seal", "Not yet approved for members of this space."}));
    EXPECT_EQ(iconIn(*p.chips()[4]), "lock");
    EXPECT_EQ(p.chips()[4]->get_tooltip_text(), "Not yet approved for members of this space.");
    EXPECT_FALSE(uitest::accessibleOf(*p.chips()[4]).enabled);
    // Without a reason to show: its space's name, no tooltip; names stay plain text.
    EXPECT_EQ(labelsIn(*p.chips()[5]), (std::vector<std::string>{"<b>Org</b>", "Riverside & Co"}));
    EXPECT_EQ(p.chips()[5]->get_tooltip_text(), "");
    EXPECT_EQ(uitest::accessibleOf(*p.chips()[5]).name, "<b>Org</b>, Riverside & Co");
    p.chips()[4]->clicked();
    p.chips()[5]->clicked();
    EXPECT_TRUE(chosen.empty());
    p.chips()[1]->clicked();
    EXPECT_EQ(chosen, (std::vector<std::string>{"t1"}));
}

TEST_F(WatermarkPickerTest, AnUnusableMarkWithoutImageIsShownLockedAndAnUnknownSelectionSelectsNothing) {
    WatermarkAsset noImage = mark("i0", "No image yet", WatermarkKind::image, "");
    WatermarkAsset lockedNoImage = noImage;
    lockedNoImage.id = "i1";
    lockedNoImage.usable = false;
    EXPECT_EQ(WatermarkPicker::offeredMarks({noImage, lockedNoImage}).size(), 1u);
    WatermarkPicker& p = show({noImage, lockedNoImage}, "gone");
    EXPECT_EQ(keysOf(p), (std::vector<std::string>{"watermark-option-quorvane", "watermark-option-i1", "watermark-option-none"}));
    for (Gtk::Button* b : p.chips()) EXPECT_FALSE(uitest::accessibleOf(*b).selected) << b->get_name();
}

TEST_F(WatermarkPickerTest, TheKeyboardReachesEveryTappableChipAndChooses) {
    WatermarkAsset locked = mark("s2", "Forum seal");
    locked.usable = false;
    WatermarkPicker& p = show({mark("m1", "Logo"), locked}, kQuorvaneMarkId);
    below->grab_focus();
    std::vector<std::string> reached;
    for (int i = 0; i < 6; ++i) {
        key(GDK_KEY_Tab);
        if (GtkWidget* f = focus()) reached.push_back(gtk_widget_get_name(f));
    }
    auto reachedKey = [&](const std::string& k) { return std::find(reached.begin(), reached.end(), k) != reached.end(); };
    EXPECT_TRUE(reachedKey("watermark-option-quorvane"));
    EXPECT_TRUE(reachedKey("watermark-option-m1"));
    EXPECT_TRUE(reachedKey("watermark-option-none"));
    EXPECT_FALSE(reachedKey("watermark-option-s2"));
    p.chips()[1]->grab_focus();
    key(GDK_KEY_space);
    EXPECT_EQ(chosen, (std::vector<std::string>{"m1"}));
}

}  // namespace
}  // namespace quorvane
