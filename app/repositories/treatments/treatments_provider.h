#pragma once
// The container's treatment repository and the treatment catalogue the case
// views read, loaded once per time someone watches it.
#include <memory>
#include <vector>

#include "app/models/treatments/treatment_model.h"
#include "app/repositories/treatments/treatment_repository.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<TreatmentRepository>> treatmentRepositoryProvider;

struct TreatmentsState {
    // Sorted by code number.
    std::vector<TreatmentModel> treatments;
    // Until the first load ended, well or not.
    bool isLoading = true;

    // The same list, loading finished.
    TreatmentsState copyWith() const { return {treatments, false}; }
    bool operator==(const TreatmentsState&) const = default;
};

// A failed load looks like an empty catalogue; there is no retry besides
// watching the provider anew.
class Treatments : public platform::Notifier<TreatmentsState>, public std::enable_shared_from_this<Treatments> {
public:
    TreatmentsState build() override;

private:
    static platform::Future<void> fetchTreatments(std::weak_ptr<Treatments> self,
                                                  std::shared_ptr<TreatmentRepository> repository);
};

// Released when nothing watches it.
extern const platform::NotifierProvider<Treatments> treatmentsProvider;

}  // namespace quorvane
