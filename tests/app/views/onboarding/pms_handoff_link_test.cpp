// The practice-management hand-off: the link rule as a table, and the link
// control that hides without an address and names the service when it can.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/views/onboarding/pms_handoff_link.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"

using namespace quorvane;

namespace {
void initGtk() {
    gtk_init_check(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
}
}  // namespace

TEST(PmsHandoffUriTest, Table) {
    struct Row {
        std::string address;
        PmsHandoffReason reason;
        std::optional<std::string> link;
    };
    const std::vector<Row> rows = {
        {"", PmsHandoffReason::role, std::nullopt},
        {"   ", PmsHandoffReason::role, std::nullopt},
        {"ftp://pms.example.com/setup", PmsHandoffReason::role, std::nullopt},
        {"mailto:setup@pms.example.com", PmsHandoffReason::role, std::nullopt},
        {"not a link", PmsHandoffReason::role, std::nullopt},
        // https only: the same address the remote flags accept.
        {"http://pms.example.com/setup", PmsHandoffReason::role, std::nullopt},
        {"https:///setup", PmsHandoffReason::role, std::nullopt},
        {" https://pms.example.com/setup ", PmsHandoffReason::goal,
         "https://pms.example.com/setup?src=quorvane&reason=goal"},
        {"HTTPS://pms.example.com:8443/a/b?x=1&src=old&reason=old&x=2#top", PmsHandoffReason::card,
         "HTTPS://pms.example.com:8443/a/b?x=2&src=quorvane&reason=card#top"},
    };
    for (const Row& r : rows) EXPECT_EQ(pmsHandoffUri(r.reason, r.address), r.link) << r.address;
    EXPECT_EQ(pmsHandoffName("  Dentrix  "), "Dentrix");
    EXPECT_EQ(pmsHandoffName("   "), std::nullopt);
    EXPECT_STREQ(pmsHandoffReasonId(PmsHandoffReason::role), "role");
}

TEST(PmsHandoffLinkTest, HiddenWithoutAnAddressAndNamesTheService) {
    initGtk();
    platform::TestEventLoop loop;
    std::vector<std::string> opened;
    platform::LinkOpener opener = platform::defaultLinkOpener();
    opener.openInBrowser = [&](const std::string& url) { opened.push_back(url); };
    platform::ProviderContainer::Options o;
    o.overrides.push_back(platform::linkOpenerProvider.overrideWithValue(opener));
    o.overrides.push_back(pmsHandoffNameProvider.overrideWithValue("   "));
    {
        platform::ProviderContainer none(o);
        PmsHandoffLink link(none, "Not listed? Set up your practice", PmsHandoffReason::role);
        EXPECT_FALSE(link.get_visible());
    }
    o.overrides.push_back(pmsHandoffUrlProvider.overrideWithValue("https://pms.example.com/setup"));
    platform::ProviderContainer c(o);
    Gtk::Window window;
    auto* link = Gtk::make_managed<PmsHandoffLink>(c, "Set up your practice", PmsHandoffReason::role);
    window.add(*link);
    window.show_all();
    EXPECT_TRUE(link->get_visible());
    EXPECT_EQ(link->button()->get_name(), "aboutYou.pmsHandoffLink");
    EXPECT_EQ(link->button()->get_label(), "Not listed? Set up your practice") << "a blank name counts as none";
    link->button()->clicked();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://pms.example.com/setup?src=quorvane&reason=role"}));
}

TEST(PmsHandoffLinkTest, LabelCarriesTheConfiguredName) {
    initGtk();
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options o;
    o.overrides.push_back(pmsHandoffUrlProvider.overrideWithValue("https://pms.example.com"));
    o.overrides.push_back(pmsHandoffNameProvider.overrideWithValue(" Dentrix "));
    platform::ProviderContainer c(o);
    PmsHandoffLink link(c, "Set up your practice", PmsHandoffReason::role);
    EXPECT_EQ(link.button()->get_label(), "Set up your practice in Dentrix");
}
