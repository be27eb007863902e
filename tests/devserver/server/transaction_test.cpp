// One transaction per request: a write that spans areas is seen whole or
// not at all, and a write that fails half-way leaves nothing behind.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/pledge/attestation_store.h"
#include "devserver/areas/avatar_import/avatar_import_api.h"
#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/areas/flags/flags_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/image_labels/image_labels_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/npi/npi_api.h"
#include "devserver/areas/oauth/oauth_connect_api.h"
#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/password_reset/password_reset_api.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/roadmap/roadmap_api.h"
#include "devserver/server/router.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/store.h"
#include "devserver/areas/support/support_api.h"
#include "devserver/server/token_service.h"
#include "devserver/areas/treatments/treatments_api.h"
#include "devserver/areas/user/user_service_grpc.h"
#include "devserver/areas/waitlist/waitlist_api.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <tuple>

namespace quorvane::devserver::testing {
namespace {

// A part of the probe's own whose writers keep what they change in the
// undo log by hand.
struct ProbeLedger {
    std::map<std::string, int> entries;
    int writes = 0;

    void recordChangesIn(UndoLog&) {}
};

// Reads, in one request, what an account deletion changes in three areas;
// a write over two areas that fails after its first change; and recorded
// writes to a ledger, one of which fails after three changes.
class ProbeArea : public Area {
public:
    explicit ProbeArea(AreaContext& context)
        : members_(context.store.part<MemberStore>()),
          follows_(context.store.part<FollowStore>()),
          ledger_(context.store.part<ProbeLedger>()),
          undo_(context.store.undoLog()),
          tokens_(context.tokens) {}
    std::string name() const override { return "probe"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/probe/:id", Access::open(), [this](ApiRequest& r) {
            const std::string id = r.param("id");
            auto involving = follows_.select([&](const Json& f) {
                return f.value("followerId", "") == id || f.value("followingId", "") == id;
            });
            std::size_t sessions = 0;
            for (const auto& [hash, session] : tokens_.sessions()) sessions += session.memberId == id ? 1 : 0;
            return jsonReply({{"member", members_.contains(id)}, {"follows", involving.size()}, {"sessions", sessions}});
        });
        router.add("POST", "/probe/:id/half-way", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string id = r.param("id");
            tokens_.revokeAll(id);
            follows_.removeInvolving(id);
            members_.update(id, [](Json& record) { record["city"] = "Nowhere"; });
            throw std::runtime_error("the disk is full");
        });
        // Every kind of change the recorded parts make, then a failure.
        router.add("POST", "/probe/:id/every-change", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string id = r.param("id");
            members_.add(Member{"probe-new", "", {{"email", "probe.new@quorvane.test"}}});
            members_.update(id, [](Json& record) { record["city"] = "Nowhere"; });
            members_.setPasswordHash(id, "not a hash");
            members_.remove(demoMemberId("grace-liu"));
            follows_.add({{"id", "probe-follow"}, {"followerId", id}, {"followingId", "probe-new"}, {"followType", "user"}});
            follows_.removeIf([&](const Json& f) { return f.value("followingId", "") == id; });
            follows_.removeInvolving(demoMemberId(kDemoMemberName));
            undo_.keepEntry(ledger_.entries, "plain");
            ledger_.entries["plain"] = 1;
            throw std::runtime_error("the disk is full");
        });
        router.add("GET", "/probe/state", Access::open(), [this](ApiRequest&) {
            return jsonReply({{"members", members_.records()},
                              {"follows", follows_.select([](const Json&) { return true; })},
                              {"ledger", ledger_.entries}});
        });
        router.add("GET", "/probe/ledger", Access::open(), [this](ApiRequest&) {
            return jsonReply({{"entries", ledger_.entries}, {"writes", ledger_.writes}});
        });
        // Sets the entry to the count of writes; "fail" first changes "a".
        router.add("POST", "/probe/ledger/:key", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string key = r.param("key");
            undo_.keepValue(ledger_.writes);
            ++ledger_.writes;
            if (key == "fail") {
                undo_.keepEntry(ledger_.entries, "a");
                ledger_.entries["a"] = -1;
            }
            undo_.keepEntry(ledger_.entries, key);
            ledger_.entries[key] = ledger_.writes;
            if (key == "fail") throw std::runtime_error("the disk is full");
            return jsonReply({});
        });
    }

