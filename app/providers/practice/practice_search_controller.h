#pragma once
// The practice search's answer: empty, loading, an answer or the error.
// Searches are neither cancelled nor ordered: the last to finish wins.
#include <memory>
#include <string>

#include "app/models/practice/practice_search_results.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class PracticeSearchController : public platform::AsyncNotifier<PracticeSearchResults>,
                                 public std::enable_shared_from_this<PracticeSearchController> {
public:
    platform::Future<PracticeSearchResults> build() override;

    // Never fails: a failure is reported and becomes the error state.
    platform::Future<std::monostate> searchPractices(std::string query);
    void clearSearch();
};

// No key: pickers shown together share it; dropped when unwatched.
extern const platform::AsyncNotifierProvider<PracticeSearchController> practiceSearchControllerProvider;

}  // namespace quorvane
