#include "app/repositories/cdt/cdt_providers.h"

#include "app/api/vexo_instance.h"
#include "app/services/grpc/dispatch/grpc_method.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using platform::Ref;

namespace {

template <class List>
void keepWhenFilled(const Ref& ref, const List& list) {
    if (list && !list->empty() && ref.mounted()) platform::cacheFor(ref, kCdtListKeepAlive);
}

}  // namespace

const platform::Provider<std::shared_ptr<CdtRepository>> cdtRepositoryProvider(
    "cdtRepositoryProvider",
    [](Ref ref) -> std::shared_ptr<CdtRepository> {
        return std::make_shared<CdtRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                   ref.read(restFallbackProvider),
                                                   grpcMethod(ref, &ReferenceServiceClient::listCdtCodes),
                                                   grpcMethod(ref, &ReferenceServiceClient::listCdtCodeStages));
    },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<CdtCodeList, std::optional<std::string>> cdtCodesProvider(
    "cdtCodesProvider", [](Ref ref, std::optional<std::string> category) -> Future<CdtCodeList> {
        std::shared_ptr<CdtRepository> repository = ref.read(cdtRepositoryProvider);
        auto pending = repository->listCodes(std::move(category));
        CdtCodeList codes = co_await std::move(pending);
        keepWhenFilled(ref, codes);
        co_return codes;
    });

const platform::FutureProviderFamily<CdtStageList, std::string> cdtStagesForCodeProvider(
    "cdtStagesForCodeProvider", [](Ref ref, std::string code) -> Future<CdtStageList> {
        std::shared_ptr<CdtRepository> repository = ref.read(cdtRepositoryProvider);
        auto pending = repository->stagesForCode(std::move(code));
        CdtStageList stages = co_await std::move(pending);
        keepWhenFilled(ref, stages);
        co_return stages;
    });

}  // namespace quorvane
