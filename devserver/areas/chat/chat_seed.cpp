// The seeded rooms: a one-to-one room of the demo member with Marcus Chen
// (texts, a photo, the shared crown case and a deleted message), a named
// and an unnamed group with Grace Liu and Sam Okafor, and a one-to-one room
// with Sam Okafor of 120 messages; some of each unread.
#include "devserver/areas/chat/chat_api.h"

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

std::string seedIsoAt(std::int64_t micros) {
    std::string text = utcTimestamp(micros / 1000000);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>((micros / 1000) % 1000));
    return text.substr(0, text.size() - 1) + fraction + "Z";
}

}  // namespace

std::string demoChatRoomId(std::string_view name) { return demoId("chat-room", name); }

void ChatApi::seed(const SeedOptions&) {
    const std::string dana = seededMemberId(members_, kDemoMemberName);
    const std::string marcus = seededMemberId(members_, "marcus-chen");
    const std::string grace = seededMemberId(members_, "grace-liu");
    const std::string sam = seededMemberId(members_, "sam-okafor");
    const std::int64_t now = clock_() * 1000000;
    const std::int64_t minute = 60 * 1000000LL;

    auto room = [&](const std::string& name, std::optional<std::string> title, const char* type, const std::string& admin,
                    const std::vector<std::string>& members, std::int64_t createdAt) {
        const std::string id = demoChatRoomId(name);
        chats_.rooms.set(id, Json{{"id", id},
                                  {"roomName", title ? Json(*title) : Json(nullptr)},
                                  {"roomType", type},
                                  {"adminId", admin},
                                  {"createdAt", seedIsoAt(createdAt)},
                                  {"createdAtMicros", createdAt}});
        for (const auto& member : members) {
            follows_.add({{"id", demoId("chat-member", id + ">" + member)},
                          {"followerId", member},
                          {"followingId", id},
                          {"followType", "chat"}});
        }
        return id;
    };
    auto say = [&](const std::string& roomId, const std::string& name, const std::string& from, const char* type,
                   std::string text, std::int64_t at) {
        const std::string id = demoId("chat-message", roomId + "#" + name);
        chats_.messages.push_back({Json{{"id", id},
                                        {"chatId", roomId},
                                        {"creatorId", from},
                                        {"message", std::move(text)},
                                        {"messageType", type},
                                        {"createdAt", seedIsoAt(at)},
                                        {"status", "sent"}},
                                   at});
        return id;
    };

    const std::string withMarcus = room("dana-marcus", std::nullopt, "oneToOne", dana, {dana, marcus}, now - 600 * minute);
    say(withMarcus, "hello", marcus, "text", "Did you see the margins on that crown prep?", now - 300 * minute);
    say(withMarcus, "reply", dana, "text", "Yes, the distal looks a little short.", now - 290 * minute);
    const std::string photoMessage = say(withMarcus, "photo", marcus, "image", "", now - 280 * minute);
    StoredPhoto photo = drawnSeedPhoto(demoId("chat-photo", photoMessage), marcus, photoMessage, 0, 0.35, 800, 600,
                                       (now - 280 * minute) / 1000000);
    const std::string photoId = photo.id;
    photos_.photos.set(photoId, std::move(photo));
    say(withMarcus, "case", dana, "postable", demoCaseId("crown-upper-molar"), now - 270 * minute);
    say(withMarcus, "deleted", marcus, "deleted", "", now - 260 * minute);
    chats_.readThrough.set(dana + "/" + withMarcus, now - 270 * minute);
    say(withMarcus, "unread-1", marcus, "text", "I re-shot the bitewing, have a look.", now - 20 * minute);
    say(withMarcus, "unread-2", marcus, "text", "Free for a call after four?", now - 10 * minute);

    const std::string named = room("implant-planning", std::string("Implant planning"), "group", grace,
                                   {grace, dana, sam}, now - 2000 * minute);
    say(named, "1", grace, "text", "Welcome to the implant planning group.", now - 1900 * minute);
    say(named, "2", sam, "text", "Thanks! Sharing my guide design tomorrow.", now - 1800 * minute);
    chats_.readThrough.set(dana + "/" + named, now - 1800 * minute);
    say(named, "3", grace, "text", "Sam, remember the CBCT export settings.", now - 120 * minute);

    const std::string unnamed = room("study-trio", std::nullopt, "group", dana, {dana, grace, sam}, now - 3000 * minute);
    say(unnamed, "1", dana, "text", "Study session on Thursday?", now - 2900 * minute);
    say(unnamed, "2", sam, "text", "Works for me.", now - 2890 * minute);
    chats_.readThrough.set(dana + "/" + unnamed, now - 2890 * minute);

    // A long history: pages of 50 and older messages.
    const std::string long_ = room("dana-sam", std::nullopt, "oneToOne", sam, {sam, dana}, now - 10000 * minute);
    for (int i = 0; i < 120; ++i) {
        const std::string& from = i % 2 == 0 ? sam : dana;
        say(long_, "long-" + std::to_string(i), from, "text", "Message " + std::to_string(i + 1) + " of 120",
            now - (9000 - i * 60) * minute);
    }
    chats_.readThrough.set(dana + "/" + long_, now);

    // A room as long as the setting asks, for scrolling a deep history.
    if (longRoomMessages_ > 0) {
        const std::string deep = room("dana-grace-long", std::nullopt, "oneToOne", grace, {grace, dana},
                                      now - (longRoomMessages_ + 100) * minute);
        for (int i = 0; i < longRoomMessages_; ++i) {
            const std::string& from = i % 2 == 0 ? grace : dana;
            say(deep, "deep-" + std::to_string(i), from, "text",
                "Note " + std::to_string(i + 1) + " of " + std::to_string(longRoomMessages_),
                now - (longRoomMessages_ - i) * minute);
        }
        chats_.readThrough.set(dana + "/" + deep, now);
    }
}

}  // namespace quorvane::devserver