private:
    MemberStore& members_;
    FollowStore& follows_;
    ProbeLedger& ledger_;
    UndoLog& undo_;
    TokenService& tokens_;
};

// What an entry of a part shows (enough to tell a change), and a change of
// it, for every kind of entry the parts keep.
Json shown(const Json& entry) { return entry; }
void vary(Json& entry) {
    if (!entry.is_object()) entry = Json::object();
    entry["probe"] = entry.value("probe", 0) + 1;
}
Json shown(const std::string& text) { return text; }
void vary(std::string& text) { text += "-probe"; }
Json shown(const std::set<std::string>& ids) { return ids; }
void vary(std::set<std::string>& ids) { ids.insert("probe"); }
Json shown(const std::vector<Json>& list) { return list; }
void vary(std::vector<Json>& list) { list.push_back(Json{{"probe", true}}); }
Json shown(const std::shared_ptr<const DerivedObjects>& picture) { return picture != nullptr; }
void vary(std::shared_ptr<const DerivedObjects>& picture) { picture = nullptr; }
Json shown(std::int64_t number) { return number; }
void vary(std::int64_t& number) { number += 7; }
Json shown(bool flag) { return flag; }
void vary(bool& flag) { flag = !flag; }
Json shown(const StoredPhoto& p) {
    return Json{{"id", p.id}, {"parentId", p.parentId}, {"isPrimary", p.isPrimary}, {"order", p.displayOrder},
                {"finalized", p.finalized}, {"objects", p.objects.size()}};
}
void vary(StoredPhoto& p) {
    p.isPrimary = !p.isPrimary;
    ++p.displayOrder;
    p.objects["probe"] = std::make_shared<const std::string>("bytes");
}
Json shown(const StoredSpace& s) {
    Json members = Json::array();
    for (const auto& m : s.members) members.push_back(Json{{"userId", m.userId}, {"role", m.role}, {"active", m.isActive}});
    return Json{{"id", s.id}, {"private", s.isPrivate}, {"visibility", s.visibility}, {"members", members}};
}
void vary(StoredSpace& s) {
    s.id += "-probe";
    s.visibility = "private";
    s.members.push_back({"probe", "admin", "2026-01-01T00:00:00Z", std::nullopt, true, {}});
}
Json shown(const StoredJoinRequest& r) { return Json{{"id", r.id}, {"status", r.status}}; }
void vary(StoredJoinRequest& r) {
    r.id += "-probe";
    r.status = "denied";
}
Json shown(const StoredOrganization& o) { return Json{{"id", o.id}, {"type", o.externalType}}; }
void vary(StoredOrganization& o) { o.id += "-probe"; }
Json shown(const Attestation& a) { return Json{{"postableId", a.postableId}, {"photos", a.photoCount}}; }
void vary(Attestation& a) {
    a.postableId += "-probe";
    ++a.photoCount;
}
Json shown(const NpiRegistryRecord& r) { return Json{{"npi", r.npi}, {"memberId", r.memberId}}; }
void vary(NpiRegistryRecord& r) { r.npi += "0"; }
Json shown(const StoredPractice& p) { return Json{{"id", p.id}, {"name", p.name}}; }
void vary(StoredPractice& p) { p.id += "-probe"; }
Json shown(const OAuthClient& c) { return Json{{"clientId", c.clientId}, {"uris", c.redirectUris}}; }
void vary(OAuthClient& c) {
    c.clientId += "-probe";
    c.redirectUris.push_back("http://127.0.0.1:1/probe");
}
Json shown(const PendingConsent& c) { return Json{{"memberId", c.memberId}, {"expiresAt", c.expiresAt}}; }
void vary(PendingConsent& c) { c.expiresAt += 60; }
Json shown(const std::vector<LinkedIdentity>& list) {
    Json out = Json::array();
    for (const auto& i : list) out.push_back(Json{{"provider", i.provider}, {"email", i.email}});
    return out;
}
void vary(std::vector<LinkedIdentity>& list) { list.push_back({"probe", "probe@quorvane.test", false}); }
Json shown(const ConnectedAppGrant& g) { return Json{{"memberId", g.memberId}, {"clientId", g.clientId}}; }
void vary(ConnectedAppGrant& g) { g.clientId += "-probe"; }
Json shown(const PasswordReset& r) { return Json{{"memberId", r.memberId}, {"used", r.used}, {"attempts", r.attempts}}; }
Json shown(const StoredOrganizationRecord& o) { return Json{{"id", o.id}, {"parent", o.parentId.value_or("")}}; }
void vary(StoredOrganizationRecord& o) { o.id += "-probe"; }
Json shown(const StoredOrganizationMembership& m) {
    return Json{{"id", m.id},
                {"current", m.isCurrent},
                {"fields", m.customFields},
                {"relationship", m.relationshipType.value_or("")},
                {"scope", m.membershipScope},
                {"ids", m.selectedLocationIds}};
}
void vary(StoredOrganizationMembership& m) {
    m.id += "-probe";
    m.isCurrent = !m.isCurrent;
}
void vary(PasswordReset& r) {
    r.used = !r.used;
    ++r.attempts;
}
Json shown(const SupportAttachmentSlot& s) { return Json{{"path", s.objectPath}, {"uploaded", s.uploaded}}; }
void vary(SupportAttachmentSlot& s) { s.uploaded = !s.uploaded; }
Json shown(const ApprovedApplication& a) {
    return Json{{"email", a.email}, {"activated", a.activated}, {"resends", a.resends}, {"token", a.activationToken}};
}
void vary(ApprovedApplication& a) {
    a.activated = !a.activated;
    ++a.resends;
    a.activationToken.clear();
}

