#include "platform/sentry/exception_info.h"

#include <cxxabi.h>

#include <typeinfo>

#include "platform/async/errors.h"
#include "platform/sentry/stack_trace.h"

namespace platform::sentry {
namespace {

std::exception_ptr nestedOf(std::exception_ptr error) {
    auto* n = errorAs<std::nested_exception>(error);
    return n ? n->nested_ptr() : nullptr;
}

}  // namespace

std::string errorTypeName(std::exception_ptr error) {
    if (!error) return "unknown";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeName(typeid(e));
    } catch (...) {
        if (const std::type_info* t = abi::__cxa_current_exception_type()) return typeName(*t);
    }
    return "unknown";
}

std::optional<std::string> errorMessage(std::exception_ptr error) {
    if (auto* e = errorAs<std::exception>(error)) return std::string(e->what());
    return std::nullopt;
}

std::vector<SentryException> exceptionsFrom(std::exception_ptr error, std::optional<StackTrace> stack,
                                            Mechanism mechanism) {
    std::vector<std::exception_ptr> chain;
    for (std::exception_ptr e = error; e && chain.size() < 10; e = nestedOf(e)) chain.push_back(e);
    std::vector<SentryException> out;
    const auto count = static_cast<std::int64_t>(chain.size());
    for (std::int64_t i = count - 1; i >= 0; --i) {
        SentryException x;
        x.type = errorTypeName(chain[static_cast<std::size_t>(i)]);
        x.value = errorMessage(chain[static_cast<std::size_t>(i)]);
        x.throwable = chain[static_cast<std::size_t>(i)];
        if (i == 0) {
            x.stackTrace = std::move(stack);
            Mechanism m = mechanism;
            if (count > 1) m.exceptionId = 0;
            x.mechanism = std::move(m);
        } else {
            Mechanism m;
            m.type = "chained";
            m.source = "cause";
            m.exceptionId = i;
            m.parentId = i - 1;
            x.mechanism = std::move(m);
        }
        out.push_back(std::move(x));
    }
    return out;
}

}  // namespace platform::sentry
