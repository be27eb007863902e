// The review page of a capture in a real window over a fake vault: the
// summary while reading and after, the rows grouped by year, the look
// sheet, saving in full and in part, adding more, and what leaving does.
#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/settings/credentials/bulk/ce_fake_vault.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using cetest::FakeVault;
using cetest::fileNamed;
using cetest::kToday;

VaultCatalog catalog() {
    VaultCatalog c;
    c.ceCategories = {{"clinical", "Clinical"}, {"ethics", "Ethics"}};
    return c;
}

class CeBulkReviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(vaultCatalogProvider.overrideWithValue(catalog()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        controller = CeBulkController::create(fake.vault(), "home", nullptr, [] { return kToday; });
    }
    void TearDown() override {
        window.reset();
        controller.reset();
        container.reset();
        loop.runUntilIdle();
    }
    CeBulkReviewPage& open(CeBulkReviewPage::PickMore pickMore = nullptr, bool withDialog = false) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 800);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        overlays = Gtk::make_managed<platform::OverlayHost>();
        CeBulkReviewPage::Params p;
        p.controller = controller;
        p.pickMore = std::move(pickMore);
        p.close = [this] { ++closes; };
        if (!withDialog)
            p.attest = [this](std::size_t count) {
                asked.push_back(count);
                return platform::makeReadyFuture(attestAnswer);
            };
        page = Gtk::make_managed<CeBulkReviewPage>(*container, std::move(p));
        overlays->add(*page);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        viewtest::settle(loop);
        return *page;
    }
    void add(std::initializer_list<std::string> names) {
        std::vector<CeCaptureFile> files;
        for (const auto& n : names) files.push_back(fileNamed(n));
        controller->addFiles(std::move(files), "file");
        viewtest::settle(loop);
    }
    CeBulkItemPtr named(const std::string& name) {
        for (const auto& i : controller->items())
            if (i->file.name == name) return i;
        return nullptr;
    }
    // The list lays its rows out in the display's next frame; a wake-up
    // keeps the wait bounded.
    void nextFrame() {
        viewtest::settle(loop, 1);
        const guint wake = g_timeout_add(50, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
        gtk_main_iteration_do(TRUE);
        g_source_remove(wake);
        viewtest::settle(loop, 1);
    }
    // Rows are built once the list has been laid out.
    CeBulkRow* rowOf(const CeBulkItemPtr& item) {
        for (int i = 0; i < 40 && !page->row(item->id); ++i) nextFrame();
        return page->row(item->id);
    }
    Gtk::Label* header(const std::string& key) {
        for (int i = 0; i < 40 && !page->list().rowContent(key); ++i) nextFrame();
        return dynamic_cast<Gtk::Label*>(page->list().rowContent(key));
    }
    CeBulkLookSheet* sheet() { return find(*window); }
    CeBulkLookSheet* find(Gtk::Widget& w) {
        if (auto* s = dynamic_cast<CeBulkLookSheet*>(&w)) return s;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children())
                if (auto* s = find(*child)) return s;
        return nullptr;
    }

    platform::TestEventLoop loop;
    FakeVault fake;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<CeBulkController> controller;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::OverlayHost* overlays = nullptr;
    CeBulkReviewPage* page = nullptr;
    int closes = 0;
    std::vector<std::size_t> asked;
    bool attestAnswer = true;
};

