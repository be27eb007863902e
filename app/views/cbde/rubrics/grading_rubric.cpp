#include "app/views/cbde/rubrics/grading_rubric.h"

#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using platform::Ref;
using namespace std::chrono_literals;

std::string toProviderArgText(const EffectiveTemplateKey& key) {
    return "kind: " + cbdeTemplateKindWire(key.kind) + ", procedureCategoryId: \"" + key.procedureCategoryId +
           "\", spaceId: \"" + key.spaceId + "\"";
}

std::string toProviderArgText(const GradingRubricKey& key) {
    return "spaceId: \"" + key.scope.spaceId + "\", organizationId: " + key.scope.organizationId.value_or("null") +
           ", kind: " + cbdeTemplateKindWire(key.kind) + ", procedureCategoryId: \"" + key.procedureCategoryId + "\"";
}

std::optional<std::string> resolveGradingOrganizationId(platform::ProviderContainer& container,
                                                        const CaseSubmissionModel& submission) {
    if (submission.gradingOrganizationIdKnown) return submission.gradingOrganizationId;
    try {
        const auto user = platform::read(container, currentUserProvider);
        if (!user) return std::nullopt;
        const auto primary = user->primaryOrganization();
        if (!primary || primary->organizationId.empty()) return std::nullopt;
        return primary->organizationId;
    } catch (...) {
        return std::nullopt;
    }
}

GradingRubricScope gradingRubricScope(platform::ProviderContainer& container, const CaseSubmissionModel& submission,
                                      std::optional<std::string> spaceId) {
    GradingRubricScope scope;
    scope.spaceId = spaceId && !spaceId->empty() ? *spaceId : submission.courseSpaceId.value_or("");
    scope.organizationId = resolveGradingOrganizationId(container, submission);
    return scope;
}

const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, EffectiveTemplateKey>
    effectiveCaseReviewTemplateProvider("effectiveCaseReviewTemplateProvider", [](Ref ref, EffectiveTemplateKey key) {
        platform::cacheFor(ref, 300s);
        std::shared_ptr<CbdeApi> api = ref.watch(cbdeApiProvider);
        return api->resolveTemplate(key.kind, key.procedureCategoryId, key.spaceId);
    });

namespace {

Future<std::optional<CaseReviewTemplate>> gradingRubricOf(Ref ref, GradingRubricKey key) {
    if (!key.scope.spaceId.empty()) {
        auto effective = ref.watchFuture(
            effectiveCaseReviewTemplateProvider(EffectiveTemplateKey{key.kind, key.procedureCategoryId, key.scope.spaceId}));
        std::optional<CaseReviewTemplate> found = co_await std::move(effective);
        co_return found;
    }
    auto byOrganization = ref.watchFuture(
        caseReviewTemplatesProvider(CaseReviewTemplateKey{key.kind, key.scope.organizationId, key.procedureCategoryId}));
    std::optional<CaseReviewTemplate> found = co_await std::move(byOrganization);
    co_return found;
}

}  // namespace

const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, GradingRubricKey> gradingRubricProvider(
    "gradingRubricProvider", [](Ref ref, GradingRubricKey key) { return gradingRubricOf(ref, std::move(key)); });

}  // namespace quorvane
