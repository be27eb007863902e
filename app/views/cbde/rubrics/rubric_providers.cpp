#include "app/views/cbde/rubrics/rubric_providers.h"

#include "app/api/cbde_api.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Ref;

namespace {

TemplateQuery libraryQuery(std::optional<std::string> organizationId, bool includeArchived) {
    TemplateQuery q;
    q.limit = 100;
    q.includeArchived = includeArchived;
    q.organizationId = std::move(organizationId);
    return q;
}

}  // namespace

const platform::FutureProviderFamily<RubricAccess, std::string> rubricAccessProvider(
    "rubricAccessProvider",
    [](Ref ref, std::string spaceId) { return ref.watch(cbdeApiProvider)->rubricAccess(std::move(spaceId)); });

const platform::FutureProviderFamily<std::vector<CaseReviewTemplate>, std::string> schoolRubricsProvider(
    "schoolRubricsProvider", [](Ref ref, std::string organizationId) {
        return ref.watch(cbdeApiProvider)->listTemplates(libraryQuery(std::move(organizationId), false));
    });

const platform::FutureProviderFamily<std::vector<CaseReviewTemplate>, std::string> schoolRubricHistoryProvider(
    "schoolRubricHistoryProvider", [](Ref ref, std::string organizationId) {
        return ref.watch(cbdeApiProvider)->listTemplates(libraryQuery(std::move(organizationId), true));
    });

const platform::FutureProvider<std::vector<CaseReviewTemplate>> defaultRubricsProvider(
    "defaultRubricsProvider",
    [](Ref ref) { return ref.watch(cbdeApiProvider)->listTemplates(libraryQuery(std::nullopt, false)); });

void invalidateRubricLibrary(platform::ProviderContainer& container, const std::string& organizationId) {
    container.invalidate(schoolRubricsProvider(organizationId).def());
    container.invalidate(schoolRubricHistoryProvider(organizationId).def());
    container.invalidate(defaultRubricsProvider.def());
    caseReviewTemplatesProvider.invalidateAll(container);
    effectiveCaseReviewTemplateProvider.invalidateAll(container);
}

}  // namespace quorvane