TEST_F(CeBulkReviewPageTest, ReadingShowsProgressThenTheSummaryAndTheYearGroups) {
    fake.hold = true;
    fake.readings["b.pdf"] = {.title = "Radiation safety", .date = "2025-06-01"};
    fake.readings["c.pdf"] = {.title = "Sleep apnoea", .date = std::nullopt};
    auto& p = open();
    add({"a.pdf", "b.pdf", "c.pdf"});
    EXPECT_EQ(p.summary().get_text(), "Reading 3 certificates... 0 done");
    EXPECT_TRUE(p.progress().get_visible());
    EXPECT_FALSE(p.saveButton().get_visible());
    EXPECT_FALSE(p.detailsButton().get_visible());
    EXPECT_EQ(p.list().keys().size(), 1u) << "no rows while reading";
    fake.releaseUntil(loop, [&] { return controller->readingCount() == 0; });
    viewtest::settle(loop);
    EXPECT_EQ(p.summary().get_text(), "2 ready · 1 needs a look");
    EXPECT_FALSE(p.progress().get_visible());
    EXPECT_TRUE(p.lookButton().get_visible());
    EXPECT_EQ(p.lookButton().get_label(), "Look at 1");
    EXPECT_EQ(p.saveButton().get_label(), "Save 2");
    EXPECT_TRUE(p.saveButton().get_sensitive());
    EXPECT_EQ(p.detailsButton().get_label(), "Review details");
    p.detailsButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(p.detailsButton().get_label(), "Hide details");
    const auto a = named("a.pdf"), b = named("b.pdf"), c = named("c.pdf");
    const std::vector<std::string> keys = {"summary",
                                           "ceBulk.group.none",
                                           "item." + std::to_string(c->id),
                                           "ceBulk.group.2026",
                                           "item." + std::to_string(a->id),
                                           "ceBulk.group.2025",
                                           "item." + std::to_string(b->id)};
    EXPECT_EQ(p.list().keys(), keys);
    auto* header = this->header("ceBulk.group.none");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->get_text(), "Needs a date");
    EXPECT_TRUE(header->get_style_context()->has_class("ce-bulk-warning"));
    header = this->header("ceBulk.group.2026");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->get_text(), "2026 · 2 h");
    CeBulkRow* row = rowOf(a);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title().get_text(), "Course a.pdf");
    EXPECT_EQ(row->detail().get_name(), "ceBulk.hours." + std::to_string(a->id));
    EXPECT_NE(row->detail().get_text().find("2 h · Clinical"), std::string::npos) << row->detail().get_text();
    EXPECT_EQ(row->status().get_text(), "Ready");
    EXPECT_TRUE(row->check().get_active());
    CeBulkRow* undated = rowOf(c);
    ASSERT_NE(undated, nullptr);
    EXPECT_EQ(undated->status().get_text(), "Needs a look");
    EXPECT_EQ(undated->note().get_text(), "Date missing");
    EXPECT_FALSE(undated->check().get_sensitive()) << "a reading without its date cannot be ticked";
    // Unticking one lowers the save count.
    row->check().set_active(false);
    viewtest::settle(loop);
    EXPECT_FALSE(a->checked);
    EXPECT_EQ(p.saveButton().get_label(), "Save 1");
    undated->editButton().clicked();
    for (const auto& [w, h] : {std::pair{1440, 900}, std::pair{900, 800}}) {
        window->resize(w, h);
        nextFrame();
        nextFrame();
        viewtest::screenshotIfAsked(*window, "ce-bulk-review-" + std::to_string(w));
    }
}

TEST_F(CeBulkReviewPageTest, AFailedReadOffersRetryAndRemove) {
    fake.refusedReads.insert("bad.pdf");
    auto& p = open();
    add({"bad.pdf"});
    EXPECT_EQ(p.summary().get_text(), "0 ready · 1 failed");
    p.toggleDetails();
    viewtest::settle(loop);
    const auto bad = named("bad.pdf");
    CeBulkRow* row = rowOf(bad);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status().get_text(), "Failed");
    EXPECT_TRUE(row->retryButton().get_visible());
    EXPECT_EQ(row->retryButton().get_name(), "ceBulk.retry." + std::to_string(bad->id));
    EXPECT_FALSE(row->editButton().get_visible());
    row->retryButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(p.summary().get_text(), "1 ready");
    ASSERT_NE(rowOf(bad), nullptr);
    EXPECT_EQ(rowOf(bad)->status().get_text(), "Ready");
}

TEST_F(CeBulkReviewPageTest, TheLookSheetWalksTheUncertainReadingsAndAnEditFixesOne) {
    fake.readings["a.pdf"] = {.title = "Sedation", .hours = 0};
    fake.readings["b.pdf"] = {.title = "Ethics in practice", .hours = 0};
    auto& p = open();
    add({"a.pdf", "b.pdf", "c.pdf"});
    EXPECT_EQ(p.summary().get_text(), "1 ready · 2 need a look");
    EXPECT_EQ(p.lookButton().get_label(), "Look at 2");
    p.lookButton().clicked();
    viewtest::settle(loop);
    CeBulkLookSheet* s = sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->step().get_text(), "1 of 2");
    EXPECT_EQ(s->reason().get_text(), "Hours missing");
    EXPECT_EQ(s->next().get_label(), "Next");
    ASSERT_NE(s->editor(), nullptr);
    s->editor()->hours().set_text("2.5");
    viewtest::settle(loop);
    EXPECT_FALSE(s->reason().get_visible()) << "the reason goes once the hours are there";
    EXPECT_EQ(named("a.pdf")->hoursText, "2.5");
    s->next().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(s->step().get_text(), "2 of 2");
    EXPECT_EQ(s->next().get_label(), "Done");
    s->next().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(p.summary().get_text(), "2 ready · 1 needs a look");
}

