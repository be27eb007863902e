#include "app/providers/practice/practice_search_controller.h"

#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/practice_service.h"
#include "platform/state/providers.h"

namespace quorvane {

using SearchValue = platform::AsyncValue<PracticeSearchResults>;

platform::Future<PracticeSearchResults> PracticeSearchController::build() {
    // Another member starts empty; a search of the one before lands nowhere.
    ref().watch(currentUserIdProvider);
    return platform::Future<PracticeSearchResults>::ready(PracticeSearchResults::empty());
}

void PracticeSearchController::clearSearch() { setState(SearchValue::data(PracticeSearchResults::empty())); }

platform::Future<std::monostate> PracticeSearchController::searchPractices(std::string query) {
    auto self = shared_from_this();
    const auto first = query.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        clearSearch();
        co_return std::monostate{};
    }
    const auto last = query.find_last_not_of(" \t\r\n");
    query = query.substr(first, last - first + 1);
    const auto queryLength = static_cast<std::int64_t>(query.size());
    setState(SearchValue::loading());
    std::shared_ptr<PracticeService> service = ref().read(practiceServiceProvider);
    auto searching = service->searchPracticesWithGoogle(std::move(query));
    std::exception_ptr failure;
    try {
        auto answer = co_await std::move(searching);
        if (self->mounted()) self->setState(SearchValue::data(std::move(answer)));
        co_return std::monostate{};
    } catch (...) {
        failure = std::current_exception();
    }
    // The typed text stays out of reports: its length says enough.
    platform::sentry::Hint hint;
    hint.set("name", "PracticeSearchController");
    hint.set("function", "searchPractices");
    hint.set("queryLength", queryLength);
    SentryService::instance().captureException(failure, std::move(hint));
    if (self->mounted()) self->setState(SearchValue::error(failure));
    co_return std::monostate{};
}

const platform::AsyncNotifierProvider<PracticeSearchController> practiceSearchControllerProvider(
    "practiceSearchControllerProvider");

}  // namespace quorvane
