// The readiness and CE progress cards: the gaps' shortcuts and wording, the
// cleaned notes and the progress figures as tables, then the cards drawn in
// a window from a readiness answer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/views/settings/credentials/widgets/ce_progress_card.h"
#include "app/views/settings/credentials/widgets/readiness_card.h"
#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "platform/async/test_event_loop.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

ReadinessItem gap(std::string id, std::optional<std::string> detail = std::nullopt, std::string status = "gap",
                  std::optional<double> hours = std::nullopt) {
    ReadinessItem g;
    g.id = std::move(id);
    g.label = "Label of " + g.id;
    g.detail = std::move(detail);
    g.status = std::move(status);
    g.hoursNeeded = hours;
    return g;
}

TEST(GapHelpersTest, ShortcutsByIdPrefixAndHours) {
    struct Case {
        ReadinessItem gap;
        std::optional<GapAddTarget> target;
    };
    const Case cases[] = {
        {gap("license_on_file"), GapAddTarget{"state_license"}},
        {gap("cpr_current"), GapAddTarget{"life_support"}},
        {gap("dea_active"), GapAddTarget{"dea_registration"}},
        {gap("csrs_registered"), GapAddTarget{"pdmp_registration"}},
        {gap("ce_infection_control"), GapAddTarget{}},
        {gap("ethics_hours", std::nullopt, "gap", 2.0), GapAddTarget{}},
        {gap("malpractice_policy"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(gapAddTarget(c.gap), c.target) << c.gap.id;
}

TEST(GapHelpersTest, OverdueByStatusOrDetailInAnyCase) {
    EXPECT_TRUE(gapIsOverdue(gap("a", "Your licence EXPIRED in May.")));
    EXPECT_TRUE(gapIsOverdue(gap("a", std::nullopt, "overdue")));
    EXPECT_TRUE(gapIsOverdue(gap("a", "Payment is past due")));
    EXPECT_FALSE(gapIsOverdue(gap("a", "Due next month")));
    EXPECT_FALSE(gapIsOverdue(gap("a")));
}

TEST(GapHelpersTest, DetailWording) {
    struct Case {
        std::optional<std::string> detail;
        bool shortcut;
        std::string shown;
    };
    const Case cases[] = {
        {"1 more hours of infection control. Add it under Credentials & CE.", true,
         "1 more hour of infection control. Add."},
        {"1.0 more hours needed. Add it under Credentials & CE.", false, "1.0 more hour needed. Add."},
        {"2 more hours and 1.5 more hours to go", false, "2 more hours and 1.5 more hours to go"},
        {"Upload your licence.", true, "Upload your licence. Add."},
        {std::nullopt, true, "Add"},
        {"Ask your board.", false, "Ask your board."},
        {"11 more hours", false, "11 more hours"},
    };
    for (const auto& c : cases) EXPECT_EQ(gapDetailText(gap("g", c.detail), c.shortcut), c.shown);
}

TEST(GapHelpersTest, NotesLoseTheRenewalPromise) {
    EXPECT_EQ(readinessNotes({"Quorvane never submits a renewal.", "  Keep certificates four years. Quorvane never "
                              "submits a renewal.  ",
                              "", "Audits pick 5% of members."}),
              (std::vector<std::string>{"Keep certificates four years.", "Audits pick 5% of members."}));
}

CeSummary summary(std::optional<double> required, double counted, std::optional<int> year = 2026) {
    CeSummary s;
    s.requiredHours = required;
    s.countedHours = counted;
    s.year = year;
    return s;
}

TEST(CeProgressTest, Figures) {
    struct Case {
        CeSummary ce;
        bool ring;
        double fill;
        std::string figure, status;
    };
    CeSummary metByServer = summary(25, 10);
    metByServer.remainingHours = 0;
    CeSummary noYear = summary(25, 10, std::nullopt);
    const Case cases[] = {
        {summary(std::nullopt, 12), false, 0, "12 h", "Counted this year"},
        {summary(0, 12), false, 0, "12 h", "Counted this year"},
        {summary(25, 10), true, 0.4, "10 / 25 h", "15 h to go by Dec 31"},
        {summary(25, 30), true, 1, "30 / 25 h", "Requirement met"},
        {metByServer, true, 0.4, "10 / 25 h", "Requirement met"},
        {noYear, true, 0.4, "10 / 25 h", "15 h to go"},
    };
    for (const auto& c : cases) {
        const CeProgressFigures f = ceProgressFigures(c.ce);
        EXPECT_EQ(f.hasRequirement, c.ring) << c.figure;
        EXPECT_DOUBLE_EQ(f.ring, c.fill) << c.figure;
        EXPECT_EQ(f.figure, c.figure);
        EXPECT_EQ(f.status, c.status) << c.figure;
        EXPECT_EQ(f.drafts, "");
    }
    CeSummary drafts = summary(25, 10);
    drafts.draftCount = 1;
    drafts.draftHours = 1.5;
    EXPECT_EQ(ceProgressFigures(drafts).drafts, "1 draft entry (1.5 h) not counted until confirmed");
    drafts.draftCount = 2;
    drafts.draftHours = 3;
    EXPECT_EQ(ceProgressFigures(drafts).drafts, "2 draft entries (3 h) not counted until confirmed");
}

TEST(CeProgressTest, CategoriesTakeTheFirstRequirementNamingThem) {
    CredentialReadiness r;
    r.ce.hoursByCategory = {{"clinical", 6}, {"ethics", 0}, {"infection_control", 0}, {"controlled_substances", 3}};
    r.items = {gap("ce_controlled_substances", std::nullopt, "met", 3.0), gap("ce_clinical")};
    r.gaps = {gap("ce_infection_control", std::nullopt, "gap", 2.0), gap("ce_clinical_extra", std::nullopt, "gap", 9.0)};
    const auto progress = ceCategoryProgress(r);
    const std::vector<CeCategoryProgress> expected{
        {"clinical", 6, 9.0}, {"infection_control", 0, 2.0}, {"controlled_substances", 3, 3.0}};
    EXPECT_EQ(progress, expected);
}

TEST(CeProgressTest, ShortLabelsDaysDatesAndTitle) {
    EXPECT_EQ(shortCeCategoryLabel("controlled_substances", "Controlled substances"), "Prescribing");
    EXPECT_EQ(shortCeCategoryLabel("cpr_bls", "CPR"), "CPR/BLS");
    EXPECT_EQ(shortCeCategoryLabel("non_clinical", "Other"), "Practice mgmt");
    EXPECT_EQ(shortCeCategoryLabel("x", "Practice management"), "Practice mgmt");
    EXPECT_EQ(shortCeCategoryLabel("wellness", "Mental wellness"), "Mental health");
    EXPECT_EQ(shortCeCategoryLabel("clinical", "Clinical dentistry"), "Clinical dentistry");
    EXPECT_EQ(relativeDays(-3), "3d overdue");
    EXPECT_EQ(relativeDays(0), "today");
    EXPECT_EQ(relativeDays(12), "in 12d");
    const platform::CivilDate today(2026, 6, 1);
    EXPECT_EQ(ceShortDate("2026-03-05", today), "Mar 5");
    EXPECT_EQ(ceShortDate("2027-03-05", today), "Mar 5, 2027");
    EXPECT_EQ(ceShortDate("soon", today), "-");
    EXPECT_EQ(ceShortDate(std::nullopt, today), "-");
    EXPECT_EQ(ceRulesTitle(" NC "), "NC rules and audits");
    EXPECT_EQ(ceRulesTitle("  "), "Rules and audits");
    EXPECT_EQ(ceRulesTitle(std::nullopt), "Rules and audits");
}

class ReadinessCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        // The app's own style sheets, as the program applies them.
        (void)AppTheme::light();
        ThemeStyle::instance().setFrameDriven(false);
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override { window.reset(); }
    template <class W>
    W& show(W* widget, int width = 840) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*widget);
        window->add(*host);
        window->show_all();
        viewtest::paintFrames(*window, loop, 2);
        return *widget;
    }
    std::vector<std::string> texts() { return viewtest::labelTextsUnder(window.get()); }
    bool shows(const std::string& text) {
        for (const auto& t : texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ReadinessCardsTest, RingClampsItsFillButNotItsText) {
    for (const auto& [score, fill, text] : {std::tuple{112, 1.0, "112%"}, std::tuple{-5, 0.0, "-5%"},
                                            std::tuple{60, 0.6, "60%"}}) {
        CredentialReadiness r;
        r.scorePercent = score;
        auto& card = show(Gtk::make_managed<ReadinessCard>(r, nullptr));
        EXPECT_DOUBLE_EQ(card.ring().value(), fill);
        EXPECT_EQ(card.ring().centreText(), text);
        EXPECT_TRUE(shows("Renewal readiness"));
    }
}

TEST_F(ReadinessCardsTest, AuditBadgeByReadinessAndMissingCertificates) {
    CredentialReadiness r;
    r.auditReady = true;
    r.satisfied = 5;
    r.required = 5;
    r.missingCertificates = {MissingCertificate{"m1"}};
    show(Gtk::make_managed<ReadinessCard>(r, nullptr));
    EXPECT_TRUE(shows("Audit-ready"));
    EXPECT_TRUE(shows("5 of 5 done"));
    r.gaps = {gap("x")};
    r.missingCertificates = {MissingCertificate{"m1"}, MissingCertificate{"m2"}};
    show(Gtk::make_managed<ReadinessCard>(r, nullptr));
    EXPECT_FALSE(shows("Audit-ready"));
    EXPECT_TRUE(shows("2 entries missing certificates"));
    r.missingCertificates.resize(1);
    show(Gtk::make_managed<ReadinessCard>(r, nullptr));
    EXPECT_TRUE(shows("1 entry missing a certificate"));
    r.missingCertificates.clear();
    r.auditReady = false;
    show(Gtk::make_managed<ReadinessCard>(r, nullptr));
    EXPECT_TRUE(viewtest::findAll(window.get(), "credentialVault.auditBadge").empty());
}

TEST_F(ReadinessCardsTest, GapsWithAShortcutAreButtonsAndOthersAreNot) {
    CredentialReadiness r;
    r.cycle.phase = "renewal_window";
    r.gaps = {gap("ce_infection_control", "1 more hours of infection control. Add it under Credentials & CE."),
              gap("dea_active", "Your DEA registration expired."), gap("malpractice_policy", "Ask your carrier.")};
    r.items = {gap("license_on_file", std::nullopt, "met"), gap("cpr_current", std::nullopt, "met")};
    std::vector<std::string> tapped;
    show(Gtk::make_managed<ReadinessCard>(r, [&](const ReadinessItem& g) { tapped.push_back(g.id); }));
    EXPECT_TRUE(shows("Renewal window open"));
    EXPECT_FALSE(shows("Renewal due"));
    EXPECT_TRUE(shows("What is left (3)"));
    EXPECT_TRUE(shows("To do \u00b7 1 more hour of infection control. Add."));
    EXPECT_TRUE(shows("Overdue \u00b7 Your DEA registration expired. Add."));
    EXPECT_TRUE(shows("To do \u00b7 Ask your carrier."));
    auto* ce = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.gap.ce_infection_control");
    auto* dea = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.gap.dea_active");
    ASSERT_NE(ce, nullptr);
    ASSERT_NE(dea, nullptr);
    EXPECT_TRUE(ce->get_can_focus());
    EXPECT_TRUE(viewtest::findAll(window.get(), "credentialVault.gap.malpractice_policy").empty());
    ce->clicked();
    dea->clicked();
    EXPECT_EQ(tapped, (std::vector<std::string>{"ce_infection_control", "dea_active"}));
    auto* done = viewtest::mappedOf<Gtk::Expander>(window.get(), "credentialVault.readiness.done");
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->get_expanded());
    EXPECT_EQ(done->get_label(), "Done (2)");
}

CredentialReadiness progressReadiness() {
    CredentialReadiness r;
    r.jurisdiction = "NC";
    r.ce = summary(25, 10);
    r.ce.hoursByCategory = {{"controlled_substances", 3}, {"infection_control", 0}, {"ethics", 0}};
    r.gaps = {gap("ce_infection_control", std::nullopt, "gap", 2.0)};
    r.deadlines = {ReadinessDeadline{"d1", "Renewal due", "2026-07-01", 30},
                   ReadinessDeadline{"d2", "Second", "2026-08-01", 5}, ReadinessDeadline{"d3", "Third", "2027-01-31", -2},
                   ReadinessDeadline{"d4", "Fourth", "2027-02-01", 200}, ReadinessDeadline{"d5", "Fifth", std::nullopt, {}}};
    r.notes = {"Quorvane never submits a renewal.", "Keep certificates for four years."};
    return r;
}

TEST_F(ReadinessCardsTest, ProgressCardShowsTheYearCategoriesAndThreeDeadlines) {
    const CredentialReadiness r = progressReadiness();
    auto label = [](const std::string& key) { return key == "infection_control" ? "Infection control" : key; };
    auto& card = show(Gtk::make_managed<CeProgressCard>(r, label, [] { return platform::CivilDate(2026, 6, 1); }));
    viewtest::screenshotIfAsked(*window, "ce_progress_card_840");
    EXPECT_TRUE(shows("CE hours (2026)"));
    EXPECT_TRUE(shows("10 / 25 h"));
    EXPECT_TRUE(shows("15 h to go by Dec 31"));
    ASSERT_NE(card.ring(), nullptr);
    EXPECT_DOUBLE_EQ(card.ring()->value(), 0.4);
    EXPECT_FALSE(viewtest::findAll(window.get(), "credentialVault.ceCategory.controlled_substances").empty());
    EXPECT_FALSE(viewtest::findAll(window.get(), "credentialVault.ceCategory.infection_control").empty());
    EXPECT_TRUE(viewtest::findAll(window.get(), "credentialVault.ceCategory.ethics").empty());
    EXPECT_TRUE(shows("Prescribing 3"));
    EXPECT_TRUE(shows("Infection control 0 / 2"));
    EXPECT_TRUE(shows("Renewal due"));
    EXPECT_TRUE(shows("Third"));
    EXPECT_FALSE(shows("Fourth"));
    ASSERT_EQ(card.deadlineDays().size(), 3u);
    EXPECT_TRUE(card.deadlineDays()[0]->get_style_context()->has_class("ce-deadline-urgent")) << "30 days";
    EXPECT_FALSE(card.deadlineDays()[2]->get_style_context()->has_class("ce-deadline-urgent"))
        << "only the first row warns";
    EXPECT_TRUE(shows("Jul 1"));
    EXPECT_TRUE(shows("Jan 31, 2027"));
    EXPECT_TRUE(shows("2d overdue"));
    EXPECT_TRUE(shows("NC rules and audits"));
    EXPECT_GE(card.rulesRow().get_allocated_height(), 48);

    CredentialReadiness later = r;
    later.deadlines[0].daysUntil = 31;
    auto& calm = show(Gtk::make_managed<CeProgressCard>(later, nullptr));
    EXPECT_FALSE(calm.deadlineDays()[0]->get_style_context()->has_class("ce-deadline-urgent")) << "31 days";
}

TEST_F(ReadinessCardsTest, RulesSheetEndsWithThePromiseOnceInItalics) {
    auto& card = show(Gtk::make_managed<CeProgressCard>(progressReadiness(), nullptr));
    card.rulesRow().clicked();
    viewtest::paintFrames(*window, loop, 3);
    ASSERT_FALSE(viewtest::findAll(window.get(), "credentialVault.ceRulesSheet").empty());
    viewtest::screenshotIfAsked(*window, "ce_rules_sheet_840");
    EXPECT_TRUE(shows("Keep certificates for four years."));
    int promises = 0;
    for (const auto& t : texts())
        if (t.find("Quorvane never submits a renewal.") != std::string::npos) ++promises;
    EXPECT_EQ(promises, 1);
    auto* promise = viewtest::mappedOf<Gtk::Label>(window.get(), "credentialVault.ceRulesPromise");
    ASSERT_NE(promise, nullptr);
    EXPECT_EQ(promise->get_label(), "<i>Quorvane never submits a renewal.</i>");
}

TEST_F(ReadinessCardsTest, NoRequirementNoRing) {
    CredentialReadiness r;
    r.ce = summary(std::nullopt, 12, std::nullopt);
    auto& card = show(Gtk::make_managed<CeProgressCard>(r, nullptr));
    EXPECT_EQ(card.ring(), nullptr);
    EXPECT_TRUE(shows("CE hours"));
    EXPECT_TRUE(shows("12 h"));
    EXPECT_TRUE(shows("Counted this year"));
    EXPECT_TRUE(shows("Rules and audits"));
}

}  // namespace
}  // namespace quorvane
