#include "app/repositories/cdt/cdt_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/reference_reading.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "vorn/v1/reference_service.pb.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

void report(std::exception_ptr error, const char* function, const char* argName,
            const std::optional<std::string>& arg) {
    platform::sentry::Hint hint = reportHint("CdtRepository", function);
    if (arg)
        hint.set(argName, *arg);
    else
        hint.set(argName, nullptr);
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

// The object elements of `member` of a successful object answer; none for
// any other shape.
const Json* listIn(const platform::Response& r, const char* member) {
    if (r.statusCode >= 300) return nullptr;
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) return nullptr;
    auto it = body->find(member);
    if (it == body->end() || !it->is_array()) return nullptr;
    return &*it;
}

template <class T>
std::shared_ptr<const std::vector<T>> decodedList(const platform::Response& r, const char* member) {
    auto out = std::make_shared<std::vector<T>>();
    if (const Json* list = listIn(r, member)) {
        for (const Json& element : *list) {
            // One element that does not decode fails the whole answer.
            if (element.is_object()) out->push_back(T::fromJson(element));
        }
    }
    return out;
}

template <class T>
bool sameElements(const std::shared_ptr<const std::vector<T>>& a, const std::shared_ptr<const std::vector<T>>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

Future<CdtCodeList> restCodes(std::shared_ptr<VexoInstance> api, std::optional<std::string> category) {
    platform::QueryParameters query;
    if (category && !category->empty())
        query.push_back({"category", {*category}});
    else
        query.push_back({"includeInactive", {"true"}});
    auto pending = api->client()->get("/cdt-codes", std::move(query));
    platform::Response r = co_await std::move(pending);
    co_return decodedList<CdtCode>(r, "codes");
}

Future<CdtStageList> restStages(std::shared_ptr<VexoInstance> api, std::string code) {
    platform::QueryParameters query{{"includeInactive", {"true"}}};
    // One escaped segment: a code from a draft or another member's photo
    // must not be able to steer the request elsewhere.
    auto pending = api->client()->get(Endpoints::cdtStagesByCode(code), std::move(query));
    platform::Response r = co_await std::move(pending);
    co_return decodedList<CdtProcedureStage>(r, "stages");
}

Future<CdtCodeList> grpcCodes(CdtRepositoryImpl::ListCodesCall call, std::optional<std::string> category) {
    auto pending = call(makeListCdtCodesRequest(category.value_or("")));
    vorn::v1::ListCdtCodesResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    auto out = std::make_shared<std::vector<CdtCode>>();
    out->reserve(response.codes_size());
    for (const auto& wire : response.codes()) out->push_back(CdtCode::fromWire(wire));
    co_return out;
}

Future<CdtStageList> grpcStages(CdtRepositoryImpl::ListStagesCall call, std::string code) {
    auto pending = call(*makeListCdtCodeStagesRequest(code));
    vorn::v1::ListCdtCodeStagesResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    auto out = std::make_shared<std::vector<CdtProcedureStage>>();
    out->reserve(response.stages_size());
    for (const auto& wire : response.stages()) out->push_back(CdtProcedureStage::fromWire(wire));
    co_return out;
}

template <class T>
using ListOf = std::shared_ptr<const std::vector<T>>;

// Runs one read by the area's mode; any failure is reported and answers
// an empty list.
template <class T, class G, class R>
Future<ListOf<T>> guardedRead(std::shared_ptr<RestFallback> fallback, G grpc, R rest, std::string operation,
                              const char* function, const char* argName, std::optional<std::string> arg) {
    std::exception_ptr failure;
    try {
        if (!fallback) {
            auto pending = rest();
            co_return co_await std::move(pending);
        }
        ReadOptions<ListOf<T>> options;
        options.equals = [](const ListOf<T>& a, const ListOf<T>& b) { return sameElements(a, b); };
        auto pending = fallback->read(GrpcArea::users, std::move(grpc), std::move(operation), std::move(rest),
                                      std::move(options));
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, function, argName, arg);
    co_return std::make_shared<const std::vector<T>>();
}

}  // namespace

CdtRepositoryImpl::CdtRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                                     ListCodesCall listCodes, ListStagesCall listStages)
    : api_(std::move(api)),
      fallback_(std::move(fallback)),
      listCodesCall_(std::move(listCodes)),
      listStagesCall_(std::move(listStages)) {}

Future<CdtCodeList> CdtRepositoryImpl::listCodes(std::optional<std::string> category) {
    auto grpc = [call = listCodesCall_, category] { return grpcCodes(call, category); };
    auto rest = [api = api_, category] { return restCodes(api, category); };
    return guardedRead<CdtCode>(fallback_, std::move(grpc), std::move(rest), "listCdtCodes", "listCodes()",
                                "category", category);
}

Future<CdtStageList> CdtRepositoryImpl::stagesForCode(std::string code) {
    if (code.empty()) return platform::makeReadyFuture(CdtStageList(std::make_shared<const std::vector<CdtProcedureStage>>()));
    auto grpc = [call = listStagesCall_, code] { return grpcStages(call, code); };
    auto rest = [api = api_, code] { return restStages(api, code); };
    return guardedRead<CdtProcedureStage>(fallback_, std::move(grpc), std::move(rest), "listCdtCodeStages",
                                          "stagesForCode()", "code", code);
}

}  // namespace quorvane
