#include "devserver/posts_api.h"

#include "devserver/access.h"
#include "devserver/demo_seed.h"
#include "devserver/member_store.h"
#include "devserver/store.h"

namespace quorvane::devserver {

std::string demoCaseId(std::string_view name) { return demoId("case", name); }

PostsApi::PostsApi(AreaContext& context)
    : posts_(context.store.part<PostStore>()), members_(context.store.part<MemberStore>()) {}

// Three de-identified demo cases: two by the demo member, one by a colleague.
void PostsApi::seed(const SeedOptions&) {
    struct Case {
        const char* name;
        const char* owner;
        const char* title;
        const char* code;
    };
    const Case cases[] = {
        {"crown-upper-molar", "dana-reyes", "Ceramic crown · #3", "D2740"},
        {"molar-root-canal", "dana-reyes", "Root canal, molar · #14", "D3330"},
        {"implant-lower-left", "marcus-chen", "Implant body placement · #19", "D6010"},
    };
    for (const Case& c : cases) {
        posts_.posts.push_back({{"id", demoCaseId(c.name)},
                                {"ownerId", seededMemberId(members_, c.owner)},
                                {"postableType", "case"},
                                {"title", c.title},
                                {"description", ""},
                                {"primaryCdtCode", c.code},
                                {"createdAt", "2025-01-06T09:00:00.000Z"},
                                {"published", true},
                                {"featured", false}});
    }
}

void PostsApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("post", [this](std::string_view postId, std::string_view memberId)
                                     -> std::optional<std::vector<std::string>> {
        const auto* post = posts_.find(std::string(postId));
        if (post == nullptr) return std::nullopt;
        if (post->value("ownerId", "") == memberId) return std::vector<std::string>{"owner"};
        return std::vector<std::string>{};
    });
}

}  // namespace quorvane::devserver
