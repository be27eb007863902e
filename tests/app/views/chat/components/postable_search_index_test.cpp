// The post picker's search: a post matches on its title, a treatment's
// code or name, or its owner's name, ignoring case, from two characters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/cases/case_model.h"
#include "app/models/user/member_list.h"
#include "app/views/chat/components/postable_picker_controller.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

PostablePtr caseOf(const std::string& id, const std::string& owner, const std::string& title,
                   std::vector<CaseTreatmentModel> treatments = {}) {
    CaseModel c = CaseModel::fromJson(Json{{"id", id}, {"ownerId", owner}, {"title", title}});
    CaseModel::Changes changes;
    changes.caseTreatments = std::move(treatments);
    return std::make_shared<CaseModel>(c.copyWith(std::move(changes)));
}

CaseTreatmentModel treatment(const char* code, const char* name) {
    CaseTreatmentModel t;
    t.treatmentId = code;
    t.code = code;
    t.treatmentName = name;
    return t;
}

UserModel member(const char* id, const char* first, const char* last) {
    UserModel u;
    u.id = id;
    u.firstName = first;
    u.lastName = last;
    return u;
}

std::vector<std::string> idsOf(const std::vector<PostablePtr>& posts) {
    std::vector<std::string> out;
    for (const auto& p : posts) out.push_back(p->id());
    return out;
}

TEST(PostableSearchIndex, MatchesTitleCodeTreatmentAndOwnerIgnoringCase) {
    const std::vector<PostablePtr> posts{
        caseOf("c1", "u1", "Upper molar crown", {treatment("D2740", "Crown - porcelain/ceramic")}),
        caseOf("c2", "u2", "Lower incisor", {treatment("D3310", "Endodontic therapy, anterior")}),
        caseOf("c3", "u3", "Implant placement")};
    const MemberList members(std::vector<UserModel>{member("u1", "Dana", "Reyes"), member("u2", "Marcus", "Chen"),
                                                     member("u3", "Priya", "Natarajan")});
    PostableSearchIndex index;
    index.rebuild(posts, PostableSearchIndex::ownerNamesOf(members));

    struct Case {
        const char* typed;
        std::vector<std::string> ids;
    };
    for (const Case& c : {Case{"MOLAR", {"c1"}}, Case{"d33", {"c2"}}, Case{"endodontic", {"c2"}},
                          Case{"chen", {"c2"}}, Case{"priya nat", {"c3"}}, Case{"cr", {"c1"}},
                          Case{"zz", {}}, Case{"c", {"c1", "c2", "c3"}}, Case{"", {"c1", "c2", "c3"}}}) {
        EXPECT_EQ(idsOf(index.filter(posts, c.typed)), c.ids) << c.typed;
    }
    // The fields are kept apart: a needle spanning two of them matches none.
    EXPECT_TRUE(index.filter(posts, "crown d2740").empty());
}

TEST(PostableSearchIndex, AnOwnerWithoutANameAndAStaleIndexMatchNothingWrong) {
    const std::vector<PostablePtr> posts{caseOf("c1", "u9", "Bridge")};
    PostableSearchIndex index;
    index.rebuild(posts, {});
    EXPECT_EQ(idsOf(index.filter(posts, "bri")), std::vector<std::string>{"c1"});
    EXPECT_TRUE(index.filter(posts, "dana").empty()) << "an unknown owner adds no name";
    const std::vector<PostablePtr> other{caseOf("c2", "u9", "Bridge")};
    EXPECT_TRUE(index.filter(other, "bri").empty()) << "a list the index was not built from";
    EXPECT_EQ(pickerLowered("ÉCLAT Crown"), "éclat crown");
}

}  // namespace
