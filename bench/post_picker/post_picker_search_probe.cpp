// The post picker's search cost: one keystroke over 2,000 posts whose owners
// are among 10,000 members (the index built once per change of either list,
// as the controller does), next to a bare loop of std::string::find over the
// same fields lower-cased in advance, in the same run. Target: within 2x
// (medians of runs). Prints the figures and a PASS/FAIL line; exits 1 on a
// FAIL.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/user/member_list.h"
#include "app/views/chat/components/postable_picker_controller.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kPosts = 2000;
constexpr int kMembers = 10000;
constexpr int kRuns = 9;
constexpr int kRounds = 200;
constexpr double kMaxRatio = 2.0;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* kFirst[] = {"Dana", "Marcus", "Priya", "Sam", "Grace", "Alex", "Noor", "Kenji"};
const char* kLast[] = {"Reyes", "Chen", "Natarajan", "Okafor", "Liu", "Morgan", "Haddad", "Sato"};
const char* kTitles[] = {"Upper molar crown", "Lower incisor root canal", "Implant placement", "Veneer shade match",
                         "Bridge on the left side", "Extraction and graft"};
const char* kCodes[] = {"D2740", "D3310", "D6010", "D2962", "D6240", "D7210"};
const char* kNames[] = {"Crown - porcelain", "Endodontic therapy", "Implant body", "Labial veneer", "Pontic",
                        "Surgical extraction"};

}  // namespace

int main() {
    std::vector<UserModel> people;
    people.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        UserModel u;
        u.id = "u" + std::to_string(i);
        u.firstName = std::string(kFirst[i % 8]);
        u.lastName = std::string(kLast[(i / 8) % 8]) + std::to_string(i);
        people.push_back(std::move(u));
    }
    const MemberList members(std::move(people));
    std::vector<PostablePtr> posts;
    posts.reserve(kPosts);
    for (int i = 0; i < kPosts; ++i) {
        CaseModel c = CaseModel::fromJson(Json{{"id", "c" + std::to_string(i)},
                                               {"ownerId", "u" + std::to_string((i * 37) % kMembers)},
                                               {"title", std::string(kTitles[i % 6]) + " " + std::to_string(i)}});
        CaseTreatmentModel t;
        t.treatmentId = kCodes[i % 6];
        t.code = kCodes[i % 6];
        t.treatmentName = kNames[i % 6];
        CaseModel::Changes changes;
        changes.caseTreatments = std::vector<CaseTreatmentModel>{t};
        posts.push_back(std::make_shared<CaseModel>(c.copyWith(std::move(changes))));
    }
    const auto owners = PostableSearchIndex::ownerNamesOf(members);
    PostableSearchIndex index;
    index.rebuild(posts, owners);
    // The bare loop's fields, lower-cased in advance.
    std::vector<std::string> fields;
    fields.reserve(kPosts);
    for (int i = 0; i < kPosts; ++i) {
        const auto* c = static_cast<const CaseModel*>(posts[static_cast<std::size_t>(i)].get());
        std::string f = pickerLowered(c->title()) + "\x1f" + pickerLowered(kCodes[i % 6]) + "\x1f" +
                        pickerLowered(kNames[i % 6]) + "\x1f" + owners.at(c->ownerId());
        fields.push_back(std::move(f));
    }
    const std::vector<std::string> keystrokes{"Ch", "che", "chen1", "D33", "endo", "Molar crown 19"};

    std::vector<double> bare;
    std::vector<double> picked;
    std::size_t bareHits = 0;
    std::size_t pickerHits = 0;
    for (int run = 0; run < kRuns; ++run) {
        bareHits = pickerHits = 0;
        auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            const std::string& typed = keystrokes[static_cast<std::size_t>(r) % keystrokes.size()];
            std::string needle = typed;
            for (char& ch : needle) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            std::vector<const std::string*> out;
            for (const std::string& f : fields)
                if (f.find(needle) != std::string::npos) out.push_back(&f);
            bareHits += out.size();
        }
        auto t1 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            const std::string& typed = keystrokes[static_cast<std::size_t>(r) % keystrokes.size()];
            pickerHits += index.filter(posts, typed).size();
        }
        auto t2 = Clock::now();
        bare.push_back(ms(t1 - t0) / kRounds);
        picked.push_back(ms(t2 - t1) / kRounds);
    }
    const double ratio = median(picked) / median(bare);
    std::printf("post picker search: %d posts, %d members: bare find %.4f ms, picker %.4f ms a keystroke, ratio %.2f "
                "(target <= %.1f), hits %zu/%zu\n",
                kPosts, kMembers, median(bare), median(picked), ratio, kMaxRatio, pickerHits, bareHits);
    const bool ok = ratio <= kMaxRatio && pickerHits == bareHits && pickerHits > 0;
    std::printf("%s: post picker search\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
