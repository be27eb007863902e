#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

// A future did not complete within its time limit.
class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(const std::string& what = "timed out") : std::runtime_error(what) {}
};

// Work was cancelled through a CancelToken; carries the token's reason.
class CancelledError : public std::runtime_error {
public:
    explicit CancelledError(const std::string& reason = "cancelled")
        : std::runtime_error(reason), reason_(reason) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A provider or service was read without a value of its own or an override.
class UnimplementedError : public std::logic_error {
public:
    explicit UnimplementedError(const std::string& what) : std::logic_error(what) {}
};

// The caught error as an `E`, or null: tells kinds of failure apart without
// a try block at every call. The object is the one `error` holds
// (rethrow_exception does not copy it), valid while `error` lives.
template <class E>
const E* errorAs(const std::exception_ptr& error) noexcept {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return &e;
    } catch (...) {
        return nullptr;  // another kind of failure
    }
}

// The text of a caught error for a log line; "unknown error" for one that
// is not a std::exception or no error at all.
inline std::string describeError(std::exception_ptr e) {
    if (!e) return "unknown error";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace platform
