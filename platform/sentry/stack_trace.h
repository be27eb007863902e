#pragma once
// Stack traces without <stacktrace>: backtrace(3) for the return addresses,
// dladdr(3) for the symbol and the shared object, the C++ ABI for readable
// names. Symbolication of file and line happens on the server from the debug
// images' build ids.
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/sentry/event.h"

namespace platform::sentry {

// The calling thread's stack, oldest call first; `skip` drops that many of
// the innermost frames besides this function's own.
StackTrace captureStackTrace(int skip = 0, int maxFrames = 128);

// The loaded objects that the frames point into, with their build ids.
std::vector<DebugImage> debugImagesFor(const StackTrace& trace);

// A demangled symbol or type name; the input itself when it is not mangled.
std::string demangle(const char* mangled);
std::string typeName(const std::type_info& type);

}  // namespace platform::sentry
