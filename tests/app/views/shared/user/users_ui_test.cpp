#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/user/user_tile.h"
#include "app/views/shared/user/user_view_seams.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

// The all-users list that never arrives: nothing here touches the network.
class PendingAllUsers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override { return platform::Promise<quorvane::MemberList>().future(); }
};

class IdleRelationships final : public quorvane::UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};

// The lazy map without its repository.
class HeldLazyUsers final : public quorvane::LazyUsersController {
public:
    quorvane::UserMap build() override { return {}; }
};

quorvane::UserModel cardMember(const std::string& id, const std::string& first, const std::string& last) {
    quorvane::UserModel m;
    m.id = id;
    m.firstName = first;
    m.lastName = last;
    return m;
}

class UserViewsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        const auto me = cardMember("me", "Mara", "Lind");
        o.overrides.push_back(quorvane::currentUserProvider.overrideWithValue(me));
        o.overrides.push_back(quorvane::currentUserIdProvider.overrideWithValue(std::string("me")));
        o.overrides.push_back(quorvane::allUsersByIdProvider.overrideWithValue(
            quorvane::MemberIndex(quorvane::MemberList({cardMember("o1", "Omar", "Reyes")}))));
        o.overrides.push_back(
            quorvane::allUsersControllerProvider.overrideWith([] { return std::make_shared<PendingAllUsers>(); }));
        o.overrides.push_back(quorvane::lazyUsersProvider.overrideWith([] { return std::make_shared<HeldLazyUsers>(); }));
        o.overrides.push_back(quorvane::userRelationshipsControllerProvider.overrideWith(
            [] { return std::make_shared<IdleRelationships>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    void present(Gtk::Widget& w) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 200);
        host = Gtk::make_managed<platform::SnackbarHost>();
        host->add(w);
        window->add(*host);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        quorvane::viewtest::settle(loop);
    }
    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
};

}  // namespace

TEST_F(UserViewsUiTest, OwnerCardsShowEachVariantUnderItsKey) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* direct = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.user = cardMember("d1", "Dee", "Park")});
    auto* current = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = "me", .meta = "Mar 4"});
    auto* listed = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = "o1"});
    auto* veska = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = quorvane::kAssistantMemberId});
    auto* nobody = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{});
    for (auto* c : {direct, current, listed, veska, nobody}) box->pack_start(*c, Gtk::PACK_SHRINK);
    present(*box);

    EXPECT_EQ(direct->cardKey(), "owner_card_direct_d1");
    EXPECT_EQ(direct->nameText(), "Dee Park");
    EXPECT_EQ(current->get_name(), "owner_card_me");
    EXPECT_EQ(current->cardKey(), "owner_card_current_me");
    EXPECT_EQ(current->metaText(), "Mar 4");
    EXPECT_EQ(listed->cardKey(), "owner_card_user_o1");
    EXPECT_EQ(quorvane::viewtest::findAll(box, "owner_card_user_o1").size(), 1u);
    EXPECT_EQ(veska->shownKind(), quorvane::OwnerCardKind::assistant);
    EXPECT_EQ(veska->nameText(), "Veska");
    EXPECT_EQ(veska->metaText(), "AI Dental Assistant");
    EXPECT_EQ(quorvane::viewtest::findAll(veska, "owner_card_ai_badge").size(), 1u);
    EXPECT_FALSE(veska->activate());
    EXPECT_EQ(nobody->nameText(), "Anonymous");
    EXPECT_EQ(nobody->metaText(), "No Position");
    EXPECT_FALSE(nobody->activate());
    EXPECT_TRUE(listed->activate());
    EXPECT_EQ(quorvane::uitest::accessibleOf(*listed).name, "Omar Reyes");
    EXPECT_EQ(quorvane::uitest::accessibleOf(*veska).name, "Veska, AI Dental Assistant");
}

