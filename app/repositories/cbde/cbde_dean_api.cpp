#include "app/repositories/cbde/cbde_dean_api.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "app/api/cbde_api.h"
#include "app/api/cbde_rest.h"
#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/credential_vault/vault_dates.h"
#include "app/utils/export_file_name.h"
#include "app/utils/json_fields.h"
#include "app/utils/regex.h"
#include "platform/async/errors.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/civil_date.h"
#include "platform/time/clock.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

// One encoded path segment; an empty id never reaches the server.
std::string seg(const std::string& id, const char* what) {
    if (id.empty()) throw CbdeApiException(0, std::string("Missing ") + what + ".");
    return Endpoints::seg(id);
}

template <class T, class Make>
Future<T> guarded(Make make) {
    try {
        return make();
    } catch (...) {
        return Future<T>::failed(std::current_exception());
    }
}

std::string textOfBytes(const std::vector<std::uint8_t>& bytes) {
    return validUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The quoted key error's value in a text that is not a JSON object.
std::optional<std::string> errorInText(const std::string& text) {
    if (text.find("\"error\"") == std::string::npos) return std::nullopt;
    static const Regex pattern(R"re("error"\s*:\s*"([^"]*)")re");
    const std::string subject = validUtf8(text);
    try {
        auto match = pattern.search(subject);
        if (!match) return std::nullopt;
        return std::string(match->group(subject, 1));
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

// A failed transport call as the dashboards' failure: the status, and the
// server's "error" text when the body has one. Anything else unchanged.
std::exception_ptr toException(std::exception_ptr failure, bool bytesBody) {
    const auto* e = platform::errorAs<platform::VexoException>(failure);
    if (e == nullptr) return failure;
    std::string message = !e->message.empty() ? e->message : e->errorText();
    if (message.empty()) message = "Request failed";
    if (e->response) {
        const platform::ResponseData& body = e->response->data;
        std::optional<std::string> text;
        if (const std::string* t = body.text()) text = *t;
        else if (const auto* bytes = body.bytes(); bytes && bytesBody) text = textOfBytes(*bytes);
        const Json* json = body.json();
        const Json* error = json && json->is_object() ? json_fields::find(*json, "error") : nullptr;
        if (error && error->is_string()) {
            message = error->get<std::string>();
        } else if (text) {
            if (auto found = errorInText(*text)) message = std::move(*found);
        }
    }
    return std::make_exception_ptr(CbdeApiException(e->statusCode(), std::move(message)));
}

Future<platform::Response> send(std::shared_ptr<VexoInstance> api, std::string method, std::string path,
                                platform::RequestData data, platform::QueryParameters query, bool bytesBody = false) {
    platform::Options options;
    if (bytesBody) options.responseType = platform::ResponseType::bytes;
    auto mapping = [bytesBody](std::exception_ptr failure) { return toException(failure, bytesBody); };
    return cbdeRequest(std::move(api), std::move(method), std::move(path), std::move(data), std::move(query),
                       std::move(options), std::move(mapping));
}

// The answer is the object under "data"; nothing else is accepted.
constexpr const char* kUnexpectedShape = "Unexpected response shape.";

template <class T>
Future<T> get(std::shared_ptr<VexoInstance> api, std::string path, platform::QueryParameters query = {}) {
    auto pending = send(std::move(api), "GET", std::move(path), {}, std::move(query));
    auto response = co_await std::move(pending);
    co_return T::fromJson(cbdeDataObject(response, kUnexpectedShape));
}

Future<void> put(std::shared_ptr<VexoInstance> api, std::string path, Json body) {
    auto pending = send(std::move(api), "PUT", std::move(path), platform::RequestData::json(std::move(body)), {});
    auto response = co_await std::move(pending);
    (void)response;
}

std::vector<std::uint8_t> bytesOf(const platform::Response& r) {
    if (const auto* bytes = r.data.bytes()) return *bytes;
    if (const std::string* text = r.data.text()) return {text->begin(), text->end()};
    return {};
}

Future<CodaExportFile> exportFrom(Future<platform::Response> pending, std::string format, std::string fallback) {
    auto response = co_await std::move(pending);
    CodaExportFile file;
    file.bytes = bytesOf(response);
    const std::string stem = fallback.substr(0, fallback.size() - format.size() - 1);
    file.fileName = safeExportFileName(response.headers.value("x-export-filename").value_or(""), format, stem);
    file.mimeType = format == "pdf" ? "application/pdf" : "text/csv";
    co_return file;
}

std::string schoolPath(const std::string& schoolId, const char* rest) {
    return "/spaces/" + seg(schoolId, "school id") + rest;
}

}  // namespace

const char* codaExportLabel(CodaExportFormat format) {
    switch (format) {
        case CodaExportFormat::pdf: return "PDF report";
        case CodaExportFormat::csvSummary: return "CSV: counts per student";
        case CodaExportFormat::csvSignoffs: return "CSV: sign-off ledger";
        case CodaExportFormat::csvMilestones: return "CSV: by Milestone period";
    }
    return "";
}

const char* codaExportDescription(CodaExportFormat format) {
    switch (format) {
        case CodaExportFormat::pdf:
            return "Counts vs minimums, EPA entrustment, Milestone breakdown, case mix and every sign-off with grader "
                   "and decision history.";
        case CodaExportFormat::csvSummary: return "One row per student and procedure category or EPA domain.";
        case CodaExportFormat::csvSignoffs:
            return "One row per submission: CODA code, EPA domain, Milestone, grader, dates, needs-work history.";
        case CodaExportFormat::csvMilestones: return "Sign-offs per student per Milestone period.";
    }
    return "";
}

const char* codaExportWireFormat(CodaExportFormat format) { return format == CodaExportFormat::pdf ? "pdf" : "csv"; }

std::optional<std::string> codaExportSection(CodaExportFormat format) {
    switch (format) {
        case CodaExportFormat::pdf: return std::nullopt;
        case CodaExportFormat::csvSummary: return "summary";
        case CodaExportFormat::csvSignoffs: return "signoffs";
        case CodaExportFormat::csvMilestones: return "milestones";
    }
    return std::nullopt;
}

std::string codaExportFallbackName(const CodaExportRequest& request, const platform::Clock& clock) {
    std::string name = request.studentId ? "coda-student" : "coda-cohort";
    if (auto section = codaExportSection(request.format)) name += "-" + *section;
    name += "-" + formatVaultDate(platform::CivilDate::fromDateTime(clock.now()));
    return name + "." + codaExportWireFormat(request.format);
}

CbdeDeanApi::CbdeDeanApi(std::shared_ptr<VexoInstance> api) : CbdeDeanApi(std::move(api), platform::Clock::system()) {}

CbdeDeanApi::CbdeDeanApi(std::shared_ptr<VexoInstance> api, const platform::Clock& clock)
    : api_(std::move(api)), clock_(&clock) {}

Future<CohortProgress> CbdeDeanApi::getCohortProgress(std::string schoolId, std::optional<std::string> courseId,
                                                      std::optional<int> graduationYear, DeanPivot pivot) const {
    return guarded<CohortProgress>([&] {
        platform::QueryParameters query{{"pivot", {deanPivotWire(pivot)}}};
        if (courseId) query.push_back({"course_id", {*courseId}});
        if (graduationYear) query.push_back({"graduation_year", {std::to_string(*graduationYear)}});
        return get<CohortProgress>(api_, schoolPath(schoolId, "/cohort_progress"), std::move(query));
    });
}

Future<CompetencyFramework> CbdeDeanApi::getFramework(std::string schoolId) const {
    return guarded<CompetencyFramework>(
        [&] { return get<CompetencyFramework>(api_, schoolPath(schoolId, "/competency_framework")); });
}

Future<void> CbdeDeanApi::putMinimums(std::string schoolId, std::optional<std::string> courseSpaceId,
                                      DeanPivot dimension, std::vector<DeanMinimum> minimums) const {
    return guarded<void>([&] {
        Json rows = Json::array();
        for (const DeanMinimum& m : minimums) {
            Json row{{"target_id", m.targetId}, {"required_count", m.requiredCount}};
            if (m.requiredExamCount) row["required_exam_count"] = *m.requiredExamCount;
            rows.push_back(std::move(row));
        }
        Json body{{"course_space_id", courseSpaceId ? Json(*courseSpaceId) : Json(nullptr)},
                  {"dimension", deanPivotWire(dimension)},
                  {"minimums", std::move(rows)}};
        return put(api_, schoolPath(schoolId, "/competency_framework/minimums"), std::move(body));
    });
}

Future<void> CbdeDeanApi::putEpaDomains(std::string schoolId, std::vector<DeanEpaDomain> domains) const {
    return guarded<void>([&] {
        Json rows = Json::array();
        int position = 0;
        for (const DeanEpaDomain& d : domains) {
            Json row = Json::object();
            if (d.id) row["id"] = *d.id;
            row["name"] = d.name;
            row["description"] = d.description ? Json(*d.description) : Json(nullptr);
            row["sort_order"] = 10 * ++position;
            row["archived"] = d.archived;
            rows.push_back(std::move(row));
        }
        return put(api_, schoolPath(schoolId, "/competency_framework/epa_domains"), Json{{"domains", std::move(rows)}});
    });
}

Future<void> CbdeDeanApi::putMilestones(std::string schoolId, std::vector<DeanMilestone> periods) const {
    return guarded<void>([&] {
        Json rows = Json::array();
        for (const DeanMilestone& m : periods) {
            Json row = Json::object();
            if (m.id) row["id"] = *m.id;
            row["name"] = m.name;
            row["starts_on"] = formatVaultDate(m.startsOn);
            row["ends_on"] = formatVaultDate(m.endsOn);
            rows.push_back(std::move(row));
        }
        return put(api_, schoolPath(schoolId, "/competency_framework/milestone_periods"),
                   Json{{"periods", std::move(rows)}});
    });
}

Future<void> CbdeDeanApi::putAssessmentKind(std::string assignmentId, std::string courseSpaceId, bool exam) const {
    return guarded<void>([&] {
        std::string path = "/spaces/" + seg(courseSpaceId, "course id") + "/assignments/" +
                           seg(assignmentId, "assignment id") + "/assessment_kind";
        return put(api_, std::move(path), Json{{"assessment_kind", exam ? "competency_exam" : "practice"}});
    });
}

Future<StudentCompetencyRecord> CbdeDeanApi::getCompetencyRecord(std::string schoolId, std::string studentId,
                                                                 bool includeComments) const {
    return guarded<StudentCompetencyRecord>([&] {
        std::string path = schoolPath(schoolId, "/coda_export");
        (void)seg(studentId, "student id");
        platform::QueryParameters query{{"format", {"json"}}, {"student_id", {studentId}}};
        if (includeComments) query.push_back({"include_comments", {"true"}});
        return get<StudentCompetencyRecord>(api_, std::move(path), std::move(query));
    });
}

Future<SubmissionEpaTags> CbdeDeanApi::getEpaTags(std::string caseId, std::string submissionId) const {
    return guarded<SubmissionEpaTags>([&] {
        return get<SubmissionEpaTags>(api_, "/cases/" + seg(caseId, "case id") + "/submissions/" +
                                                seg(submissionId, "submission id") + "/epa_domains");
    });
}

Future<void> CbdeDeanApi::putEpaTags(std::string caseId, std::string submissionId,
                                     std::vector<std::string> epaDomainIds) const {
    return guarded<void>([&] {
        std::string path = "/cases/" + seg(caseId, "case id") + "/submissions/" + seg(submissionId, "submission id") +
                           "/epa_domains";
        return put(api_, std::move(path), Json{{"epa_domain_ids", std::move(epaDomainIds)}});
    });
}

Future<CodaExportFile> CbdeDeanApi::downloadExport(CodaExportRequest request) const {
    return guarded<CodaExportFile>([&] {
        std::string path = schoolPath(request.schoolId, "/coda_export");
        const std::string format = codaExportWireFormat(request.format);
        platform::QueryParameters query{{"format", {format}}};
        if (auto section = codaExportSection(request.format)) query.push_back({"section", {*section}});
        query.push_back({"pivot", {deanPivotWire(request.pivot)}});
        if (request.studentId) query.push_back({"student_id", {*request.studentId}});
        if (request.courseId) query.push_back({"course_id", {*request.courseId}});
        if (request.graduationYear) query.push_back({"graduation_year", {std::to_string(*request.graduationYear)}});
        if (request.includeComments) query.push_back({"include_comments", {"true"}});
        if (request.groupByMilestone) query.push_back({"group_by", {"milestone"}});
        auto pending = send(api_, "GET", std::move(path), {}, std::move(query), true);
        return exportFrom(std::move(pending), format, codaExportFallbackName(request, *clock_));
    });
}

Future<SchoolOverview> CbdeDeanApi::getSchoolOverview(std::string schoolId) const {
    return guarded<SchoolOverview>(
        [&] { return get<SchoolOverview>(api_, schoolPath(schoolId, "/school_overview")); });
}

}  // namespace quorvane