TEST_F(CeBulkReviewPageTest, TheEditorAppliesEachFieldAndKeepsUnknownCategories) {
    fake.readings["a.pdf"] = {.title = "Imaging", .category = "radiology"};
    auto& p = open();
    add({"a.pdf"});
    p.toggleDetails();
    viewtest::settle(loop);
    const auto a = named("a.pdf");
    CeBulkRow* row = rowOf(a);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->editButton().get_tooltip_text(), "Edit");
    row->editButton().clicked();
    viewtest::settle(loop);
    row = rowOf(a);
    ASSERT_NE(row->editor(), nullptr);
    EXPECT_EQ(row->editButton().get_tooltip_text(), "Close");
    CeBulkEditor& e = *row->editor();
    e.course().set_text("Sedation update");
    viewtest::settle(loop);
    EXPECT_EQ(a->title, "Sedation update");
    // The row bound again but its editor stayed, so typing goes on.
    EXPECT_EQ(rowOf(a)->editor(), &e);
    EXPECT_EQ(rowOf(a)->title().get_text(), "Sedation update");
    e.provider().set_text("Dental Board");
    viewtest::settle(loop);
    EXPECT_EQ(a->provider, "Dental Board");
    EXPECT_EQ(e.category().get_active_id(), "radiology");
    EXPECT_EQ(e.category().get_active_text(), "Radiology");
    e.category().set_active_id("ethics");
    viewtest::settle(loop);
    EXPECT_EQ(a->category, std::optional<std::string>("ethics"));
    e.removeButton().clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(controller->items().empty());
    EXPECT_TRUE(p.emptyLabel().get_visible());
    EXPECT_EQ(p.emptyLabel().get_text(), "Nothing left to review.");
    EXPECT_TRUE(p.addMoreButton().get_visible());
    EXPECT_EQ(p.saveButton().get_label(), "Save 0");
    EXPECT_FALSE(p.saveButton().get_sensitive());
}

TEST_F(CeBulkReviewPageTest, CategoryChoicesAddTheItemsOwn) {
    const VaultCatalog c = catalog();
    using Choices = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ceBulkCategoryChoices(&c, std::string("clinical")), (Choices{{"clinical", "Clinical"}, {"ethics", "Ethics"}}));
    EXPECT_EQ(ceBulkCategoryChoices(&c, std::string("infection_control")),
              (Choices{{"clinical", "Clinical"}, {"ethics", "Ethics"}, {"infection_control", "Infection control"}}));
    EXPECT_EQ(ceBulkCategoryChoices(nullptr, std::string("ethics")), (Choices{{"ethics", "ethics"}}));
    EXPECT_TRUE(ceBulkCategoryChoices(nullptr, std::nullopt).empty());
}

TEST_F(CeBulkReviewPageTest, APartialSaveReportsTheCountsAndAFullOneCloses) {
    fake.refusedSaves.insert("entry:d.pdf");
    auto& p = open();
    add({"a.pdf", "b.pdf", "c.pdf", "d.pdf"});
    EXPECT_EQ(p.saveButton().get_label(), "Save 4");
    fake.hold = true;
    auto saving = p.saveAll();
    viewtest::settle(loop);
    EXPECT_TRUE(p.saving());
    EXPECT_FALSE(p.saveButton().get_sensitive());
    EXPECT_FALSE(p.addMoreButton().get_sensitive());
    fake.releaseUntil(loop, [&] { return saving.isReady(); });
    viewtest::settle(loop);
    ASSERT_TRUE(saving.isReady());
    EXPECT_FALSE(p.saving());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(snackbars->currentMessage(), "Saved 3. 1 did not save.");
    p.toggleDetails();
    viewtest::settle(loop);
    const auto d = named("d.pdf");
    CeBulkRow* row = rowOf(d);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status().get_text(), "Not saved");
    EXPECT_EQ(row->note().get_text(), "Hours are out of range.");
    EXPECT_TRUE(row->check().get_active()) << "a failed save stays ticked for the next";
    EXPECT_EQ(p.saveButton().get_label(), "Save 1");
    fake.refusedSaves.clear();
    fake.hold = false;
    auto again = p.saveAll();
    ASSERT_TRUE(loop.runUntil([&] { return again.isReady(); }));
    EXPECT_EQ(closes, 1) << "everything saved closes the page";
}

