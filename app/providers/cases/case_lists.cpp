#include "app/providers/cases/case_lists.h"

#include "app/models/cases/case_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

const CaseModel* caseOf(const PostablePtr& p) { return dynamic_cast<const CaseModel*>(p.get()); }

// Loading stays loading, an error the same error, data the kept cases.
template <class Keep>
CaseList keepCases(const CaseList& source, Keep keep) {
    if (source.isLoading() || (!source.hasValue() && !source.hasError())) return CaseList::loading();
    if (source.hasError()) return CaseList::error(source.error());
    PostableList out;
    for (const PostablePtr& p : *source.valueOrNull())
        if (const CaseModel* c = caseOf(p); c && keep(*c)) out.push_back(p);
    return CaseList::data(std::move(out));
}

}  // namespace

CaseList casesAmong(const PostableList* posts, bool controllerLoading) {
    if (!posts || controllerLoading) return CaseList::loading();
    PostableList out;
    for (const PostablePtr& p : *posts)
        if (caseOf(p)) out.push_back(p);
    return CaseList::data(std::move(out));
}

const platform::Provider<CaseList> allCasesProvider("allCasesProvider",
                                                    [](platform::Ref) { return CaseList::loading(); });

const platform::Provider<CaseList> personalCasesProvider("personalCasesProvider", [](platform::Ref ref) {
    const auto uid = ref.watch(currentUIDAsyncProvider);
    const std::string* me = uid.valueOrNull();
    if (!me) return CaseList::loading();
    const std::string member = *me;
    return keepCases(ref.watch(allCasesProvider), [&](const CaseModel& c) { return c.fields().ownerId == member; });
});

const platform::Provider<CaseList> personalFeaturedCasesProvider("personalFeaturedCasesProvider", [](platform::Ref ref) {
    return keepCases(ref.watch(personalCasesProvider), [](const CaseModel& c) { return c.fields().featured; });
});

const platform::Provider<CaseList> publishedCasesProvider("publishedCasesProvider", [](platform::Ref ref) {
    return keepCases(ref.watch(allCasesProvider), [](const CaseModel& c) { return c.fields().published; });
});

const platform::ProviderFamily<CaseList, std::string> featuredCasesProvider(
    "featuredCasesProvider", [](platform::Ref ref, std::string memberId) {
        return keepCases(ref.watch(publishedCasesProvider),
                         [&](const CaseModel& c) { return c.fields().featured && c.fields().ownerId == memberId; });
    });

const platform::ProviderFamily<CaseList, std::string> publishedCasesByUserProvider(
    "publishedCasesByUserProvider", [](platform::Ref ref, std::string memberId) {
        return keepCases(ref.watch(publishedCasesProvider),
                         [&](const CaseModel& c) { return c.fields().ownerId == memberId; });
    });

}  // namespace quorvane