TEST_F(UserViewsUiTest, AnUnknownMemberShimmersAsksOnceAfterTheFrameAndRedrawsOnArrival) {
    auto* card = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = "late"});
    const auto misses = quorvane::OwnerCardMetrics::shared().misses;
    present(*card);
    EXPECT_EQ(card->shownKind(), quorvane::OwnerCardKind::placeholder);
    EXPECT_GT(quorvane::OwnerCardMetrics::shared().misses, misses);
    auto tracker = platform::notifier(*container, quorvane::visibleUsersTrackerProvider);
    EXPECT_EQ(tracker->state().count("late"), 1u);
    EXPECT_EQ(tracker->pending().count("late"), 1u);

    platform::notifier(*container, quorvane::lazyUsersProvider)->put(cardMember("late", "Lena", "Ortiz"));
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->shownKind(), quorvane::OwnerCardKind::member);
    EXPECT_EQ(card->cardKey(), "owner_card_user_late");
    EXPECT_EQ(card->nameText(), "Lena Ortiz");
}

TEST_F(UserViewsUiTest, AuthorHeadersCarryTheKindChipAndTheTimeSince) {
    const platform::LoopClock clock(loop);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* postable = Gtk::make_managed<quorvane::PostableAuthorHeader>(
        quorvane::PostableAuthorHeader::Params{.ownerId = "o1", .kind = quorvane::PostKind::poll});
    auto* text = Gtk::make_managed<quorvane::TextPostAuthorHeader>(quorvane::TextPostAuthorHeader::Params{
        .ownerId = "o1",
        .createdAt = platform::DateTime::fromWallTime(clock.now().toWallTime() - std::chrono::hours(5)),
        .editedAt = clock.now()});
    box->pack_start(*postable, Gtk::PACK_SHRINK);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    present(*box);
    EXPECT_EQ(quorvane::viewtest::findAll(postable, "poll").size(), 1u);
    EXPECT_EQ(postable->card()->cardKey(), "owner_card_user_o1");
    EXPECT_EQ(text->timeText(), "5h");
    EXPECT_TRUE(text->showsEdited());
    EXPECT_EQ(quorvane::viewtest::findAll(text, "format_quote").size(), 1u);
}

TEST_F(UserViewsUiTest, TheTileShowsNameAndHeadlineAndNoLinesItCannotFill) {
    auto m = cardMember("t1", "Tess", "Ng");
    m.practiceName = "Bright Smiles";
    m.city = "Austin";
    m.state = "TX";
    quorvane::OrganizationMembershipModel membership;
    membership.organizationId = "org1";
    m.organizationMemberships.push_back(membership);
    auto* tile = Gtk::make_managed<quorvane::UserTile>(m, 72);
    present(*tile);
    EXPECT_EQ(tile->get_name(), "user_tile_t1");
    EXPECT_EQ(tile->nameText(), "Tess Ng");
    EXPECT_EQ(tile->subtitleText(), "Bright Smiles · Austin, TX");
    // The organizations are not loaded here: no membership line.
    EXPECT_EQ(tile->membershipText(), std::nullopt);
    int minimum = 0, natural = 0;
    tile->get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, 72);
    const auto a11y = quorvane::uitest::accessibleOf(*tile);
    EXPECT_EQ(a11y.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(a11y.name, "Tess Ng");
}