template <class T>
Json shown(const RecordedList<T>& list) {
    Json out = Json::array();
    for (const auto& entry : list) out.push_back(shown(entry));
    return out;
}
// Every change a list allows: added, inserted, changed, removed one and
// removed by a test, then replaced whole.
template <class T>
void changeEverything(RecordedList<T>& list) {
    T extra = list.empty() ? T{} : list[0];
    vary(extra);
    list.push_back(extra);
    list.insert(0, extra);
    vary(list.edit(list.size() / 2));
    list.erase(list.size() - 1);
    list.eraseIf([n = 0](const T&) mutable { return n++ % 2 == 0; });
    std::vector<T> replaced = list.items();
    replaced.push_back(extra);
    list.assign(std::move(replaced));
}
template <class K, class V>
Json shown(const RecordedMap<K, V>& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = shown(value);
    return out;
}
template <class K, class V>
void changeEverything(RecordedMap<K, V>& map) {
    V extra = map.empty() ? V{} : map.begin()->second;
    vary(extra);
    map.set("probe-added", extra);
    if (map.size() > 1) vary(map.edit(map.begin()->first));
    vary(map.edit("probe-made-by-edit"));
    map.erase(std::prev(map.end())->first);
    map.eraseIf([n = 0](const K&, const V&) mutable { return n++ % 2 == 1; });
}
Json shown(const RecordedSet<std::string>& set) {
    Json out = Json::array();
    for (const auto& key : set) out.push_back(key);
    return out;
}
void changeEverything(RecordedSet<std::string>& set) {
    set.insert("probe-added");
    set.erase(*set.begin());
}
template <class T>
Json shown(const RecordedValue<T>& value) {
    return shown(value.get());
}
template <class T>
void changeEverything(RecordedValue<T>& value) {
    vary(value.edit());
}
Json shown(const RecordedValue<std::uint64_t>& value) { return value.get(); }
void changeEverything(RecordedValue<std::uint64_t>& value) { value.edit() += 3; }
Json shown(const RecordedValue<int>& value) { return value.get(); }
void changeEverything(RecordedValue<int>& value) { value.edit() += 3; }

// A part of the store, or the sessions, as a request sees it, and a write
// that makes every kind of change to it.
struct PartCase {
    const char* name;
    std::function<Json(Store&, TokenService&)> state;
    std::function<void(Store&, TokenService&)> change;
};

// `fields` gives the part's containers, as a tuple of references.
template <class Part, class Fields>
PartCase partCase(const char* name, Fields fields) {
    return PartCase{name,
                    [fields](Store& store, TokenService&) {
                        Json out = Json::array();
                        std::apply([&](auto&... field) { (out.push_back(shown(field)), ...); },
                                   fields(store.part<Part>()));
                        return out;
                    },
                    [fields](Store& store, TokenService&) {
                        std::apply([](auto&... field) { (changeEverything(field), ...); }, fields(store.part<Part>()));
                    }};
}

