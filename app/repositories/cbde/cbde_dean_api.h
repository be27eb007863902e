#pragma once
// The school dashboards' one client: the cohort grid, the competency
// framework and its three replace calls, a course assignment's kind, a
// submission's EPA domains, a student's record, the CODA export and the
// school overview. Plain REST over the shared client; nothing is kept
// between calls. Transport failures reach the caller as CbdeApiException;
// an answer without its "data" object fails with "Unexpected response
// shape."; a record that does not decode fails with the decoding error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/models/cbde/school_overview.h"
#include "platform/async/future.h"

namespace platform {
class Clock;
}

namespace quorvane {

class VexoInstance;

enum class CodaExportFormat { pdf, csvSummary, csvSignoffs, csvMilestones };

inline constexpr CodaExportFormat kCodaExportFormats[] = {CodaExportFormat::pdf, CodaExportFormat::csvSummary,
                                                          CodaExportFormat::csvSignoffs,
                                                          CodaExportFormat::csvMilestones};
const char* codaExportLabel(CodaExportFormat format);
const char* codaExportDescription(CodaExportFormat format);
// "pdf" or "csv".
const char* codaExportWireFormat(CodaExportFormat format);
// The CSV section; none for the PDF report.
std::optional<std::string> codaExportSection(CodaExportFormat format);

struct CodaExportFile {
    std::vector<std::uint8_t> bytes;
    std::string fileName;
    std::string mimeType;
};

struct CodaExportRequest {
    std::string schoolId;
    CodaExportFormat format = CodaExportFormat::pdf;
    DeanPivot pivot = DeanPivot::category;
    std::optional<std::string> studentId;
    std::optional<std::string> courseId;
    std::optional<int> graduationYear;
    bool includeComments = false;
    bool groupByMilestone = false;
};

// What an export is called without a usable name from the server:
// "coda-cohort-summary-2026-03-05.csv", "coda-student-2026-03-05.pdf".
std::string codaExportFallbackName(const CodaExportRequest& request, const platform::Clock& clock);

class CbdeDeanApi {
public:
    explicit CbdeDeanApi(std::shared_ptr<VexoInstance> api);
    // `clock` names the exports of today; it must outlive the client.
    CbdeDeanApi(std::shared_ptr<VexoInstance> api, const platform::Clock& clock);

    platform::Future<CohortProgress> getCohortProgress(std::string schoolId, std::optional<std::string> courseId,
                                                       std::optional<int> graduationYear, DeanPivot pivot) const;
    platform::Future<CompetencyFramework> getFramework(std::string schoolId) const;
    // Replaces the minimums of one course (or the school-wide ones, none)
    // for one dimension.
    platform::Future<void> putMinimums(std::string schoolId, std::optional<std::string> courseSpaceId,
                                       DeanPivot dimension, std::vector<DeanMinimum> minimums) const;
    platform::Future<void> putEpaDomains(std::string schoolId, std::vector<DeanEpaDomain> domains) const;
    platform::Future<void> putMilestones(std::string schoolId, std::vector<DeanMilestone> periods) const;
    // On the assignment's own course space, never the school's.
    platform::Future<void> putAssessmentKind(std::string assignmentId, std::string courseSpaceId, bool exam) const;
    platform::Future<StudentCompetencyRecord> getCompetencyRecord(std::string schoolId, std::string studentId,
                                                                  bool includeComments) const;
    platform::Future<SubmissionEpaTags> getEpaTags(std::string caseId, std::string submissionId) const;
    platform::Future<void> putEpaTags(std::string caseId, std::string submissionId,
                                      std::vector<std::string> epaDomainIds) const;
    platform::Future<CodaExportFile> downloadExport(CodaExportRequest request) const;
    platform::Future<SchoolOverview> getSchoolOverview(std::string schoolId) const;

private:
    std::shared_ptr<VexoInstance> api_;
    const platform::Clock* clock_;
};

}  // namespace quorvane
