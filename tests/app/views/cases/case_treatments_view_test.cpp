// The case's treatments block on real widgets: what the catalogue decides
// is listed, the area chips, collapsing, what assistive technology reads,
// and the catalogue released with the last block.
#include "app/views/cases/case_treatments_view.h"

#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <stdexcept>

#include "app/repositories/treatments/treatments_provider.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using platform::Future;
using platform::Promise;

// Answers each catalogue load from a promise the test completes.
struct PendingCatalogue : TreatmentRepository {
    std::vector<Promise<std::vector<TreatmentModel>>> loads;

    Future<std::vector<TreatmentModel>> getAllTreatments() override {
        loads.emplace_back();
        return loads.back().future();
    }
    Future<CaseTreatmentModel> createCaseTreatment(CaseTreatmentModel) override { throw std::logic_error("unused"); }
    Future<std::map<std::string, std::vector<CaseTreatmentModel>>> getCaseTreatmentsBatch(
        std::vector<std::string>) override {
        throw std::logic_error("unused");
    }
    Future<std::vector<CaseTreatmentModel>> getAllCaseTreatments(std::string) override {
        throw std::logic_error("unused");
    }
    Future<bool> deleteCaseTreatments(std::string) override { throw std::logic_error("unused"); }
};

std::vector<TreatmentModel> catalogue() {
    return {{"t-crown", "Ceramic crown", "D2740", "restorative"},
            {"t-ext", "Simple extraction", "D7140", "surgery"},
            {"t-exam", "Periodic exam", "D0120", "diagnostic"}};
}

CaseTreatmentModel attached(std::string treatmentId, std::string areas) {
    CaseTreatmentModel t;
    t.id = "pt-" + treatmentId;
    t.treatmentId = std::move(treatmentId);
    t.areas = std::move(areas);
    t.postableId = "case-1";
    return t;
}

bool hasState(Gtk::Widget& w, AtkStateType type) {
    AtkStateSet* set = atk_object_ref_state_set(gtk_widget_get_accessible(w.gobj()));
    const bool has = atk_state_set_contains_state(set, type);
    g_object_unref(set);
    return has;
}

// The texts on screen inside `root`: labels shown with all their
// ancestors, icon glyphs left out.
std::vector<std::string> shownTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    uitest::forEachDescendant(root, [&](Gtk::Widget& w) {
        auto* label = dynamic_cast<Gtk::Label*>(&w);
        if (label && !dynamic_cast<MIcon*>(label) && label->is_visible()) out.push_back(label->get_text());
    });
    return out;
}

std::vector<std::string> chipTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (auto* chip : uitest::descendantsOf<MChip>(root)) out.push_back(chip->params().label);
    return out;
}

class CaseTreatmentsViewTest : public ::testing::Test {
protected:
    // Before the fixture's window is made.
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::shared_ptr<TreatmentRepository>(repo)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::ProviderScope::attach(window, *container);
        window.add(slot);
        window.show_all();
    }
    void TearDown() override { unmountAll(); }

    // Destroys every block in the window.
    void unmountAll() {
        for (Gtk::Widget* child : slot.get_children()) {
            slot.remove(*child);
            delete child;
        }
        loop.runUntilIdle();
    }

    CaseTreatmentsView& mount(std::vector<CaseTreatmentModel> treatments) {
        auto* view = new CaseTreatmentsView(std::move(treatments));
        slot.pack_start(*view, Gtk::PACK_SHRINK);
        view->show();
        loop.runUntilIdle();
        uitest::pumpGtk();
        return *view;
    }
    void answer(std::vector<TreatmentModel> list) {
        ASSERT_FALSE(repo->loads.empty());
        repo->loads.back().setValue(std::move(list));
        loop.runUntilIdle();
        uitest::pumpGtk();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<PendingCatalogue> repo = std::make_shared<PendingCatalogue>();
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::OffscreenWindow window;
    Gtk::Box slot{Gtk::ORIENTATION_VERTICAL};
};

TEST(CaseTreatmentAreaChips, TextsOfTheBackendsListForms) {
    struct Case {
        std::string areas;
        std::vector<std::string> chips;
    };
    const std::vector<Case> cases = {
        {"[3, 14]", {"#3", "#14"}},
        {"{UR,LL}", {"UR", "LL"}},
        {"[8,9]", {"#8", "#9"}},
        {"[ ]", {}},
        {"", {}},
        {"UL", {"UL"}},
        {"[3,,  ,14]", {"#3", "#14"}},
        {"{3A, 12}", {"3A", "#12"}},
    };
    for (const auto& c : cases) EXPECT_EQ(caseTreatmentAreaChips(c.areas), c.chips) << c.areas;
}

TEST(ShownCaseTreatments, CaseOrderWithTheCataloguesDisplayFields) {
    auto shown = shownCaseTreatments({attached("t-ext", "[17]"), attached("gone", "[2]"), attached("t-crown", "[3]")},
                                     catalogue());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].treatmentId, "t-ext");
    EXPECT_EQ(shown[0].treatmentName, "Simple extraction");
    EXPECT_EQ(shown[0].code, "D7140");
    EXPECT_EQ(shown[0].tag, "surgery");
    EXPECT_EQ(shown[0].id, "pt-t-ext");
    EXPECT_EQ(shown[0].postableId, "case-1");
    EXPECT_EQ(shown[1].treatmentName, "Ceramic crown");
    EXPECT_TRUE(shownCaseTreatments({attached("t-crown", "[3]")}, {}).empty());
}

