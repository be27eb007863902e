// The invitation screens as the demo member meets them, the application
// wired as main() wires it, against the local backend in this process: the
// banner offers the first waiting invitation; "Not now" moves it on to the
// next and holds after the program is started again over the same
// preference file; the banner reads the dismissals from the preferences in
// memory, never from the file while it loads; the create page asks for a
// place, shows the backend's patient-data refusal under the message with
// what was typed kept, sends, and in its scoped mode invites into the
// member's own space.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <cstring>
#include <string>

#include "app/config/router/app_router.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/invites/create_invite_page.h"
#include "app/views/invites/pending_invite_recovery.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "devserver/areas/invites/invite_book.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// Counts the openings of a file in a folder and of its siblings written in
// its place ("<file>.tmp-*"), by name.
class FileOpenings {
public:
    FileOpenings(const std::string& folder, std::string file) : file_(std::move(file)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileOpenings() {
        if (fd_ >= 0) close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // The openings and reads since the last call.
    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && std::string(e->name).rfind(file_, 0) == 0) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return count;
    }

private:
    int fd_ = -1;
    std::string file_;
};

class InviteScreensJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    PendingInviteRecovery* recovery() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "pending-invite-recovery"))
            if (auto* r = dynamic_cast<PendingInviteRecovery*>(w); r && w->get_mapped()) return r;
        return nullptr;
    }
    std::optional<std::string> offeredId() {
        PendingInviteRecovery* r = recovery();
        return r && r->offered() ? r->offered()->id : std::nullopt;
    }
    template <class W>
    W* shown(const char* name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w); t && w->get_mapped()) return t;
        return nullptr;
    }
    // The message of the first snack bar host that shows one.
    static std::string snackbarIn(Gtk::Widget* root) {
        if (!root) return "";
        if (auto* host = dynamic_cast<platform::SnackbarHost*>(root); host && !host->currentMessage().empty())
            return host->currentMessage();
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (std::string m = snackbarIn(child); !m.empty()) return m;
        return "";
    }
    std::string snackbar() { return snackbarIn(window.get()); }
    // Frames drawn on the loop's clock.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.advance(std::chrono::milliseconds(16));
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
    }
    // The program ends and starts again on this device: every store closed
    // and written out, then opened afresh from its file.
    void restartTheProgram() {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
        Storage::reset();
        store.reset();
        plain.reset();
        auto writing = platform::FilePreferences::shutdown();
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return writing.isReady(); }));
        openStore();
        openTheApp(1440, 900);
        ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr || loginPage() != nullptr; }));
        if (loginPage() != nullptr) ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    std::string demoMemberId() { return store->getString(kAuthenticatedUserId).value_or(""); }
};

TEST_F(InviteScreensJourneyTest, NotNowHoldsAcrossARestartAndTheDismissalsAreReadFromMemory) {
    const std::string perio = devserver::demoInviteId("to-demo-perio");
    const std::string harbor = devserver::demoInviteId("to-demo-harbor");
    ASSERT_TRUE(runAdvancing([&] { return offeredId().has_value(); })) << "the banner offers a waiting invitation";
    const std::string first = *offeredId();
    const std::string second = first == perio ? harbor : perio;
    ASSERT_TRUE(first == perio || first == harbor) << first;

    // The list is asked for again: while it loads and the banner reads the
    // dismissals back, the preference file is not opened, frame after frame.
    FileOpenings openings(dir, "preferences.json");
    ASSERT_TRUE(openings.watching());
    frames(20);
    openings.take();
    container->invalidate(pendingInviteRecoveryProvider.def());
    int drawn = 0;
    while (drawn < 60 && (drawn < 30 || !offeredId())) {
        frames(1);
        ++drawn;
    }
    ASSERT_TRUE(runAdvancing([&] { return offeredId() == first; }));
    EXPECT_EQ(openings.take(), 0) << "over " << drawn << " frames";

    recovery()->notNowButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return offeredId() == second; })) << "the next invitation";
    int written = 0;
    ASSERT_TRUE(runAdvancing([&] { return (written += openings.take()) > 0; })) << "the watch sees the dismissal's write";
    const std::string key = PendingInviteRecovery::dismissalKey(demoMemberId(), first);
    EXPECT_EQ(store->getBool(key), std::optional<bool>(true));

    ASSERT_NO_FATAL_FAILURE(restartTheProgram());
    ASSERT_TRUE(runAdvancing([&] { return offeredId().has_value(); }));
    EXPECT_EQ(offeredId(), second) << "the dismissal holds after the restart";
    EXPECT_EQ(store->getBool(key), std::optional<bool>(true));
    recovery()->notNowButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return recovery() && !recovery()->offered(); })) << "nothing more to offer";
}

