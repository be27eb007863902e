#pragma once
// The plan of the seeded posts, which the posts area stores and the
// follows and comments areas refer to for their likes and comments. Names
// are stable, so every id is the same at every start.
#include <string>
#include <vector>

namespace quorvane::devserver {

struct DemoPost {
    std::string name;
    std::string kind;   // "case", "article", "text", "poll"
    std::string owner;  // a seeded member's name
    std::string space;  // a seeded space's name, or empty
    std::string title;  // the case or article title, the text, the poll question
    int photos = 0;
    std::vector<std::string> likers;  // member names
    int comments = 0;
    bool deleted = false;
    int ageHours = 0;  // created this many hours before the seed's moment
    int coverPhoto = 0;  // the photo that is the case's cover
    // Per photo: "pending" (its enhancement never finishes; made at start),
    // "missing" (an enhanced URL whose object is not there) or "" (none).
    std::vector<std::string> photoEnhancement;
    // An article's body: "" alternates a delta body and a Markdown one,
    // "none" gives neither.
    std::string body;
    std::string shareLink;  // an article's outside link, or empty
    // A case's public short code, its primary code (else one by its place)
    // and, per photo, the code, stage and caption it is tagged with.
    std::string shortId;
    std::string primaryCode;
    std::vector<std::string> photoCodes;
    std::vector<std::string> photoStages;
    std::vector<std::string> photoCaptions;
};

const std::vector<DemoPost>& demoPosts();
// demoCaseId(name) for a case, else an id of the post's kind.
std::string demoPostId(const DemoPost& post);
// The post of that name in the plan; throws std::logic_error when none.
const DemoPost& demoPost(const std::string& name);

}  // namespace quorvane::devserver