const std::vector<PartCase>& partCases() {
    static const std::vector<PartCase> cases = {
        partCase<PostStore>("posts", [](PostStore& p) { return std::tie(p.posts, p.deleted, p.shares, p.removedOwners); }),
        partCase<SpaceStore>("spaces", [](SpaceStore& p) {
            return std::tie(p.spaces, p.joinRequests, p.organizations, p.nextNumber);
        }),
        partCase<CommentStore>("comments", [](CommentStore& p) { return std::tie(p.comments); }),
        partCase<PhotoStore>("photos", [](PhotoStore& p) { return std::tie(p.photos, p.nextId); }),
        partCase<AttestationStore>("attestations", [](AttestationStore& p) { return std::tie(p.attestations); }),
        partCase<NotificationStore>("notifications", [](NotificationStore& p) { return std::tie(p.notifications); }),
        partCase<SupportStore>("support", [](SupportStore& p) {
            return std::tie(p.submissions, p.attachments, p.nextIssueNumber, p.unavailable);
        }),
        partCase<AvatarImportStore>("avatar-import", [](AvatarImportStore& p) { return std::tie(p.googlePictures, p.imports); }),
        partCase<CdtCatalog>("cdt", [](CdtCatalog& p) { return std::tie(p.codes, p.stages); }),
        partCase<DentalSchoolStore>("dental-schools", [](DentalSchoolStore& p) { return std::tie(p.schools); }),
        partCase<RemoteFlagMap>("flags", [](RemoteFlagMap& p) { return std::tie(p.flags); }),
        partCase<ImageLabelStore>("image-labels", [](ImageLabelStore& p) { return std::tie(p.labels); }),
        partCase<NpiStore>("npi", [](NpiStore& p) { return std::tie(p.records); }),
        partCase<PracticeStore>("practices", [](PracticeStore& p) { return std::tie(p.practices); }),
        partCase<OrganizationStore>("organizations",
                                    [](OrganizationStore& p) { return std::tie(p.organizations, p.memberships); }),
        partCase<OAuthConnectStore>("oauth-connect", [](OAuthConnectStore& p) {
            return std::tie(p.clients, p.pendingConsents, p.codes, p.identities);
        }),
        partCase<ConnectedAppStore>("connected-apps", [](ConnectedAppStore& p) { return std::tie(p.grants); }),
        partCase<PasswordResetStore>("password-resets", [](PasswordResetStore& p) { return std::tie(p.resets); }),
        partCase<RoadmapStore>("roadmap", [](RoadmapStore& p) { return std::tie(p.items, p.voters, p.releases); }),
        partCase<TreatmentStore>("treatments", [](TreatmentStore& p) { return std::tie(p.catalogue, p.attached, p.nextId); }),
        partCase<ApplicationStore>("waitlist", [](ApplicationStore& p) { return std::tie(p.approved); }),
        PartCase{"sessions",
                 [](Store&, TokenService& tokens) {
                     Json out = Json::object();
                     for (const auto& [hash, session] : tokens.sessions()) out[hash] = session.memberId;
                     return out;
                 },
                 [](Store&, TokenService& tokens) {
                     tokens.signIn(demoMemberId("grace-liu"));
                     tokens.revokeAll(demoMemberId("marcus-chen"));
                     tokens.refresh(tokens.signIn(demoMemberId("dana-reyes")).refreshToken);
                 }},
    };
    return cases;
}

// Shows each part of partCases(), and makes every change to it in a write
// that then fails (or, to show the changes are seen, one that stands).
class PartsProbeArea : public Area {
public:
    explicit PartsProbeArea(AreaContext& context) : store_(context.store), tokens_(context.tokens) {}
    std::string name() const override { return "parts-probe"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/probe/parts/:name", Access::open(), [this](ApiRequest& r) {
            return jsonReply(Json{{"state", find(r.param("name")).state(store_, tokens_)}});
        });
        router.add("POST", "/probe/parts/:name/:outcome", Access::open(), [this](ApiRequest& r) -> ApiReply {
            find(r.param("name")).change(store_, tokens_);
            if (r.param("outcome") == "fail") throw std::runtime_error("the disk is full");
            return jsonReply(Json::object());
        });
    }

private:
    static const PartCase& find(const std::string& name) {
        for (const auto& c : partCases())
            if (c.name == name) return c;
        throw std::invalid_argument("no part " + name);
    }

    Store& store_;
    TokenService& tokens_;
};

class DevserverTransactionTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<ProbeArea>(), areaMaker<PartsProbeArea>()};
        startServer(std::move(options));
    }
};

TEST_F(DevserverTransactionTest, AWriteThatFailsHalfWayLeavesEveryAreaAsItWas) {
    const std::string id = demoMemberId("marcus-chen");
    Tokens session = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    Answer before = api().get("/probe/" + id);
    ASSERT_EQ(before.body["member"], true);
    ASSERT_GT(before.body["follows"].get<int>(), 0);
    ASSERT_EQ(before.body["sessions"], 1);

    Answer failed = api().post("/probe/" + id + "/half-way", Json::object());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body["error"], "server_error");

    EXPECT_EQ(api().get("/probe/" + id).body, before.body);
    EXPECT_EQ(api().get("/users/profile/" + id, session.access).body["city"], "Seattle");
    EXPECT_EQ(api().refresh(session.refresh).status, 200);
}

TEST_F(DevserverTransactionTest, ARecordedWriteThatFailsIsUndoneFromItsRecord) {
    ASSERT_EQ(api().post("/probe/ledger/a", Json::object()).status, 200);
    ASSERT_EQ(api().post("/probe/ledger/b", Json::object()).status, 200);
    Answer before = api().get("/probe/ledger");
    ASSERT_EQ(before.body, (Json{{"entries", {{"a", 1}, {"b", 2}}}, {"writes", 2}}));

    Answer failed = api().post("/probe/ledger/fail", Json::object());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(api().get("/probe/ledger").body, before.body);

    // The failed write's record is gone with it: a later write stands.
    ASSERT_EQ(api().post("/probe/ledger/a", Json::object()).status, 200);
    EXPECT_EQ(api().get("/probe/ledger").body, (Json{{"entries", {{"a", 3}, {"b", 2}}}, {"writes", 3}}));
}

TEST_F(DevserverTransactionTest, AFailedWriteLeavesNothingOfAnyKindOfChangeBehind) {
    const std::string id = demoMemberId("marcus-chen");
    Answer before = api().get("/probe/state");
    ASSERT_GT(before.body["follows"].size(), 2u);

    Answer failed = api().post("/probe/" + id + "/every-change", Json::object());
    EXPECT_EQ(failed.status, 500);
    // Members and follows in their order, and the ledger.
    EXPECT_EQ(api().get("/probe/state").body, before.body);
    EXPECT_EQ(api().signInRaw(memberEmail("marcus-chen"), kTestPassword).status, 200) << "the password hash is back";
    EXPECT_EQ(api().signInRaw(memberEmail("grace-liu"), kTestPassword).status, 200);
    EXPECT_EQ(api().signInRaw("probe.new@quorvane.test", kTestPassword).status, 401);
}

// Each part, and the sessions: a write that makes every kind of change to it
// and then fails leaves it as it was, in its order; the same write standing
// shows that it did change it.
TEST_F(DevserverTransactionTest, AFailedWriteLeavesNothingBehindInAnyPart) {
    api().signIn(memberEmail("marcus-chen"), kTestPassword);
    for (const auto& c : partCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/probe/parts/") + c.name;
        Answer before = api().get(path);
        ASSERT_EQ(before.status, 200);

        Answer failed = api().post(path + "/fail", Json::object());
        EXPECT_EQ(failed.status, 500);
        EXPECT_EQ(api().get(path).body, before.body);

        ASSERT_EQ(api().post(path + "/keep", Json::object()).status, 200);
        EXPECT_NE(api().get(path).body, before.body) << "the write changed nothing to undo";
    }
}