TEST_F(InviteScreensJourneyTest, TheCreatePageAsksForAPlaceShowsTheRefusalUnderTheMessageAndSends) {
    router().push("/invites/create").ignore();
    ASSERT_TRUE(runAdvancing([&] { return shown<CreateInvitePage>("create-invite-page") != nullptr; }));
    CreateInvitePage* open = shown<CreateInvitePage>("create-invite-page");
    EXPECT_FALSE(open->scoped());
    open->email().set_text("ben@clinic.test");
    open->selectType(InviteContextType::space);
    open->submit();
    ASSERT_TRUE(runAdvancing([&] { return snackbar() == "Please select an organization or space"; })) << snackbar();
    EXPECT_EQ(requestsTo("POST /invites"), 0u) << "nothing is sent without a place";

    open->selectType(std::nullopt);
    open->message().get_buffer()->set_text("Bring the patient's X-rays");
    open->submit();
    ASSERT_TRUE(runAdvancing([&] { return open->messageError().has_value(); }));
    EXPECT_EQ(open->messageError(), "This looks like it may contain patient information. Remove it to send.");
    EXPECT_EQ(open->email().get_text(), "ben@clinic.test") << "what was typed stays";
    EXPECT_EQ(std::string(open->message().get_buffer()->get_text()), "Bring the patient's X-rays");
    EXPECT_EQ(requestsTo("POST /invites", 1), 1u);

    open->message().get_buffer()->set_text("Join our study club");
    open->submit();
    ASSERT_TRUE(runAdvancing([&] { return snackbar() == "Invite sent successfully"; })) << snackbar();
    EXPECT_EQ(requestsTo("POST /invites 201", 1), 1u);

    // Scoped to the member's own space: no type to choose, the space's roles.
    const std::string implant = devserver::demoSpaceId("implant-study-club");
    router().go("/invites/create?context-type=space&context-id=" + implant);
    const auto scopedPage = [&]() -> CreateInvitePage* {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "create-invite-page"))
            if (auto* p = dynamic_cast<CreateInvitePage*>(w); p && w->get_mapped() && p->scoped()) return p;
        return nullptr;
    };
    ASSERT_TRUE(runAdvancing([&] { return scopedPage() != nullptr; })) << router().location();
    CreateInvitePage* scoped = scopedPage();
    EXPECT_TRUE(viewtest::findAll(scoped, "create-invite-type").empty());
    EXPECT_EQ(scoped->selectedRole(), "member");
    scoped->email().set_text("cara@clinic.test");
    scoped->submit();
    ASSERT_TRUE(runAdvancing([&] { return scoped->sentTo().has_value(); }));
    EXPECT_EQ(requestsTo("POST /invites 201", 2), 2u);
    EXPECT_TRUE(runAdvancing([&] { return snackbar() == "Invite sent successfully"; }));
    scoped->inviteAnother();
    viewtest::settle(loop);
    EXPECT_EQ(scoped->email().get_text(), "");
    EXPECT_EQ(scoped->selectedContextId(), implant);
}

}  // namespace
