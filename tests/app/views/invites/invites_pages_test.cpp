// The member's invitations on screen: the list's preparation, the address
// match, dates, context lines and the space link as tables; the page and the
// banner and the create page in a real window on a scripted repository: the
// decline dialog, an accept whose buttons wait for the answer, "Not now" kept
// per member in the preferences, and a create that asks for a place, keeps a
// refused message and offers another in scoped mode; the link page's
// lookup, retry, acceptance and sign-out through the app's question.

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/extensions/string_ext.h"
#include "app/views/invites/authed_invite_link_page.h"
#include "app/views/invites/create_invite_page.h"
#include "app/views/invites/invites_list_page.h"
#include "app/views/invites/pending_invite_recovery.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace {

using namespace quorvane;

InviteModel invite(const std::string& id, std::optional<std::string> email = std::nullopt) {
    InviteModel i;
    i.id = id;
    i.email = std::move(email);
    return i;
}

template <class W>
W* named(Gtk::Widget& root, const std::string& name) {
    auto all = viewtest::findAll(&root, name);
    return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
}

bool shows(Gtk::Widget& root, const std::string& text) {
    for (const auto& t : viewtest::labelTextsUnder(&root))
        if (t == text) return true;
    return false;
}

std::vector<std::string> idsOf(const std::vector<InviteModel>& invites) {
    std::vector<std::string> ids;
    for (const auto& i : invites) ids.push_back(i.id.value_or("-"));
    return ids;
}

TEST(InvitesListTest, PreparationMergesNamesFiltersSortsAndSplitsTabs) {
    InviteModel a = invite("a");
    a.sentAt = platform::DateTime::utc(2026, 3, 1);
    a.contextType = InviteContextType::space;
    a.contextName = "Own name";
    InviteModel b = invite("b");
    b.sentAt = platform::DateTime::utc(2026, 5, 1);
    b.status = InviteStatus::accepted;
    b.contextType = InviteContextType::organization;
    InviteModel c = invite("c");  // never sent: 1 January 2000
    c.contextType = InviteContextType::space;
    InviteModel d = invite("d");
    d.sentAt = platform::DateTime::utc(1999, 6, 1);
    d.accepted = true;
    d.status = InviteStatus::pending;
    InviteModel noId;
    noId.contextName = "skipped";
    InviteModel waitingA = invite("a");
    waitingA.contextName = std::nullopt;
    waitingA.inviterName = "Ben";
    InviteModel waitingB = invite("b");
    waitingB.contextName = "Perio Club";

    struct Case {
        std::optional<InviteContextType> filter;
        std::vector<std::string> pending, accepted, all;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"a", "c"}, {"b", "d"}, {"b", "a", "c", "d"}},
        {InviteContextType::space, {"a", "c"}, {}, {"a", "c"}},
        {InviteContextType::event, {}, {}, {}},
    };
    for (const Case& k : cases) {
        const auto lists = prepareInviteTabs({c, a, d, b}, {noId, waitingA, waitingB}, k.filter);
        EXPECT_EQ(idsOf(lists.pending), k.pending);
        EXPECT_EQ(idsOf(lists.accepted), k.accepted);
        EXPECT_EQ(idsOf(lists.all), k.all);
    }
    const auto lists = prepareInviteTabs({a, b}, {waitingA, waitingB}, std::nullopt);
    EXPECT_EQ(lists.all[1].contextName, "Own name") << "an absent name keeps the invitation's";
    EXPECT_EQ(lists.all[1].inviterName, "Ben");
    EXPECT_EQ(lists.all[0].contextName, "Perio Club");
}

