// The credential form, the detail page and the overview's cards in a window
// against the local backend in this process, signed in as the demo member:
// scan-to-fill with a training certificate and with another file, the
// detail's masked number masked again after an attach, a rule facts save
// the backend refuses then retried, and a refused sharing change.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/credential_detail_page.h"
#include "app/views/settings/credentials/credential_form_page.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/rule_facts_card.h"
#include "app/views/settings/credentials/widgets/sharing_card.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

class CredentialScreensDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        backend.start(loop);
        ASSERT_TRUE(backend.session.bearer);
        platform::StorageUploadOptions upload;
        upload.httpsOnly = false;
        vault = std::make_shared<CredentialVaultApi>(backend.api, platform::createStorageUploadVexo(upload));
        SpaceModel own;
        own.id = devserver::demoSpaceId("reyes-dental");
        own.name = "Reyes Dental";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(credentialVaultApiProvider.overrideWithValue(vault));
        o.overrides.push_back(currentUserIdProvider.overrideWith([](platform::Ref) -> std::optional<std::string> {
            return devserver::demoMemberId("dana-reyes");
        }));
        o.overrides.push_back(credentialPracticeSpacesProvider.overrideWithValue(std::vector<SpaceModel>{own}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        backend.server.reset();
    }
    template <class W>
    W& show(W* widget) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snacks = Gtk::make_managed<platform::SnackbarHost>();
        snacks->add(*widget);
        host->add(*snacks);
        window->add(*host);
        window->show_all();
        viewtest::settle(loop);
        return *widget;
    }
    template <class P>
    bool settleOn(P done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            loop.runUntil([&] { return done(); }, std::chrono::milliseconds(10));
            loop.advanceOpen(std::chrono::milliseconds(20));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    // Stores a small PDF titled `title` through the vault, as the dialog would.
    CredentialFormPage::Upload uploadTitled(std::string title) {
        return [this, title](Gtk::Widget&, const std::string&, const std::string&) {
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'%', 'P', 'D', 'F'});
            return CredentialVaultApi::uploadDocument(vault, "application/pdf", bytes, title)
                .then([](const VaultDocument& d) { return std::optional<VaultDocument>(d); });
        };
    }
    bool shows(const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(window.get()))
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<CredentialVaultApi> vault;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
};

TEST_F(CredentialScreensDevserverTest, ScanFillsTheFormFromATrainingCertificate) {
    CredentialFormPage::Hooks hooks;
    hooks.upload = uploadTitled("Infection control certificate");
    auto& form = show(Gtk::make_managed<CredentialFormPage>(*container, std::nullopt, std::nullopt, std::nullopt, hooks));
    ASSERT_TRUE(settleOn([&] { return form.shownState() == "form" && form.scanButton(); }));
    form.scanButton()->clicked();
    ASSERT_TRUE(settleOn([&] { return !form.lastNotice().empty(); }));
    EXPECT_EQ(form.lastNotice(), "Filled from your certificate. Check it, then save.");
    EXPECT_EQ(form.values().kind, "training");
    EXPECT_EQ(form.values().trainingTopic, "infection_control");
    EXPECT_EQ(form.nameEntry().get_text(), "Infection control training");
    EXPECT_EQ(form.issuerEntry().get_text(), "Quorvane Learning");
    EXPECT_TRUE(form.values().issuedOn.has_value());
    ASSERT_TRUE(form.values().documentId.has_value());
    EXPECT_TRUE(shows("Infection control certificate"));
}

TEST_F(CredentialScreensDevserverTest, ScanOfAnotherFileSaysSoAndKeepsItAttached) {
    CredentialFormPage::Hooks hooks;
    hooks.upload = uploadTitled("March invoice");
    auto& form = show(Gtk::make_managed<CredentialFormPage>(*container, std::nullopt, std::nullopt, std::nullopt, hooks));
    ASSERT_TRUE(settleOn([&] { return form.shownState() == "form" && form.scanButton(); }));
    form.nameEntry().set_text("My own words");
    form.scanButton()->clicked();
    ASSERT_TRUE(settleOn([&] { return !form.lastNotice().empty(); }));
    EXPECT_EQ(form.lastNotice(),
              "This does not look like a training or CPR certificate. The file is attached; fill in the form by hand.");
    EXPECT_TRUE(form.values().documentId.has_value());
    EXPECT_EQ(form.nameEntry().get_text(), "My own words");
    EXPECT_EQ(form.values().kind, std::nullopt);
}

