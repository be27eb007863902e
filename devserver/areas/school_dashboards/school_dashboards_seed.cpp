// The seed: Michigan's competency framework (on), its students' further
// graded work with decisions and EPA tags; UCSF keeps the framework off.
#include "devserver/areas/school_dashboards/school_dashboards_api.h"

#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::int64_t kSeedDay = 86400;

std::string seedDay(std::int64_t seconds) { return utcTimestamp(seconds).substr(0, 10); }

}  // namespace

void SchoolDashboardsApi::seed(const SeedOptions&) {
    const std::int64_t now = clock_();
    const std::string umich = demoSpaceId("umich-dentistry");
    store_.features.set(umich, SchoolFeatures{true, true});

    // A nested EPA tree: two EPAs under the first, one of them with a
    // further nested one, a flat EPA and an archived one. The keys are the
    // ones the rubrics' questions name.
    struct Domain {
        const char* key;
        const char* number;
        const char* name;
        const char* parent;
        std::vector<std::string> codes;
        bool archived = false;
    };
    const Domain domains[] = {
        {"epa_1", "1", "Deliver patient care", nullptr, {}},
        {"epa_1_1", "1.1", "Keep the field aseptic", "epa_1", {"2-23", "2-24"}},
        {"epa_1_2", "1.2", "Prepare the tooth", "epa_1", {"2-23"}},
        {"epa_1_2_1", "1.2.1", "Finish the margins", "epa_1_2", {"2-23"}},
        {"care_plan", "2", "Plan care", nullptr, {"2-25"}},
        {"epa_3", "3", "Run the front desk", nullptr, {}, true},
    };
    std::int64_t order = 0;
    for (const Domain& d : domains) {
        StoredEpaDomain s;
        s.schoolId = umich;
        s.id = demoId("epa-domain", d.key);
        s.key = d.key;
        s.name = d.name;
        if (std::string(d.key) == "care_plan") s.description = "Diagnosis, sequencing and informed consent.";
        s.archived = d.archived;
        if (d.parent) s.parentId = demoId("epa-domain", d.parent);
        s.number = d.number;
        s.codaCodes = d.codes;
        s.sortOrder = (order += 10);
        store_.epaDomains.push_back(std::move(s));
    }
    const auto epa = [](const char* key) { return demoId("epa-domain", key); };

    // Two Milestone weeks behind us, the sign-offs of the seed inside them;
    // Aisha's two crowns were signed off on the first one's last day.
    store_.milestones.push_back({umich, demoId("milestone", "umich-1"), "Milestone 1", seedDay(now - 36 * kSeedDay),
                                 seedDay(now - 27 * kSeedDay)});
    store_.milestones.push_back({umich, demoId("milestone", "umich-2"), "Milestone 2", seedDay(now - 14 * kSeedDay),
                                 seedDay(now - 3 * kSeedDay)});

    // School-wide (graduation) minimums by procedure category, and the
    // operative course's own target.
    const std::string operative = demoSpaceId("umich-operative-2");
    const std::string fixedPros = demoSpaceId("umich-fixed-pros-3");
    store_.minimums.push_back({umich, "category", "crown_prep", std::nullopt, 2, 1});
    store_.minimums.push_back({umich, "category", "class_ii_composite", operative, 2, std::nullopt});
    store_.minimums.push_back({umich, "category", "crown_prep", fixedPros, 1, std::nullopt});
    store_.minimums.push_back({umich, "epa", epa("epa_1_1"), std::nullopt, 1, std::nullopt});
    // The provisional crowns are the course's competency exam.
    store_.assessmentKinds.set(demoId("assignment", "crown-lab-past"), "competency_exam");

    // Further graded work: Aisha's crowns, one signed off after a needs-work
    // round and her competency exam, and Chloe's crown, signed off before
    // she went quiet.
    const std::string helen = demoMemberId("helen-brooks");
    const std::string dana = demoMemberId("dana-reyes");
    struct Work {
        const char* name;
        const char* title;
        const char* student;
        const std::string course;
        const char* assignment;
        int daysAgo;
        const char* redo;  // the first, needs-work decision
        const char* signoff;
    };
    const Work work[] = {
        {"student-crown-aisha-first", "Full-gold crown prep on #31", "aisha-bello", fixedPros, "crown-lab", 31,
         "Margins too deep on the lingual; redo the shoulder.", "Shoulder redone cleanly."},
        {"student-crown-aisha-exam", "Crown prep on #14, competency exam", "aisha-bello", fixedPros, "crown-lab-past", 29,
         nullptr, "Exam passed: margins and reduction within limits."},
        {"student-crown-chloe", "Crown prep on #2, operative clinic", "chloe-dumont", operative, nullptr, 33, nullptr,
         "Good reduction and a smooth finish line."},
    };
    for (const Work& w : work) {
        const std::string caseId = demoCaseId(w.name);
        const std::string student = demoMemberId(w.student);
        const std::int64_t created = now - w.daysAgo * kSeedDay;
        if (posts_.find(caseId) == nullptr)
            posts_.posts.push_back(Json{{"id", caseId},
                                        {"ownerId", student},
                                        {"spaceId", w.course},
                                        {"createdAt", utcTimestamp(created)},
                                        {"published", false},
                                        {"postableType", "case"},
                                        {"title", w.title},
                                        {"description", "De-identified photos and notes."}});
        cbde_.caseTags.set(caseId, {"crown_prep"});
        StoredCbdeSubmission s;
        s.id = demoId("submission", w.name);
        s.caseId = caseId;
        s.courseSpaceId = w.course;
        if (w.assignment) s.assignmentId = demoId("assignment", w.assignment);
        s.studentId = student;
        s.status = "signed_off";
        s.createdAt = created;
        const std::string faculty = demoId("rubric", "faculty-crown");
        cbde_.assessments.push_back({demoId("assessment", std::string(w.name) + "-self"), s.id, caseId, "self", student,
                                     created + 1800, Json{{"preparation", 3}, {"asepsis", "Maintained"}},
                                     demoId("rubric", "self-crown"), false});
        std::int64_t decided = created + 2 * kSeedDay;
        if (w.redo) {
            cbde_.assessments.push_back({demoId("assessment", std::string(w.name) + "-redo"), s.id, caseId, "faculty", dana,
                                         created + kSeedDay,
                                         Json{{"competency_signoff", "needs_work"}, {"preparation", 2},
                                              {"asepsis", "Maintained"}, {"infection_control", true},
                                              {"comments", w.redo}},
                                         faculty, true});
            decided = created + 4 * kSeedDay;
        }
        cbde_.assessments.push_back({demoId("assessment", std::string(w.name) + "-faculty"), s.id, caseId, "faculty", helen,
                                     decided,
                                     Json{{"competency_signoff", "signed_off"}, {"preparation", 4},
                                          {"asepsis", "Maintained"}, {"infection_control", true},
                                          {"comments", w.signoff}},
                                     faculty, false});
        s.signedOffAt = decided;
        s.signedOffBy = helen;
        s.updatedAt = decided;
        cbde_.submissions.push_back(std::move(s));
    }

    // EPA tags on the graded work.
    store_.epaTags.set(demoId("submission", "student-crown-ben"), {epa("epa_1_1"), epa("epa_1_2_1")});
    store_.epaTags.set(demoId("submission", "student-composite-sam-first"), {epa("epa_1_2")});
    store_.epaTags.set(demoId("submission", "student-crown-aisha-first"), {epa("epa_1_1")});
    store_.epaTags.set(demoId("submission", "student-crown-aisha-exam"), {epa("epa_1_2_1")});
    store_.epaTags.set(demoId("submission", "student-crown-chloe"), {epa("care_plan")});

    if (generatedCohort_ > 0) seedGeneratedCohort();
}

void SchoolDashboardsApi::seedGeneratedCohort() {
    const std::string umich = demoSpaceId("umich-dentistry");
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < spaces_.spaces.size(); ++i)
        if (spaces_.spaces[i].id == umich) place = i;
    if (!place) return;
    StoredSpace& school = spaces_.spaces.edit(*place);
    const std::string joined = utcTimestamp(clock_() - 200 * kSeedDay);
    int n = 0;
    for (RosterPerson& p : rosterNames(generatedCohort_, 11)) {
        StoredSpaceMember m;
        m.userId = rosterPersonId("umich-cohort", ++n);
        m.joinedAt = joined;
        m.person = std::move(p);
        // Spread over the three classes the seeded students are in.
        store_.generatedClasses.set(m.userId, 2026 + n % 3);
        school.members.push_back(std::move(m));
    }
}

}  // namespace quorvane::devserver