// Every part keeps its own record, so a write copies none: what it keeps is
// what it changed, however much the parts hold.
TEST(DevserverUndoLogTest, AWriteKeepsWhatItChangesAndCopiesNoPart) {
    Store store;
    MemberStore& members = store.part<MemberStore>();
    store.part<FollowStore>();
    ProbeLedger& ledger = store.part<ProbeLedger>();
    PostStore& posts = store.part<PostStore>();
    PhotoStore& photos = store.part<PhotoStore>();
    for (int i = 0; i < 2000; ++i) {
        posts.posts.push_back(Json{{"id", "post-" + std::to_string(i)}, {"ownerId", "kept"}});
        StoredPhoto photo;
        photo.id = "photo-" + std::to_string(i);
        photos.photos.set(photo.id, photo);
    }
    members.add(Member{"kept", "", {{"email", "kept@quorvane.test"}}});
    UndoLog& undo = store.undoLog();

    EXPECT_THROW(store.recordedWrite([&] {
        members.add(Member{"added", "", {{"email", "added@quorvane.test"}}});
        members.update("kept", [](Json& record) { record["city"] = "Nowhere"; });
        undo.keepValue(ledger.writes);
        ledger.writes = 3;
        posts.posts.edit(1500)["title"] = "Changed";
        photos.photos.edit("photo-7").isPrimary = true;
        posts.deleted.insert("post-3");
        EXPECT_EQ(undo.kept(), 6u) << "one step a change, none for the thousands of entries left alone";
        throw std::runtime_error("half-way");
    }), std::runtime_error);
    EXPECT_FALSE(posts.posts[1500].contains("title"));
    EXPECT_FALSE(photos.photos.at("photo-7").isPrimary);
    EXPECT_FALSE(posts.deleted.contains("post-3"));
    EXPECT_EQ(posts.posts.size(), 2000u);
    EXPECT_FALSE(members.contains("added"));
    EXPECT_FALSE(members.findByEmail("added@quorvane.test"));
    EXPECT_FALSE(members.record("kept")->contains("city"));
    EXPECT_EQ(ledger.writes, 0);

    // Outside a write nothing is kept: a later failure does not undo it.
    members.remove("kept");
    EXPECT_THROW(store.recordedWrite([] { throw std::runtime_error("later"); }), std::runtime_error);
    EXPECT_FALSE(members.contains("kept"));
}

// The record is kept only inside a recorded write, and a failure puts back
// changed, added and plain values alike, newest first.
TEST(DevserverUndoLogTest, OnlyARecordedWriteKeepsWhatItChanges) {
    Store store;
    ProbeLedger& ledger = store.part<ProbeLedger>();
    UndoLog& undo = store.undoLog();
    ledger.entries["kept"] = 1;
    undo.keepEntry(ledger.entries, "kept");
    EXPECT_FALSE(undo.recording());

    EXPECT_THROW(store.recordedWrite([&] {
        EXPECT_TRUE(undo.recording());
        for (int i = 0; i < 2; ++i) {
            undo.keepEntry(ledger.entries, "kept");
            ledger.entries["kept"] += 10;
            undo.keepEntry(ledger.entries, "added");
            ledger.entries["added"] = i;
            undo.keepValue(ledger.writes);
            ledger.writes += 5;
        }
        throw std::runtime_error("half-way");
    }), std::runtime_error);
    EXPECT_FALSE(undo.recording());
    EXPECT_EQ(ledger.entries, (std::map<std::string, int>{{"kept", 1}}));
    EXPECT_EQ(ledger.writes, 0);

    store.recordedWrite([&] {
        undo.keepEntry(ledger.entries, "added");
        ledger.entries["added"] = 7;
    });
    EXPECT_EQ(ledger.entries, (std::map<std::string, int>{{"kept", 1}, {"added", 7}}));
}

TEST_F(DevserverTransactionTest, ReadersSeeAnAccountDeletionWholeOrNotAtAll) {
    const std::string id = demoMemberId("marcus-chen");
    Tokens session = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    ASSERT_GT(api().get("/probe/" + id).body["follows"].get<int>(), 0);

    std::atomic<bool> deleted{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    const int port = server_->port();
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&, port] {
            httplib::Client client("127.0.0.1", port);
            // Read until the deletion is over and once more after it.
            bool last = false;
            while (!last) {
                last = deleted.load();
                auto result = client.Get(("/probe/" + id).c_str());
                if (!result) continue;
                ++reads;
                Json state = Json::parse(result->body, nullptr, false);
                const bool member = state.value("member", false);
                const bool follows = state.value("follows", 0) > 0;
                const bool sessions = state.value("sessions", 0) > 0;
                if (member != follows || member != sessions) ++torn;
            }
        });
    }
    Answer gone = api().send("DELETE", "/sso/users/me", "", session.access);
    deleted = true;
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(torn.load(), 0) << "a reader saw the member, its follows and its sessions disagree";
    EXPECT_GE(reads.load(), 4);
    EXPECT_EQ(api().get("/probe/" + id).body, (Json{{"member", false}, {"follows", 0}, {"sessions", 0}}));
}

}  // namespace
}  // namespace quorvane::devserver::testing
