#include "app/repositories/dental_schools/dental_school_providers.h"

#include <memory>
#include <typeinfo>
#include <variant>

#include "app/core/errors/developer_log.h"
#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

std::string schoolFailureName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
    }
    return "unknown";
}

platform::Future<std::vector<DentalSchoolModel>> loadSchoolList(platform::Ref ref) {
    auto repository = ref.watch(dentalSchoolRepositoryProvider);
    try {
        auto pending = repository->searchDentalSchools(kDentalSchoolListLimit, "");
        auto schools = co_await std::move(pending);
        co_return schools;
    } catch (...) {
        DeveloperLog::write(LogLevel::warning,
                            "[DentalSchoolSelector] Error loading schools: " + schoolFailureName(std::current_exception()));
        throw;
    }
}

platform::Future<std::optional<DentalSchoolModel>> lookUpSchool(platform::Ref ref, std::string id) {
    if (id.empty()) co_return std::nullopt;
    auto repository = ref.watch(dentalSchoolRepositoryProvider);
    // Kept while the answer is on its way and, once it is known, for good.
    auto keep = std::make_shared<platform::KeepAliveLink>(ref.keepAlive());
    try {
        auto pending = repository->getDentalSchoolById(id);
        DentalSchoolModel school = co_await std::move(pending);
        DeveloperLog::write(LogLevel::debug, "[DentalSchoolSelector] Successfully loaded dental school: " + school.name);
        co_return school;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        DeveloperLog::write(LogLevel::warning,
                            "[DentalSchoolSelector] Error loading dental school by ID: " + schoolFailureName(error));
        // A failure that may pass is not kept: the next watch asks again.
        if (!isDentalSchoolNotFound(error)) keep->close();
    }
    co_return std::nullopt;
}

}  // namespace

const platform::FutureProvider<std::vector<DentalSchoolModel>> dentalSchoolsProvider("dentalSchoolsProvider",
                                                                                     loadSchoolList,
                                                                                     platform::Lifetime::kept);

const platform::FutureProviderFamily<std::optional<DentalSchoolModel>, std::string> dentalSchoolByIdCacheProvider(
    "dentalSchoolByIdCacheProvider", lookUpSchool, platform::Lifetime::autoDispose);

const platform::FutureProvider<std::monostate> dentalSchoolPreloaderProvider(
    "dentalSchoolPreloaderProvider", [](platform::Ref) { return platform::makeReadyFuture(std::monostate{}); },
    platform::Lifetime::kept);

}  // namespace quorvane