TEST(InvitesListTest, AddressedToTheMemberInAnyCapitalsAndBlanks) {
    struct Case {
        std::optional<std::string> invite, member;
        bool mine;
    };
    const std::vector<Case> cases = {
        {" Ana@Example.TEST ", "ana@example.test", true}, {"ana@example.test", " ANA@example.test", true},
        {"", "", false},  {std::nullopt, std::nullopt, false}, {"ana@example.test", std::nullopt, false},
        {"ben@example.test", "ana@example.test", false},
    };
    for (const Case& c : cases) {
        InviteModel i;
        i.email = c.invite;
        EXPECT_EQ(inviteAddressedTo(i, c.member), c.mine) << c.invite.value_or("(none)");
    }
}

TEST(InvitesListTest, DatesShowTheLocalCalendarDay) {
    // An evening invitation west of UTC is still that evening's day.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    EXPECT_EQ(inviteDateText(platform::DateTime::utc(2026, 3, 5, 3, 30)), "3/4/2026");
    EXPECT_EQ(inviteDateText(platform::DateTime::local(2026, 12, 31, 23, 0)), "12/31/2026");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(inviteDateText(platform::DateTime::utc(2026, 3, 5, 3, 30)), "3/5/2026");
}

TEST(InvitesListTest, ContextLinesAndTheSpaceLink) {
    struct Case {
        std::optional<InviteContextType> type;
        std::optional<std::string> id, name, org;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {InviteContextType::space, "s1", "Perio Club", std::nullopt, "Space: Perio Club"},
        {InviteContextType::space, "s1", "", "Ignored Org", "Space invite"},
        {InviteContextType::organization, "o1", std::nullopt, "Bright Smiles", "Organization: Bright Smiles"},
        {InviteContextType::practice, "o1", std::nullopt, std::nullopt, "Practice invite"},
        {InviteContextType::space, std::nullopt, "Perio Club", std::nullopt, std::nullopt},
        {std::nullopt, "s1", "Perio Club", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        InviteModel i;
        i.contextType = c.type;
        i.contextId = c.id;
        i.contextName = c.name;
        EXPECT_EQ(inviteContextLine(i, c.org), c.line) << c.line.value_or("(none)");
    }
    InviteModel space;
    space.contextType = InviteContextType::space;
    space.contextId = "a/b?c#d";
    EXPECT_EQ(spaceLocationOfInvite(space), "/space/a%2Fb%3Fc%23d") << "one path segment";
    space.contextId = "";
    EXPECT_EQ(spaceLocationOfInvite(space), std::nullopt);
    space.contextId = "s1";
    space.contextType = InviteContextType::organization;
    EXPECT_EQ(spaceLocationOfInvite(space), std::nullopt);
}

TEST(PendingInviteRecoveryTest, OffersTheFirstActionableUndismissedInvitationWithAnId) {
    platform::FixedClock clock(platform::DateTime::utc(2026, 6, 1));
    InviteModel expired = invite("old");
    expired.expiresAt = platform::DateTime::utc(2026, 5, 1);
    InviteModel accepted = invite("done");
    accepted.status = InviteStatus::accepted;
    InviteModel noId;
    const InviteModel first = invite("one"), second = invite("two");
    const std::vector<InviteModel> waiting = {expired, accepted, noId, first, second};
    struct Case {
        std::set<std::string> dismissed;
        std::optional<std::string> offered;
    };
    const std::vector<Case> cases = {{{}, "one"}, {{"one"}, "two"}, {{"one", "two"}, std::nullopt}};
    for (const Case& c : cases) {
        auto offer = recoveryOffer(waiting, c.dismissed, clock);
        EXPECT_EQ(offer ? offer->id : std::nullopt, c.offered);
    }
    EXPECT_EQ(PendingInviteRecovery::dismissalKey("m1", "i1"), "pendingInviteDismissed:m1:i1");
    InviteModel named;
    named.inviterName = " Ben ";
    EXPECT_EQ(recoveryBannerLine(named), "Ben invited you to a space.");
    named.contextName = " Perio Club ";
    EXPECT_EQ(recoveryBannerLine(named), "Ben invited you to Perio Club.");
    named.inviterName = "  ";
    EXPECT_EQ(recoveryBannerLine(named), "You have an invitation to Perio Club.");
}

TEST(CreateInviteTest, RolesFollowTheTypeAndTheMode) {
    struct Case {
        std::optional<InviteContextType> type;
        bool scoped;
        std::size_t count;
        std::optional<std::string> first, preset;
    };
    const std::vector<Case> cases = {
        {InviteContextType::organization, false, 13, "partner", "member"},
        {InviteContextType::practice, true, 6, "associate", "associate"},
        {InviteContextType::practice, false, 13, "partner", "associate"},
        {InviteContextType::space, true, 2, "admin", "member"},
        {InviteContextType::event, false, 2, "member", "member"},
        {InviteContextType::waitlist, false, 0, std::nullopt, std::nullopt},
        {InviteContextType::application, true, 0, std::nullopt, std::nullopt},
        {std::nullopt, false, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto roles = createInviteRoles(c.type, c.scoped);
        EXPECT_EQ(roles.size(), c.count);
        EXPECT_EQ(roles.empty() ? std::nullopt : std::optional<std::string>(roles.front()), c.first);
        EXPECT_EQ(createInviteDefaultRole(c.type), c.preset);
    }
}

TEST(CreateInviteTest, TheInvitationCarriesAContextOnlyForAPlace) {
    struct Case {
        std::optional<InviteContextType> type;
        std::optional<std::string> id, role;
        std::string message;
        std::optional<InviteContextType> sentType;
        std::optional<std::string> sentId, sentMessage;
    };
    const std::vector<Case> cases = {
        {InviteContextType::event, "e1", "guest", "", std::nullopt, std::nullopt, std::nullopt},
        {InviteContextType::space, "s1", "member", "  ", InviteContextType::space, "s1", "  "},
        {InviteContextType::practice, "p1", "associate", "Hi", InviteContextType::practice, "p1", "Hi"},
        {std::nullopt, std::nullopt, std::nullopt, "Join", std::nullopt, std::nullopt, "Join"},
    };
    for (const Case& c : cases) {
        const InviteModel sent = createInviteFrom("  ana@example.test ", c.message, c.type, c.id, c.role);
        EXPECT_EQ(sent.email, "ana@example.test");
        EXPECT_EQ(sent.contextType, c.sentType);
        EXPECT_EQ(sent.contextId, c.sentId);
        EXPECT_EQ(sent.roleOnAccept, c.role);
        EXPECT_EQ(sent.message, c.sentMessage);
        EXPECT_EQ(sent.status, InviteStatus::pending);
        EXPECT_FALSE(sent.accepted);
    }
    for (const char* steering : {"s1/../admin", "s1?x=1", "s1#top", ""})
        EXPECT_EQ(createInviteContextId(std::string(steering)), std::nullopt) << steering;
    EXPECT_EQ(createInviteContextId(std::string("s-1")), "s-1");
    EXPECT_EQ(StringCasing::snakeToTitleCase("locum_tenens"), "Locum Tenens");
    EXPECT_EQ(StringCasing::snakeToTitleCase("program_director"), "Program Director");
}

TEST(InviteLinkTest, ForTheMemberOnlyWhileOpenAndAddressedToThem) {
    platform::FixedClock clock(platform::DateTime::utc(2026, 6, 1));
    auto make = [](std::optional<std::string> email) {
        InviteModel i;
        i.id = "i";
        i.email = std::move(email);
        return i;
    };
    InviteModel expired = make("ana@example.test");
    expired.expiresAt = platform::DateTime::utc(2026, 5, 1);
    InviteModel rawExpired = make("ana@example.test");
    rawExpired.inviteStatus = "expired";
    InviteModel accepted = make("ana@example.test");
    accepted.accepted = true;
    InviteModel rawPending = make(" ANA@Example.test ");
    rawPending.inviteStatus = "pending";
    struct Case {
        InviteModel invite;
        std::optional<std::string> member;
        bool mine;
    };
    const std::vector<Case> cases = {
        {rawPending, "ana@example.test", true},        {make("ana@example.test"), " Ana@example.TEST", true},
        {expired, "ana@example.test", false},          {rawExpired, "ana@example.test", false},
        {accepted, "ana@example.test", false},         {make("ben@example.test"), "ana@example.test", false},
        {make(std::nullopt), std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteLinkIsForMember(c.invite, c.member, clock), c.mine);

    struct Line {
        std::optional<std::string> place, inviter, email, line;
    };
    const std::vector<Line> lines = {
        {" Perio Club ", " Ben ", "a@x.test", "Invitation to Perio Club, from Ben."},
        {"Perio Club", "  ", "a@x.test", "Invitation to Perio Club."},
        {std::nullopt, "Ben", "a@x.test", "Invitation from Ben."},
        {"", std::nullopt, " a@x.test ", "This invitation was sent to a@x.test."},
        {std::nullopt, std::nullopt, "  ", std::nullopt},
    };
    for (const Line& l : lines) {
        InviteModel i;
        i.contextName = l.place;
        i.inviterName = l.inviter;
        i.email = l.email;
        EXPECT_EQ(inviteLinkContextLine(i), l.line);
    }
    EXPECT_EQ(inviteLinkContextLine(std::nullopt), std::nullopt);
}

class ScreenRepository : public InviteRepository {
public:
    std::vector<InviteModel> all, waiting;
    int accepts = 0, declines = 0;
    std::vector<InviteModel> created;
    // What the next create answers: the invitation, a refusal of its message, or another refusal.
    enum class Create { ok, phi, refused } nextCreate = Create::ok;
    std::optional<platform::Promise<bool>> heldAccept;

    platform::Future<std::vector<InviteModel>> getAllInvites() override { return platform::makeReadyFuture(all); }
    platform::Future<std::vector<InviteModel>> getPendingInvites() override { return platform::makeReadyFuture(waiting); }
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string) override {
        return platform::makeReadyFuture(std::vector<InviteModel>{});
    }
    platform::Future<InviteModel> createInvite(InviteModel i) override {
        created.push_back(i);
        if (nextCreate == Create::phi)
            return platform::Future<InviteModel>::failed(std::make_exception_ptr(InviteRequestException(
                422, std::string("possible_phi"), std::nullopt,
                PhiRefusal("message", "This looks like it names a patient.", {"patient"}))));
        if (nextCreate == Create::refused)
            return platform::Future<InviteModel>::failed(
                std::make_exception_ptr(InviteRequestException(403, std::string("You can't invite into this place."))));
        return platform::makeReadyFuture(i);
    }
    platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(std::string, std::string,
                                                                             nlohmann::ordered_json,
                                                                             std::optional<std::string>, std::string,
                                                                             std::string) override {
        return platform::makeReadyFuture(std::optional<CreateSpaceInviteResult>());
    }
    platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json>, std::optional<std::string>, std::vector<BatchSpaceInviteRequestRow>,
        std::string) override {
        return platform::makeReadyFuture(std::optional<BatchSpaceInviteResult>());
    }
    platform::Future<bool> acceptRegisterInvite(std::string) override {
        ++accepts;
        heldAccept.emplace();
        return heldAccept->future();
    }
    platform::Future<bool> declineRegisterInvite(std::string) override {
        ++declines;
        return platform::makeReadyFuture(true);
    }
    platform::Future<ResendOutcome> resendInvite(std::string) override { return platform::makeReadyFuture(ResendOutcome{}); }
    platform::Future<bool> deleteInvite(std::string) override { return platform::makeReadyFuture(false); }
    std::optional<InviteModel> linked;
    platform::Future<InviteModel> getRegisterInvite(std::string) override {
        if (!linked) return platform::Future<InviteModel>::failed(std::make_exception_ptr(std::runtime_error("offline")));
        return platform::makeReadyFuture(*linked);
    }
    platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string) override {
        return platform::makeReadyFuture(InviteEmailCodeSendResult(InviteEmailCodeSendFailed{}));
    }
    platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string, std::string, std::string) override {
        return platform::makeReadyFuture(InviteEmailCodeConfirmResult(InviteEmailCodeConfirmFailed{}));
    }
    platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(InviteRegistration) override {
        return platform::makeReadyFuture(std::optional<AcceptInviteResult>());
    }
};