TEST_F(CeBulkReviewPageTest, AddMoreAddsCapsAndReportsAFailedPicker) {
    std::function<platform::Future<std::optional<std::vector<CeCaptureFile>>>()> next;
    auto& p = open([&] { return next(); });
    add({"a.pdf"});
    next = [] {
        return platform::makeReadyFuture(std::optional<std::vector<CeCaptureFile>>(std::vector{fileNamed("b.pdf")}));
    };
    attestAnswer = false;
    p.addMoreButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(asked, (std::vector<std::size_t>{1}));
    EXPECT_EQ(controller->items().size(), 1u) << "declined, nothing is added";
    EXPECT_TRUE(fake.uploads.size() == 1u);
    attestAnswer = true;
    p.addMoreButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(controller->items().size(), 2u);
    EXPECT_EQ(controller->items().back()->method, "file");
    next = [] {
        return platform::makeFailedFuture<std::optional<std::vector<CeCaptureFile>>>(std::runtime_error("no portal"));
    };
    p.addMoreButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "Could not open those files.");
    EXPECT_EQ(controller->items().size(), 2u);
    next = [] {
        std::vector<CeCaptureFile> many;
        for (int i = 0; i < 120; ++i) many.push_back(fileNamed("m" + std::to_string(i) + ".pdf"));
        return platform::makeReadyFuture(std::optional<std::vector<CeCaptureFile>>(std::move(many)));
    };
    p.addMoreButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller->items().size(), 100u);
    EXPECT_EQ(asked.back(), 120u);
    EXPECT_EQ(snackbars->currentMessage(), "Up to 100 certificates at a time. Added the first 98.");
    snackbars->clearSnackbars();
    viewtest::settle(loop);
    EXPECT_FALSE(p.addMoreButton().get_visible()) << "a full batch takes no more";
    controller->remove(controller->items().back());
    viewtest::settle(loop);
    EXPECT_TRUE(p.addMoreButton().get_visible());
}

TEST_F(CeBulkReviewPageTest, AddMoreAsksThePatientInformationQuestionInItsDialog) {
    auto& p = open(
        [] {
            return platform::makeReadyFuture(
                std::optional<std::vector<CeCaptureFile>>(std::vector{fileNamed("b.pdf"), fileNamed("c.pdf")}));
        },
        true);
    add({"a.pdf"});
    p.addMoreButton().clicked();
    viewtest::settle(loop);
    CeAttestDialog* dialog = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (auto* d = dynamic_cast<CeAttestDialog*>(&w)) dialog = d;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children()) find(*child);
    };
    find(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title().get_text(), "Read 2 certificates");
    EXPECT_EQ(controller->items().size(), 1u) << "nothing is added before the answer";
    dialog->attest().set_active(true);
    dialog->continueButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller->items().size(), 3u);
}

TEST_F(CeBulkReviewPageTest, AChangeBindsOnlyTheRowsItChanged) {
    auto& p = open();
    std::vector<CeCaptureFile> files;
    for (int i = 0; i < 8; ++i) files.push_back(fileNamed("f" + std::to_string(i) + ".pdf"));
    controller->addFiles(std::move(files), "file");
    viewtest::settle(loop);
    p.toggleDetails();
    viewtest::settle(loop);
    ASSERT_NE(rowOf(controller->items()[3]), nullptr);
    const std::size_t before = p.rowBinds();
    controller->setChecked(controller->items()[3], false);
    viewtest::settle(loop);
    EXPECT_EQ(p.rowBinds() - before, 1u);
}

TEST_F(CeBulkReviewPageTest, LeavingDiscardsTheUnsavedDraftsAndDisposes) {
    open();
    add({"a.pdf", "b.pdf"});
    window.reset();
    loop.runUntilIdle();
    EXPECT_TRUE(controller->disposed());
    EXPECT_EQ(fake.removed, (std::vector<std::string>{"entry:a.pdf", "entry:b.pdf"}));
}

}  // namespace
}  // namespace quorvane
