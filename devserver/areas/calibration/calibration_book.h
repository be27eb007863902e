#pragma once
// Faculty calibration rounds of a dental school: a school's administrator
// picks 3 to 10 submitted cases of the school's courses and at least two of
// its faculty, who grade the same anonymised cases (Case A, B, ...) blind on
// one rubric version, submit, and the round's admin closes it. The acting
// member always comes from the token: a round the member neither made nor
// grades is not found. Both the REST routes and the calibration methods of
// vorn.v1.CbdeService answer through the book below, REST's JSON being the
// one form the gRPC side converts.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/server/clock.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct CbdeStore;
struct SpaceStore;
struct PostStore;
struct PhotoStore;
class MemberStore;

struct StoredCalibrationSlot {
    std::string slotId;
    std::string label;  // "Case A"
    int position = 0;
    std::string submissionId;
    // Photos of the case kept back, the last ones in order, and why.
    std::int64_t withheldCount = 0;
    std::optional<std::string> withheldReason;
};

struct StoredCalibrationParticipant {
    std::string userId;
    std::int64_t invitedAt = 0;
    std::optional<std::int64_t> submittedAt;
};

struct StoredCalibrationRound {
    std::string id;
    std::string schoolSpaceId;
    std::string name;
    std::string templateId;
    std::string revealPolicy = "after_submit";
    bool showCaseText = false;
    std::string status = "open";
    std::string createdBy;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> dueAt;
    std::optional<std::int64_t> closedAt;
    std::vector<StoredCalibrationSlot> slots;
    std::vector<StoredCalibrationParticipant> participants;

    const StoredCalibrationParticipant* participant(const std::string& member) const;
    const StoredCalibrationSlot* slot(const std::string& slotId) const;
};

struct StoredCalibrationGrade {
    std::string roundId;
    std::string slotId;
    std::string userId;
    nlohmann::ordered_json response = nlohmann::ordered_json::object();
    std::int64_t updatedAt = 0;
    bool locked = false;
};

// The agreed answer of one item on one case of a closed round, recorded by
// its admin.
struct StoredCalibrationAnchor {
    std::string roundId;
    std::string slotId;
    std::string itemKey;
    nlohmann::ordered_json value;
    std::string rationale;
    std::string setBy;
    std::int64_t setAt = 0;
};

// One evidence export, as the area's log keeps it: who, which round, the
// format, when and how large.
struct StoredCalibrationExport {
    std::string roundId;
    std::string memberId;
    std::string format;
    std::int64_t at = 0;
    std::int64_t bytes = 0;
};

struct CalibrationStore {
    RecordedList<StoredCalibrationRound> rounds;
    RecordedList<StoredCalibrationGrade> grades;
    RecordedList<StoredCalibrationExport> exports;
    RecordedList<StoredCalibrationAnchor> anchors;
    RecordedValue<std::int64_t> serial;
    // A test's fault for the next calibration gRPC call: its status code (0:
    // none) and, when set, the reason of its error-info detail.
    RecordedValue<int> grpcFault;
    RecordedValue<std::string> grpcFaultReason;

    void recordChangesIn(UndoLog& undo) {
        rounds.recordChangesIn(undo);
        grades.recordChangesIn(undo);
        exports.recordChangesIn(undo);
        anchors.recordChangesIn(undo);
        serial.recordChangesIn(undo);
        grpcFault.recordChangesIn(undo);
        grpcFaultReason.recordChangesIn(undo);
    }
};

// The schools that offer calibration (the others answer not found).
bool schoolOffersCalibration(const std::string& schoolSpaceId);

// A refusal: the HTTP status, the gRPC in-band code ("failed_precondition")
// with its reason ("round_closed") when there is one, and a sentence.
struct CalibrationRefusal {
    int status = 400;
    std::string code;
    std::optional<std::string> reason;
    std::string sentence;

    // "code" or "code:reason", as the gRPC replies carry it.
    std::string wireError() const { return reason ? code + ":" + *reason : code; }
    // {"error": sentence, "code": reason or code}, as REST answers it.
    nlohmann::ordered_json restBody() const;
};

// What one call answers: the REST answer's "data", or a refusal.
struct CalibrationAnswer {
    nlohmann::ordered_json data;
    std::optional<CalibrationRefusal> refusal;
    int status = 200;  // of a REST answer that is not refused

    static CalibrationAnswer refused(CalibrationRefusal refusal) { return {nullptr, std::move(refusal), 0}; }
};

struct NewCalibrationRoundInput {
    std::string name;
    std::string templateId;
    std::vector<std::string> submissionIds;
    std::vector<std::string> participantIds;
    std::optional<std::int64_t> dueAt;
    std::string revealPolicy = "after_submit";
    bool showCaseText = false;
};