class InviteScreensTest : public ::testing::Test {
protected:
    void make() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(inviteRepositoryProvider.overrideWithValue(std::static_pointer_cast<InviteRepository>(repo)));
        UserModel me;
        me.id = "m1";
        me.email = "ana@example.test";
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("m1")));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        if (window) delete window;
        container.reset();
        loop.runUntilIdle();
    }
    void SetUp() override { viewtest::startGtk(); }
    void settle() { viewtest::settle(loop); }

    platform::TestEventLoop loop;
    std::shared_ptr<ScreenRepository> repo = std::make_shared<ScreenRepository>();
    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::Window* window = nullptr;
};

TEST_F(InviteScreensTest, AcceptWaitsForItsAnswerAndDeclineAsksFirst) {
    InviteModel mine = invite("i1", " ANA@example.test ");
    mine.contextType = InviteContextType::organization;
    mine.contextId = "o1";
    mine.contextName = "Bright Smiles";
    InviteModel sent = invite("i2", "ben@example.test");
    repo->all = {mine, sent};
    make();
    window = new Gtk::Window();
    window->set_default_size(1000, 800);
    auto* host = Gtk::make_managed<platform::SnackbarHost>();
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    auto* page = Gtk::make_managed<InvitesListPage>(*container);
    overlays->add(*page);
    host->add(*overlays);
    window->add(*host);
    window->show_all();
    settle();
    ASSERT_EQ(page->shownState(), "list");
    ASSERT_EQ(idsOf(page->shownInvites()), (std::vector<std::string>{"i1", "i2"}));
    auto* accept = named<Gtk::Button>(*page, "invite-accept");
    auto* decline = named<Gtk::Button>(*page, "invite-decline");
    ASSERT_NE(accept, nullptr) << "addressed to the member: the buttons show";
    ASSERT_NE(decline, nullptr);
    EXPECT_EQ(viewtest::findAll(page, "invite-accept").size(), 1u)
        << "the member's own sent invitation has its badge";

    accept->clicked();
    settle();
    accept = named<Gtk::Button>(*page, "invite-accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_FALSE(accept->get_sensitive()) << "insensitive while the call runs";
    EXPECT_FALSE(named<Gtk::Button>(*page, "invite-decline")->get_sensitive());
    accept->clicked();
    page->acceptInvite(mine);
    settle();
    EXPECT_EQ(repo->accepts, 1) << "a second press sends nothing";
    repo->heldAccept->setValue(true);
    settle();
    EXPECT_EQ(host->currentMessage(), "Invite accepted");

    page->declineInvite(sent);
    settle();
    EXPECT_TRUE(shows(*window, "Decline Invite"));
    EXPECT_TRUE(shows(
        *window, "Are you sure you want to decline the invite for ben@example.test?"));
    EXPECT_EQ(repo->declines, 0) << "nothing is sent before the answer";
}

TEST_F(InviteScreensTest, NotNowMovesToTheNextInvitationAndHoldsInTheMembersPreferences) {
    InviteModel first = invite("w1", "ana@example.test");
    first.inviterName = "Ben";
    first.contextName = "Perio Club";
    InviteModel second = invite("w2", "ana@example.test");
    repo->waiting = {first, second};
    make();
    window = new Gtk::Window();
    window->set_default_size(1000, 700);
    auto* page = Gtk::make_managed<Gtk::Button>("On the page");
    page->set_name("page-button");
    auto* recovery = Gtk::make_managed<PendingInviteRecovery>(*container, *page);
    window->add(*recovery);
    window->show_all();
    settle();
    ASSERT_TRUE(recovery->offered());
    EXPECT_EQ(recovery->offered()->id, "w1");
    viewtest::giveToplevelFocus(*window);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        if (Gtk::Widget* f = window->get_focus()) order.push_back(f->get_name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"pending-invite-not-now", "pending-invite-accept", "page-button"}))
        << "the banner's buttons come before the page";
    EXPECT_TRUE(shows(*window, "Ben invited you to Perio Club."));
    recovery->notNowButton()->clicked();
    settle();
    ASSERT_TRUE(recovery->offered());
    EXPECT_EQ(recovery->offered()->id, "w2");
    EXPECT_EQ(prefs->getBool("pendingInviteDismissed:m1:w1"), std::optional<bool>(true));
    delete window;
    window = nullptr;
    settle();

    // A new banner (a restart) reads the member's dismissal back.
    window = new Gtk::Window();
    auto* again = Gtk::make_managed<PendingInviteRecovery>(*container, *Gtk::make_managed<Gtk::Label>("page"));
    window->add(*again);
    window->show_all();
    settle();
    ASSERT_TRUE(again->offered());
    EXPECT_EQ(again->offered()->id, "w2");
    again->acceptButton()->clicked();
    settle();
    EXPECT_TRUE(again->accepting());
    EXPECT_FALSE(again->acceptButton()->get_sensitive()) << "insensitive while the call runs";
    EXPECT_FALSE(again->notNowButton()->get_sensitive());
    again->accept();
    EXPECT_EQ(repo->accepts, 1);
    repo->heldAccept->setValue(false);
    settle();
    EXPECT_FALSE(again->accepting());
    EXPECT_TRUE(again->acceptButton()->get_sensitive());
}

