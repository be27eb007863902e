#include "devserver/areas/postable/demo_posts.h"

#include <stdexcept>

#include "devserver/server/demo_seed.h"
#include "devserver/areas/postable/posts_api.h"

namespace quorvane::devserver {

namespace {

// The demo member likes nothing: the follows a member makes would otherwise
// mix likes into the member's list of followed colleagues.
std::vector<DemoPost> makePlan() {
    std::vector<DemoPost> plan = {
        // The three cases other areas (treatments) have known by name.
        {"crown-upper-molar", "case", "dana-reyes", "", "Ceramic crown · #3", 3, {"marcus-chen", "priya-natarajan"}, 2},
        {"molar-root-canal", "case", "dana-reyes", "endo-forum", "Root canal, molar · #14", 2, {"marcus-chen"}, 1},
        {"implant-lower-left", "case", "marcus-chen", "implant-study-club", "Implant body placement · #19", 4,
         {"grace-liu"}, 3},
        {"welcome-article", "article", "grace-liu", "", "Photographing shade matches", 1, {"sam-okafor"}, 2},
        {"ref-share", "text", "priya-natarajan", "", "", 0, {}, 0},
        {"endo-poll", "poll", "marcus-chen", "endo-forum", "Which irrigant do you reach for first?", 0, {}, 0},
        {"retracted-note", "text", "helen-brooks", "", "This note was withdrawn.", 0, {}, 0, true},
    };
    // Short links, besides the case page's own below.
    plan[0].shortId = "cr3crwn";
    plan[1].shortId = "rc14mol";
    const char* owners[] = {"dana-reyes", "marcus-chen", "priya-natarajan", "grace-liu", "helen-brooks", "sam-okafor"};
    const char* spaces[] = {"", "endo-forum", "", "restorative-circle", "", "implant-study-club"};
    const char* titles[] = {"Composite veneer", "Inlay, onlay", "Bridge prep", "Scaling and root planing",
                            "Post and core", "Pulpotomy", "Sinus lift", "Night guard", "Extraction, third molar"};
    for (int i = 0; i < 19; ++i) {
        DemoPost p;
        p.name = "case-" + std::to_string(i + 1);
        p.kind = "case";
        p.owner = owners[i % 6];
        p.space = spaces[i % 6];
        p.title = std::string(titles[i % 9]) + " · #" + std::to_string(2 + i);
        p.photos = 1 + i % 5;
        if (i % 3 == 0) p.likers = {"grace-liu", "helen-brooks"};
        if (i % 3 == 1) p.likers = {"sam-okafor"};
        p.comments = i % 4;
        plan.push_back(std::move(p));
    }
    for (int i = 0; i < 7; ++i) {
        DemoPost p;
        p.name = "article-" + std::to_string(i + 1);
        p.kind = "article";
        p.owner = owners[(i + 2) % 6];
        p.space = i == 3 ? "restorative-circle" : "";
        p.title = "Notes on technique, part " + std::to_string(i + 1);
        p.photos = i % 2;
        if (i % 2 == 0) p.likers = {"marcus-chen"};
        p.comments = i % 3;
        plan.push_back(std::move(p));
    }
    for (int i = 0; i < 7; ++i) {
        DemoPost p;
        p.name = "text-" + std::to_string(i + 1);
        p.kind = "text";
        p.owner = owners[(i + 1) % 6];
        p.space = i == 2 ? "endo-forum" : "";
        p.title = "Quick question from the chair, number " + std::to_string(i + 1) + ".";
        if (i % 2 == 1) p.likers = {"priya-natarajan"};
        plan.push_back(std::move(p));
    }
    // The Periodontal Study Club's feed, older than the rest: enough for
    // three pages, with polls and posts shared into it by reference.
    const char* clubOwners[] = {"priya-natarajan", "grace-liu", "helen-brooks", "omar-haddad"};
    for (int i = 0; i < 45; ++i) {
        DemoPost p;
        p.owner = clubOwners[i % 4];
        p.space = "perio-study-club";
        if (i % 9 == 4) {
            p.name = "perio-poll-" + std::to_string(i + 1);
            p.kind = "poll";
            p.title = "Which irrigant do you reach for around implants, round " + std::to_string(i + 1) + "?";
        } else if (i % 9 == 7) {
            p.name = "perio-share-" + std::to_string(i + 1);
            p.kind = "text";
            p.title = "REF:cases:" + demoCaseId(i % 2 == 0 ? "crown-upper-molar" : "case-" + std::to_string(i % 19 + 1));
        } else if (i % 3 == 2) {
            p.name = "perio-note-" + std::to_string(i + 1);
            p.kind = "text";
            p.title = "Study club note " + std::to_string(i + 1) + ": bring one maintenance case.";
        } else {
            p.name = "perio-case-" + std::to_string(i + 1);
            p.kind = "case";
            // Without photos: every seeded photo stays readable to the demo
            // member, who is not in the club.
            p.title = "Periodontal case " + std::to_string(i + 1);
        }
        plan.push_back(std::move(p));
    }
    // The case photos' page: the demo member's case with a photo still being
    // enhanced, one whose enhanced version answers 404 and a plain one, the
    // cover second. Last, so every other post keeps its place.
    {
        DemoPost p;
        p.name = "case-photos-demo";
        p.kind = "case";
        p.owner = "dana-reyes";
        p.title = "Enhancement states · #8";
        p.photos = 3;
        p.coverPhoto = 1;
        p.photoEnhancement = {"pending", "missing", ""};
        plan.push_back(std::move(p));
    }
    // An article its author withdrew: its page and its edit link answer 410.
    plan.push_back(DemoPost{"withdrawn-article", "article", "grace-liu", "", "Bleaching protocols, withdrawn", 0, {}, 0, true});
    // Articles as the article page meets them: three photos and an outside
    // link (the demo member's own), one photo, and no body at all.
    DemoPost threePhotos{"article-three-photos", "article", "dana-reyes", "", "Isolation in three steps", 3,
                         {"grace-liu"}, 1};
    threePhotos.shareLink = "https://quorvane.test/guides/isolation";
    plan.push_back(std::move(threePhotos));
    plan.push_back(DemoPost{"article-one-photo", "article", "grace-liu", "", "One shade tab, one photo", 1, {}, 0});
    DemoPost noBody{"article-no-body", "article", "helen-brooks", "", "A title and nothing more", 0, {}, 0};
    noBody.body = "none";
    plan.push_back(std::move(noBody));
    // The case page's case: the demo member's, two procedures over five
    // photos with stages and captions (one stage the codes do not list, one
    // photo without a stage), treatments, comments and a short link.
    {
        DemoPost p;
        p.name = "timeline-case";
        p.kind = "case";
        p.owner = "dana-reyes";
        p.title = "Crown after root canal · #30";
        p.photos = 5;
        p.likers = {"marcus-chen"};
        p.comments = 3;
        p.shortId = "tl30crn";
        p.primaryCode = "D2740";
        p.photoCodes = {"D3330", "D3330", "D3330", "D2740", "D2740"};
        p.photoStages = {"pre_op", "working_length", "", "preparation", "shade_check"};
        p.photoCaptions = {"Before access", "File at length", "", "Prep, buccal view", "Shade tab in frame"};
        plan.push_back(std::move(p));
    }
    // Newest first by the order above, an hour apart.
    for (std::size_t i = 0; i < plan.size(); ++i) plan[i].ageHours = static_cast<int>(i) + 1;
    return plan;
}

}  // namespace

const std::vector<DemoPost>& demoPosts() {
    static const std::vector<DemoPost> plan = makePlan();
    return plan;
}

std::string demoPostId(const DemoPost& post) {
    return post.kind == "case" ? demoCaseId(post.name) : demoId(post.kind, post.name);
}

const DemoPost& demoPost(const std::string& name) {
    for (const auto& p : demoPosts()) {
        if (p.name == name) return p;
    }
    throw std::logic_error("no demo post is called " + name);
}

}  // namespace quorvane::devserver