class CalibrationBook {
public:
    CalibrationBook(Store& store, Clock clock);

    CalibrationAnswer access(const std::string& member, const std::string& schoolId) const;
    CalibrationAnswer myRounds(const std::string& member) const;
    CalibrationAnswer schoolRounds(const std::string& member, const std::string& schoolId) const;
    CalibrationAnswer candidates(const std::string& member, const std::string& schoolId) const;
    CalibrationAnswer create(const std::string& member, const std::string& schoolId, const NewCalibrationRoundInput& in);
    CalibrationAnswer round(const std::string& member, const std::string& roundId) const;
    CalibrationAnswer saveGrade(const std::string& member, const std::string& roundId, const std::string& slotId,
                                const nlohmann::ordered_json& response);
    CalibrationAnswer submit(const std::string& member, const std::string& roundId);
    CalibrationAnswer close(const std::string& member, const std::string& roundId);
    CalibrationAnswer photos(const std::string& member, const std::string& roundId, const std::string& slotId) const;
    // The round's evidence for its admin: {"round_name", "rubric", "cases":
    // [{"label", "items": [{"label", "answers": [{"grader", "answer"}]}]}]},
    // graders numbered in the order they were invited, no student named.
    CalibrationAnswer evidence(const std::string& member, const std::string& roundId) const;
    // The agreement report: {"view", "overall", "thresholds", "items",
    // "my_position", "graders", "trend"}, from submitted grades only. Graders
    // are named, and the school's trend given, in the admin view only.
    CalibrationAnswer report(const std::string& member, const std::string& roundId) const;
    CalibrationAnswer anchors(const std::string& member, const std::string& roundId) const;
    CalibrationAnswer setAnchor(const std::string& member, const std::string& roundId, const std::string& slotId,
                                const std::string& itemKey, const nlohmann::ordered_json& value,
                                const std::string& rationale);
    // The anchored cases of the school's closed rounds, for its faculty.
    CalibrationAnswer exemplars(const std::string& member, const std::string& schoolId) const;
    // Notes an export in the area's log.
    void recordExport(const std::string& member, const std::string& roundId, const std::string& format,
                      std::int64_t bytes);

    // The member's roles in the round: "admin" (its maker), "participant";
    // none when there is no such round.
    std::optional<std::vector<std::string>> rolesIn(const std::string& roundId, const std::string& member) const;
    // The member's roles in a school that offers calibration: "school
    // administrator", "faculty"; none for any other space.
    std::optional<std::vector<std::string>> schoolRolesOf(const std::string& schoolId, const std::string& member) const;

    // The seeded rounds, by the seeded members' stable ids.
    void seed();

    CalibrationStore& store() { return store_; }

private:
    std::optional<std::size_t> placeOf(const std::string& roundId) const;
    // The round the member made or grades; none otherwise.
    const StoredCalibrationRound* visibleRound(const std::string& roundId, const std::string& member) const;
    std::vector<std::string> facultyOf(const std::string& schoolId) const;
    bool administers(const std::string& schoolId, const std::string& member) const;
    nlohmann::ordered_json candidateCases(const std::string& schoolId) const;
    nlohmann::ordered_json rubricsOf(const std::string& schoolId) const;
    nlohmann::ordered_json roundJson(const StoredCalibrationRound& r) const;
    nlohmann::ordered_json summaryJson(const StoredCalibrationRound& r, const std::string& member) const;
    std::vector<const StoredCalibrationGrade*> gradesOf(const std::string& roundId, const std::string& member) const;
    std::string memberName(const std::string& id) const;
    // Why the member may not read the round's report yet; none when they may.
    std::optional<std::string> reportHeldBack(const StoredCalibrationRound& r, const std::string& member) const;
    // The round's items with their statistics and the overall means.
    nlohmann::ordered_json agreementOf(const StoredCalibrationRound& r) const;
    nlohmann::ordered_json positionOf(const StoredCalibrationRound& r, const nlohmann::ordered_json& items,
                                      const std::string& grader) const;
    // The school's closed rounds, oldest first, with their means and flags.
    nlohmann::ordered_json trendOf(const std::string& schoolId) const;
    nlohmann::ordered_json anchorJson(const StoredCalibrationAnchor& a, const StoredCalibrationRound& r) const;
    nlohmann::ordered_json anchorsOf(const StoredCalibrationRound& r) const;
    void notifyGraders(const StoredCalibrationRound& r);
    std::string nextId(const char* kind);

    Store& whole_;
    CalibrationStore& store_;
    const CbdeStore& cbde_;
    const SpaceStore& spaces_;
    PostStore& posts_;
    PhotoStore& photos_;
    const MemberStore& members_;
    Clock clock_;
};

}  // namespace quorvane::devserver
