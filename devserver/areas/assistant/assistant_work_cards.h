#pragma once
// The case chat's cards for a member's working life beside the schedule and
// the credentials, filled from what the store holds for the acting member:
// a rubric for a submission she grades, the case's treatment plan, her
// unread notifications and a referral note to a colleague. And their
// tools: grade_submission (the submission's grader only, with the server's
// own attestation sentence), set_case_treatment_plan (the case's owner, by
// the treatments area's rules) and mark_notifications_read (her own only).
// Under the request lock.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::devserver {

class Store;

struct WorkCard {
    std::string kind;   // names the surface
    std::string intro;  // the answer's words before the card
    nlohmann::ordered_json component;
};

// The card the lower-cased `turn` asks for, or none.
std::optional<WorkCard> workCardFor(Store& store, const std::string& member, const std::string& caseId,
                                    const std::string& turn);
// The referral note again, from the member's edited subject and body.
WorkCard rewrittenReferral(Store& store, const std::string& member, const std::string& subject, const std::string& body);

bool isWorkTool(const std::string& tool);

// What a preview or a run answers: status 200 with the preview fields (or
// the run's data) and a summary, or a refusal.
struct WorkToolAnswer {
    int status = 200;
    std::string error;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::string summary;
};
WorkToolAnswer previewWorkTool(Store& store, const std::string& member, const std::string& tool,
                               const nlohmann::ordered_json& arguments);
WorkToolAnswer runWorkTool(Store& store, const std::string& member, const std::string& tool,
                           const nlohmann::ordered_json& arguments, std::int64_t now);

// The submissions the demo member grades.
void seedWorkCards(Store& store);

}  // namespace quorvane::devserver
