#pragma once
// One grade waiting on this device to be sent, and where the outbox keeps
// the grades: one entry per member in the draft store. The storage reports
// whether a save was committed, and keeps items it cannot read, so that a
// grade is never lost by a write over an entry nobody has read.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

class CbdeDraftStore;

enum class PendingGradeKind { assessment, approve };
// `sending` is never stored: it reads back as pending.
enum class PendingGradeState { pending, sending, conflict };

struct PendingGrade {
    std::string caseId;
    std::string submissionId;
    std::string studentId;
    PendingGradeKind kind = PendingGradeKind::assessment;
    std::string templateId;
    nlohmann::ordered_json responseJson = nlohmann::ordered_json::object();
    std::optional<std::string> comments;
    bool needsClaim = false;
    std::optional<std::string> caseTitle;
    platform::DateTime queuedAt;
    int attempts = 0;
    int serverErrors = 0;
    PendingGradeState state = PendingGradeState::pending;
    std::optional<std::string> lastError;
    // Which enqueue this is, in this process only: a delivered grade removes
    // only itself, never a newer grade of the same submission.
    std::uint64_t serial = 0;

    // All fourteen keys, nulls included.
    nlohmann::ordered_json toJson() const;
    // None when the ids or the template are not texts; `now` stands in for
    // an unreadable "queued_at".
    static std::optional<PendingGrade> fromJson(const nlohmann::ordered_json& json, const platform::DateTime& now);
    // An approval, or an assessment not marked needs work.
    bool isSignOff() const;
    bool operator==(const PendingGrade&) const = default;
};

// A member's stored entry: the grades read, and the items that could not be
// read (kept, so the next save writes them back).
struct StoredPendingGrades {
    std::vector<PendingGrade> grades;
    std::vector<nlohmann::ordered_json> unreadable;
};

class PendingGradeStorage {
public:
    virtual ~PendingGradeStorage() = default;
    // Fails when the entry could not be read (as opposed to there being none).
    virtual platform::Future<StoredPendingGrades> load(std::string userId) = 0;
    // True once the list is committed; an empty list (and nothing unreadable)
    // deletes the entry.
    virtual platform::Future<bool> save(std::string userId, std::vector<PendingGrade> grades,
                                        std::vector<nlohmann::ordered_json> unreadable) = 0;
};

class DraftStorePendingGradeStorage final : public PendingGradeStorage {
public:
    explicit DraftStorePendingGradeStorage(std::shared_ptr<CbdeDraftStore> store,
                                           const platform::Clock& clock = platform::Clock::system())
        : store_(std::move(store)), clock_(clock) {}
    platform::Future<StoredPendingGrades> load(std::string userId) override;
    platform::Future<bool> save(std::string userId, std::vector<PendingGrade> grades,
                                std::vector<nlohmann::ordered_json> unreadable) override;

    // "gradequeue_" + member + "_pending".
    static std::string entryKey(const std::string& userId) { return "gradequeue_" + userId + "_pending"; }
    // The grades and unreadable items of one stored entry.
    static StoredPendingGrades readEntry(const nlohmann::ordered_json& entry, const platform::DateTime& now);

private:
    std::shared_ptr<CbdeDraftStore> store_;
    const platform::Clock& clock_;
};

}  // namespace quorvane