TEST_F(UserViewsUiTest, ConnectButtonsAreLabelledPillsThatCallTheirActions) {
    int accepted = 0, declined = 0;
    auto* actions = Gtk::make_managed<quorvane::ConnectRequestActions>([&] { ++accepted; }, [&] { ++declined; });
    present(*actions);
    EXPECT_EQ(quorvane::uitest::accessibleOf(actions->acceptButton()).name, "Accept");
    EXPECT_EQ(quorvane::uitest::accessibleOf(actions->declineButton()).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_GE(actions->acceptButton().get_allocated_height(), 48);
    EXPECT_EQ(actions->acceptButton().get_allocated_width(), actions->declineButton().get_allocated_width());
    actions->acceptButton().clicked();
    actions->declineButton().clicked();
    actions->declineButton().clicked();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(declined, 2);
}

TEST_F(UserViewsUiTest, AFailedRelationshipActionShowsTheGivenTextOnly) {
    auto* anchor = Gtk::make_managed<Gtk::Box>();
    present(*anchor);
    auto ok = quorvane::runRelationshipAction(
        *anchor, *container, [](quorvane::UserRelationshipsController&) { return platform::makeReadyFuture(); },
        "Could not follow");
    quorvane::viewtest::settle(loop);
    EXPECT_TRUE(ok.isReady());
    EXPECT_EQ(host->currentMessage(), "");
    auto failed = quorvane::runRelationshipAction(
        *anchor, *container,
        [](quorvane::UserRelationshipsController&) {
            return platform::makeFailedFuture<void>(std::runtime_error("HTTP 500 from /follows"));
        },
        "Could not follow");
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(failed.isReady());
    EXPECT_FALSE(failed.hasError());
    EXPECT_EQ(host->currentMessage(), "Could not follow");
}

// A member's card shown for another member keeps its name line and shows
// the new member's name, meta line and avatar; back again, the first's.
TEST_F(UserViewsUiTest, AMemberCardShownForAnotherMemberShowsItsNameMetaAndAvatarInTheSameCard) {
    auto users = platform::notifier(*container, quorvane::lazyUsersProvider);
    users->put(cardMember("o2", "Priya", "Natarajan"));
    auto* card = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = "o1"});
    present(*card);
    ASSERT_EQ(card->shownKind(), quorvane::OwnerCardKind::member);
    auto inCard = [&] {
        std::vector<Gtk::Widget*> all;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            all.push_back(w);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(card);
        return all;
    };
    auto nameLabel = [&]() -> Gtk::Label* {
        for (Gtk::Widget* w : inCard())
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == card->nameText()) return l;
        return nullptr;
    };
    auto avatarText = [&] {
        for (Gtk::Widget* w : inCard())
            if (auto* image = dynamic_cast<quorvane::CachedImage*>(w)) return image->discText();
        return std::string();
    };
    Gtk::Label* first = nameLabel();
    ASSERT_NE(first, nullptr);
    const std::string firstAvatar = avatarText();
    ASSERT_FALSE(firstAvatar.empty());

    quorvane::OwnerCard::Params next{.uid = "o2"};
    next.meta = "Jan 3";
    card->setParams(next);
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->cardKey(), "owner_card_user_o2");
    EXPECT_EQ(card->nameText(), "Priya Natarajan");
    EXPECT_EQ(card->metaText(), "Jan 3");
    EXPECT_EQ(nameLabel(), first) << "the name line is kept, not made again";
    EXPECT_NE(avatarText(), firstAvatar);
    EXPECT_EQ(avatarText(), "PN");
    EXPECT_EQ(quorvane::uitest::accessibleOf(*card).name, "Priya Natarajan, Jan 3");

    card->setParams(quorvane::OwnerCard::Params{.uid = "o1"});
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->nameText(), "Omar Reyes");
    EXPECT_EQ(card->metaText(), "");
    EXPECT_EQ(avatarText(), firstAvatar);
    EXPECT_EQ(quorvane::uitest::accessibleOf(*card).name, "Omar Reyes");
}

// A kept card shown for another member: the new member's name, and what
// arrives later for the first member no longer reaches it.
TEST_F(UserViewsUiTest, ACardShownForAnotherMemberFollowsThatMemberOnly) {
    auto* card = Gtk::make_managed<quorvane::OwnerCard>(quorvane::OwnerCard::Params{.uid = "first"});
    present(*card);
    EXPECT_EQ(card->shownKind(), quorvane::OwnerCardKind::placeholder);
    card->setParams(quorvane::OwnerCard::Params{.uid = "o1"});
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->get_name(), "owner_card_o1");
    EXPECT_EQ(card->cardKey(), "owner_card_user_o1");
    EXPECT_EQ(card->nameText(), "Omar Reyes");
    platform::notifier(*container, quorvane::lazyUsersProvider)->put(cardMember("first", "Fay", "Stone"));
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->nameText(), "Omar Reyes");
    EXPECT_EQ(card->cardKey(), "owner_card_user_o1");
    // And back: the first member, now known.
    card->setParams(quorvane::OwnerCard::Params{.uid = "first"});
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(card->nameText(), "Fay Stone");
}
