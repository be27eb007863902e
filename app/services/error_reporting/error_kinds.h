#pragma once
// The two families of thrown objects the reporting rules tell apart:
// exceptions (failures a program expects to meet) and programming errors
// (failed checks, broken invariants: std::logic_error and the std::bad_*
// casts and accesses). Objects that are not std::exception belong to neither.
#include <exception>
#include <optional>
#include <string>

namespace quorvane {

bool isProgrammingError(const std::exception_ptr& error);
bool isExpectedException(const std::exception_ptr& error);
// what() of a std::exception; nothing when the object has no text form.
std::optional<std::string> errorTextOf(const std::exception_ptr& error);
// The run-time type's own name, without namespaces ("runtime_error",
// "SanitizedTransportFailure"); "unknown" without an object.
std::string runtimeTypeNameOf(const std::exception_ptr& error);
// The same for a type name as the ABI demangles it.
std::string simpleTypeName(const std::string& qualified);

}  // namespace quorvane
