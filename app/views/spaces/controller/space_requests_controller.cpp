#include "app/views/spaces/controller/space_requests_controller.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/utils/unicode_text.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> errorTextOf(const Json* body) {
    if (body == nullptr || !body->is_object()) return std::nullopt;
    auto it = body->find("error");
    if (it == body->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

bool isValidSpaceRequestEmail(const std::string& text) {
    struct Compiled {
        pcre2_code* code = nullptr;
        Compiled() {
            int error = 0;
            PCRE2_SIZE offset = 0;
            code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("^[^@]+@[^@]+\\.[^@]+$"), PCRE2_ZERO_TERMINATED,
                                 0, &error, &offset, nullptr);
        }
        ~Compiled() { pcre2_code_free(code); }
    };
    static const Compiled pattern;
    if (pattern.code == nullptr) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(pattern.code, nullptr);
    const int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

const std::vector<SpaceRequestOrgType>& spaceRequestOrgTypes() {
    static const std::vector<SpaceRequestOrgType> types{
        {"dental_school", "Dental School", "University or DMD/DDS program, for faculty, residents, and students."},
        {"dso", "DSO", "Dental Support Organization spanning multiple practices."},
        {"private_practice", "Private Practice", "Single-office practice or small partnership."},
        {"specialty_association", "Specialty Association", "Specialty organization or one of its local chapters."},
        {"study_club", "Study Club", "Local CE or peer-study group that meets regularly."},
        {"dental_staffing", "Dental Staffing", "Hygienist or assistant staffing/placement agency."},
    };
    return types;
}

Json spaceRequestBody(const SpaceRequestDraft& draft) {
    Json body = Json::object();
    body["org_name"] = text::trim(draft.orgName);
    body["contact_email"] = text::trim(draft.contactEmail);
    if (draft.orgType) body["org_type"] = *draft.orgType;
    if (draft.expectedMembers) body["expected_members"] = *draft.expectedMembers;
    if (draft.message) {
        if (std::string m = text::trim(*draft.message); !m.empty()) body["message"] = m;
    }
    return body;
}

platform::Future<std::optional<SpaceRequestSubmitResult>> SpaceRequestsController::build() {
    return platform::Future<std::optional<SpaceRequestSubmitResult>>::ready(std::nullopt);
}

platform::Future<SpaceRequestSubmitResult> SpaceRequestsController::submit(std::string contactEmail,
                                                                           std::optional<std::int64_t> expectedMembers,
                                                                           std::optional<std::string> message,
                                                                           std::string orgName,
                                                                           std::optional<std::string> orgType) {
    auto self = shared_from_this();
    std::shared_ptr<VexoInstance> api = ref().notifier(vexoInstanceProvider(std::nullopt));
    setState(platform::AsyncValue<std::optional<SpaceRequestSubmitResult>>::loading());
    const Json body = spaceRequestBody({std::move(contactEmail), expectedMembers, std::move(message), std::move(orgName),
                                        std::move(orgType)});
    SpaceRequestSubmitResult result;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post("/space_requests", platform::RequestData::json(body));
        auto r = co_await std::move(pending);
        const Json* answer = r.data.json();
        const Json* data = nullptr;
        if (answer != nullptr && answer->is_object()) {
            auto it = answer->find("data");
            if (it != answer->end() && it->is_object()) data = &*it;
        }
        if (r.statusCode == 201 && data != nullptr) {
            result.request = SpaceRequestModel::fromJson(*data);
        } else {
            result.error = errorTextOf(answer).value_or("Submission failed (" + std::to_string(r.statusCode) +
                                                        "). Please try again.");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const auto* vexo = platform::errorAs<platform::VexoException>(failure);
        if (vexo == nullptr) std::rethrow_exception(failure);
        const int status = vexo->response ? vexo->statusCode() : 0;
        std::optional<std::string> text = vexo->response ? errorTextOf(vexo->response->data.json()) : std::nullopt;
        if (text) result.error = *text;
        else if (status == 429) result.error = kSpaceRequestTooManyText;
        else result.error = kSpaceRequestNetworkText;
    }
    if (mounted()) setValue(result);
    co_return result;
}

const platform::AsyncNotifierProvider<SpaceRequestsController> spaceRequestsControllerProvider(
    "spaceRequestsControllerProvider");

}  // namespace quorvane