TEST_F(InviteScreensTest, CreateAsksForAPlaceKeepsARefusedMessageAndOffersAnotherWhenScoped) {
    make();
    window = new Gtk::Window();
    window->set_default_size(1000, 800);
    auto* host = Gtk::make_managed<platform::SnackbarHost>();
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    auto* open = Gtk::make_managed<CreateInvitePage>(*container, std::nullopt, std::nullopt);
    overlays->add(*open);
    host->add(*overlays);
    window->add(*host);
    window->show_all();
    settle();
    EXPECT_TRUE(shows(*window, "Create Invite"));
    open->submit();
    settle();
    EXPECT_EQ(open->emailError(), "Please enter an email address");
    open->email().set_text("   ");
    open->submit();
    settle();
    EXPECT_EQ(open->emailError(), "Please enter a valid email address");
    open->email().set_text("ben@example.test");
    open->selectType(InviteContextType::space);
    open->submit();
    settle();
    EXPECT_EQ(host->currentMessage(), "Please select an organization or space");
    EXPECT_TRUE(repo->created.empty());

    open->selectType(InviteContextType::event);
    open->selectRole(std::string("guest"));
    open->message().get_buffer()->set_text("About patient Jane");
    repo->nextCreate = ScreenRepository::Create::phi;
    open->submit();
    settle();
    ASSERT_EQ(repo->created.size(), 1u);
    EXPECT_EQ(open->messageError(), "This looks like it names a patient.");
    EXPECT_TRUE(shows(*window, "This looks like it names a patient."));
    EXPECT_EQ(open->email().get_text(), "ben@example.test") << "what was typed stays";
    EXPECT_EQ(std::string(open->message().get_buffer()->get_text()), "About patient Jane");
    EXPECT_TRUE(open->sendButton()->get_sensitive());
    open->message().get_buffer()->set_text("About the study club");
    EXPECT_EQ(open->messageError(), std::nullopt) << "the next keystroke clears it";
    delete window;
    window = nullptr;
    settle();

    window = new Gtk::Window();
    host = Gtk::make_managed<platform::SnackbarHost>();
    auto* scoped = Gtk::make_managed<CreateInvitePage>(*container, InviteContextType::space, std::string("s1"));
    host->add(*scoped);
    window->add(*host);
    window->show_all();
    settle();
    EXPECT_TRUE(scoped->scoped());
    EXPECT_TRUE(shows(*window, "Invite your team"));
    EXPECT_TRUE(viewtest::findAll(scoped, "create-invite-type").empty()) << "no type to choose";
    EXPECT_EQ(scoped->selectedRole(), "member");
    repo->nextCreate = ScreenRepository::Create::ok;
    scoped->email().set_text("cara@example.test");
    scoped->submit();
    settle();
    ASSERT_EQ(repo->created.size(), 2u);
    EXPECT_EQ(repo->created.back().contextId, "s1");
    EXPECT_EQ(repo->created.back().roleOnAccept, "member");
    EXPECT_TRUE(shows(*window, "Invite sent to cara@example.test"));
    scoped->inviteAnother();
    settle();
    EXPECT_EQ(scoped->email().get_text(), "");
    EXPECT_EQ(scoped->selectedRole(), "member");
    EXPECT_FALSE(viewtest::findAll(scoped, "create-invite-send").empty());
}

