#include "app/repositories/treatments/treatments_provider.h"

#include <algorithm>

#include "app/api/vexo_instance.h"
#include "app/config/root/logger.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

const platform::Provider<std::shared_ptr<TreatmentRepository>> treatmentRepositoryProvider(
    "treatmentRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<TreatmentRepository> {
        return std::make_shared<TreatmentRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

TreatmentsState Treatments::build() {
    fetchTreatments(weak_from_this(), ref().read(treatmentRepositoryProvider)).ignore();
    return {{}, true};
}

platform::Future<void> Treatments::fetchTreatments(std::weak_ptr<Treatments> self,
                                                    std::shared_ptr<TreatmentRepository> repository) {
    std::vector<TreatmentModel> list;
    bool loaded = false;
    try {
        auto pending = repository->getAllTreatments();
        list = co_await std::move(pending);
        // Codes whose number does not read fail the sort, and so the load.
        std::vector<std::pair<std::int64_t, TreatmentModel>> keyed;
        keyed.reserve(list.size());
        for (auto& t : list) keyed.emplace_back(t.codeInt(), std::move(t));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        list.clear();
        for (auto& [key, t] : keyed) list.push_back(std::move(t));
        loaded = true;
    } catch (const std::exception& e) {
        logger.e(std::string("[treatments] loading the catalogue failed: ") + e.what());
    } catch (...) {
        logger.e("[treatments] loading the catalogue failed");
    }
    std::shared_ptr<Treatments> notifier = self.lock();
    if (!notifier || !notifier->mounted()) co_return;
    if (loaded)
        notifier->setState({std::move(list), false});
    else
        notifier->setState(notifier->state().copyWith());
}

const platform::NotifierProvider<Treatments> treatmentsProvider("treatmentsProvider");

}  // namespace quorvane