TEST_F(CredentialScreensDevserverTest, TheDetailMasksTheNumberAgainAfterAnAttach) {
    CredentialDetailPage::Hooks hooks;
    hooks.upload = uploadTitled("NC license, front");
    auto& page = show(Gtk::make_managed<CredentialDetailPage>(
        *container, devserver::demoId("credential", "dana-reyes-nc-license"), hooks));
    ASSERT_TRUE(settleOn([&] { return page.shownState() == "data" && page.numberToggle(); }));
    auto number = [&] {
        auto all = viewtest::findAll(window.get(), "credentialVault.numberValue");
        return all.empty() ? std::string() : std::string(static_cast<Gtk::Label*>(all.front())->get_text());
    };
    EXPECT_NE(number(), "NC-0012345");
    EXPECT_FALSE(shows("NC-0012345"));
    page.numberToggle()->clicked();
    ASSERT_TRUE(settleOn([&] { return number() == "NC-0012345"; }));
    page.attachButton()->clicked();
    ASSERT_TRUE(settleOn([&] { return page.shownState() == "data" && page.viewButton() && !page.busy(); }));
    EXPECT_FALSE(page.numberShown());
    EXPECT_NE(number(), "NC-0012345");
    EXPECT_TRUE(shows("Document on file"));
    EXPECT_TRUE(shows("Replace document"));
}

TEST_F(CredentialScreensDevserverTest, ARefusedRuleFactsSaveIsPutBackAndRetrySavesIt) {
    backend.server->faults().failNext("PUT", "/api/credentials/profile", 500, 1);
    auto& card = show(Gtk::make_managed<RuleFactsCard>(*container));
    ASSERT_TRUE(settleOn([&] { return card.prescribesChoice() != nullptr; }));
    card.prescribesChoice()->set_active_id("yes");
    ASSERT_TRUE(settleOn([&] { return card.saveState() == RuleFactsSaveState::failed; }));
    EXPECT_TRUE(shows("Not saved"));
    ASSERT_TRUE(settleOn([&] { return card.prescribesChoice() != nullptr; }));
    EXPECT_EQ(card.prescribesChoice()->get_active_id(), "unanswered");
    EXPECT_EQ(snacks->currentMessage().rfind("Could not save. ", 0), 0u) << snacks->currentMessage();
    Gtk::Button* retry = nullptr;
    std::vector<Gtk::Widget*> todo{window.get()};
    while (!todo.empty() && !retry) {
        Gtk::Widget* w = todo.back();
        todo.pop_back();
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped() && b->get_label() == "Retry") retry = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) todo.push_back(child);
    }
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(settleOn([&] { return card.saveState() == RuleFactsSaveState::saved; }));
    ASSERT_TRUE(settleOn([&] { return card.prescribesChoice() && card.prescribesChoice()->get_active_id() == "yes"; }));
    auto profile = vault->getRuleProfile();
    ASSERT_TRUE(settleOn([&] { return profile.isReady(); }));
    EXPECT_EQ(profile.get().prescribesControlled, true);
}

TEST_F(CredentialScreensDevserverTest, ARefusedSharingChangeKeepsTheSwitchAsLoaded) {
    const std::string own = devserver::demoSpaceId("reyes-dental");
    backend.server->faults().failNext("PUT", "/api/credentials/sharing/:spaceId", 500, 1);
    auto& card = show(Gtk::make_managed<SharingCard>(*container));
    ASSERT_TRUE(settleOn([&] { return card.switchFor(own) != nullptr; })) << [&] {
        std::string all;
        for (const auto& t : viewtest::labelTextsUnder(window.get())) all += t + " | ";
        return all;
    }();
    ASSERT_TRUE(card.switchFor(own)->get_active()) << "the seeded consent";
    card.switchFor(own)->set_active(false);
    ASSERT_TRUE(settleOn([&] { return !card.lastNotice().empty() && !card.sending(own); }));
    ASSERT_TRUE(settleOn([&] { return card.switchFor(own) != nullptr; }));
    EXPECT_TRUE(card.switchFor(own)->get_active());
    EXPECT_TRUE(card.switchFor(own)->get_sensitive());
    EXPECT_TRUE(shows("Bright Smiles Aurora"));
}

}  // namespace
}  // namespace quorvane