TEST_F(CaseTreatmentsViewTest, ListsKnownTreatmentsWithAreaChipsOnceTheCatalogueLoads) {
    auto& view = mount({attached("t-crown", "[3, 14]"), attached("t-unknown", "[5]"), attached("t-ext", "{UR,LL}")});
    ASSERT_EQ(repo->loads.size(), 1u);
    // While the catalogue loads nothing is listed, only the header.
    EXPECT_TRUE(view.shown().empty());
    EXPECT_EQ(shownTexts(view), std::vector<std::string>{CaseTreatmentsView::kTitle});

    answer(catalogue());
    ASSERT_EQ(view.shown().size(), 2u);
    EXPECT_EQ(shownTexts(view), (std::vector<std::string>{CaseTreatmentsView::kTitle, "Ceramic crown", "#3", "#14",
                                                          "Simple extraction", "UR", "LL"}));
    EXPECT_EQ(chipTexts(view), (std::vector<std::string>{"#3", "#14", "UR", "LL"}));
    // The chips wrap 6 px apart each way, one row per treatment.
    auto rows = uitest::descendantsOf<platform::ChipRow>(view);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->items().size(), 2u);
    window.remove();
    auto [w, h] = uitest::renderToPng(slot, uitest::screenshotDir() + "/case_treatments_view.png", 360);
    window.add(slot);
    EXPECT_GT(h, 100);
}

TEST_F(CaseTreatmentsViewTest, AnUnknownTreatmentAloneLeavesOnlyTheHeader) {
    auto& view = mount({attached("t-unknown", "[5]")});
    answer(catalogue());
    EXPECT_TRUE(view.shown().empty());
    EXPECT_TRUE(chipTexts(view).empty());
    EXPECT_EQ(shownTexts(view), std::vector<std::string>{CaseTreatmentsView::kTitle});
}

TEST_F(CaseTreatmentsViewTest, AFailedCatalogueListsNothing) {
    auto& view = mount({attached("t-crown", "[3]")});
    repo->loads.back().setException(std::runtime_error("Failed to get all treatments (status: 503)"));
    loop.runUntilIdle();
    uitest::pumpGtk();
    EXPECT_TRUE(view.shown().empty());
    EXPECT_TRUE(chipTexts(view).empty());
}

TEST_F(CaseTreatmentsViewTest, TheHeaderCollapsesAndExpandsTheList) {
    auto& view = mount({attached("t-crown", "[3]")});
    answer(catalogue());
    EXPECT_TRUE(view.expanded()) << "open at first";
    EXPECT_TRUE(view.get_style_context()->has_class("expanded"));
    EXPECT_EQ(chipTexts(view).size(), 1u);

    view.header().activate();
    uitest::pumpGtk();
    EXPECT_FALSE(view.expanded());
    EXPECT_FALSE(view.get_style_context()->has_class("expanded"));
    EXPECT_EQ(shownTexts(view), std::vector<std::string>{CaseTreatmentsView::kTitle})
        << "only the header stays visible";
    EXPECT_FALSE(hasState(view.header(), ATK_STATE_EXPANDED));

    view.header().activate();
    uitest::pumpGtk();
    EXPECT_TRUE(view.expanded());
    EXPECT_EQ(shownTexts(view), (std::vector<std::string>{CaseTreatmentsView::kTitle, "Ceramic crown", "#3"}));
    EXPECT_TRUE(hasState(view.header(), ATK_STATE_EXPANDED));
}

TEST_F(CaseTreatmentsViewTest, AssistiveTechnologyReadsTheHeaderAndEachChip) {
    auto& view = mount({attached("t-crown", "[3, 14]")});
    answer(catalogue());
    auto header = uitest::accessibleOf(view.header());
    EXPECT_EQ(header.role, ATK_ROLE_TOGGLE_BUTTON);
    EXPECT_EQ(header.name, "Treatments/CDT codes");
    EXPECT_TRUE(hasState(view.header(), ATK_STATE_EXPANDABLE));
    EXPECT_TRUE(hasState(view.header(), ATK_STATE_EXPANDED));
    std::vector<std::string> names;
    for (auto* chip : uitest::descendantsOf<MChip>(view)) names.push_back(uitest::accessibleOf(*chip).name);
    EXPECT_EQ(names, (std::vector<std::string>{"#3", "#14"}));
}

TEST_F(CaseTreatmentsViewTest, TheCatalogueIsLoadedOnceForAllBlocksAndAgainAfterTheLastLeaves) {
    auto& first = mount({attached("t-crown", "[3]")});
    auto& second = mount({attached("t-ext", "[17]")});
    answer(catalogue());
    EXPECT_EQ(repo->loads.size(), 1u) << "blocks share one catalogue";
    EXPECT_EQ(first.shown().size(), 1u);
    EXPECT_EQ(second.shown().size(), 1u);

    unmountAll();
    EXPECT_FALSE(container->exists(treatmentsProvider.def())) << "released with the last block";

    auto& again = mount({attached("t-crown", "[3]")});
    EXPECT_EQ(repo->loads.size(), 2u) << "the next block starts a fresh load";
    EXPECT_TRUE(again.shown().empty());
    answer(catalogue());
    EXPECT_EQ(again.shown().size(), 1u);
}

}  // namespace
}  // namespace quorvane
