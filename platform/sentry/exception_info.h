#pragma once
// What the client reads from a thrown object.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/sentry/event.h"

namespace platform::sentry {

// The run-time type of the thrown object, demangled and qualified
// ("std::runtime_error"); "unknown" for an empty pointer.
std::string errorTypeName(std::exception_ptr error);
// what() of a std::exception; nothing for other thrown objects.
std::optional<std::string> errorMessage(std::exception_ptr error);

// The entries of an error: the causes it nests (std::nested_exception) first,
// the error itself last with the stack trace and the mechanism.
std::vector<SentryException> exceptionsFrom(std::exception_ptr error, std::optional<StackTrace> stack,
                                            Mechanism mechanism);

}  // namespace platform::sentry