TEST_F(InviteScreensTest, TheLinkPageSignsOutThroughTheAppsQuestionBeforeOpeningTheInvitation) {
    make();
    window = new Gtk::Window();
    window->set_default_size(1000, 800);
    auto* host = Gtk::make_managed<platform::SnackbarHost>();
    int asked = 0;
    std::vector<std::string> resumed;
    std::function<void()> signedOut;
    AuthedInviteLinkPage::Params params;
    params.inviteId = "inv/1";
    params.signOut = [&](Gtk::Widget&, std::function<void()> done) {
        ++asked;
        signedOut = std::move(done);
    };
    params.resumeSignedOut = [&](const std::string& location) { resumed.push_back(location); };
    auto* page = Gtk::make_managed<AuthedInviteLinkPage>(*container, params);
    host->add(*page);
    window->add(*host);
    window->show_all();
    settle();
    EXPECT_EQ(page->shownState(), "failed");
    EXPECT_TRUE(shows(*window, "Couldn't check this invitation"));

    InviteModel other = invite("inv/1", "newcomer@example.test");
    other.contextName = "Perio Club";
    repo->linked = other;
    page->primaryButton()->clicked();
    EXPECT_EQ(page->shownState(), "loading") << "Retry shows the ring first";
    settle();
    EXPECT_TRUE(shows(*window, "You're already signed in"));
    EXPECT_TRUE(shows(*window, "Invitation to Perio Club."));
    page->primaryButton()->clicked();
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(resumed.empty()) << "nothing opens before the member has signed out";
    ASSERT_TRUE(signedOut);
    signedOut();
    EXPECT_EQ(resumed, std::vector<std::string>{"/invite/inv%2F1"});

    repo->linked = invite("inv/1", "ANA@example.test");
    page->load();
    settle();
    EXPECT_TRUE(shows(*window, "Accept this invitation?"));
    EXPECT_TRUE(shows(*window, "This invitation was sent to ANA@example.test, the account you're signed in with."));
    page->primaryButton()->clicked();
    settle();
    EXPECT_TRUE(page->accepting());
    EXPECT_FALSE(page->primaryButton()->get_sensitive());
    EXPECT_FALSE(page->homeButton()->get_sensitive()) << "Back to home waits too";
    repo->heldAccept->setValue(false);
    settle();
    EXPECT_FALSE(page->accepting());
    EXPECT_EQ(host->currentMessage(), kInviteAcceptFailedText);
    EXPECT_TRUE(page->primaryButton()->get_sensitive());
}

}  // namespace
