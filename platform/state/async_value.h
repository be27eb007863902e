#pragma once
// AsyncValue<T>: the state of an asynchronous provider. Loading, data or
// error; a reload keeps the previous value ("reloading"), and an error after a
// value keeps that value too.
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
template <class T, class = void>
struct HasEquality : std::false_type {};
template <class T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>>
    : std::true_type {};
}  // namespace detail

template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.loading_ = false;
        v.value_ = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr e, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.loading_ = false;
        v.error_ = std::move(e);
        v.value_ = std::move(previous);
        return v;
    }
    // Loading again while keeping what was there before.
    AsyncValue reloading() const {
        AsyncValue v = *this;
        v.loading_ = true;
        return v;
    }

    bool isLoading() const { return loading_; }
    bool isReloading() const { return loading_ && (value_.has_value() || error_); }
    bool hasValue() const { return value_.has_value(); }
    bool hasError() const { return error_ != nullptr; }
    std::exception_ptr error() const { return error_; }
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    const std::optional<T>& value() const { return value_; }
    // The value; rethrows the error or throws while loading with none.
    const T& requireValue() const {
        if (value_) return *value_;
        if (error_) std::rethrow_exception(error_);
        throw std::logic_error("AsyncValue has no value yet");
    }

    // data(value), error(e), loading(): a loading state with a previous value
    // answers data; an error answers error even when a value is kept.
    template <class D, class E, class L>
    auto when(D&& onData, E&& onError, L&& onLoading) const {
        if (error_ && !loading_) return onError(error_);
        if (value_) return onData(*value_);
        return onLoading();
    }

    bool operator==(const AsyncValue& o) const {
        if (loading_ != o.loading_ || error_ != o.error_ || value_.has_value() != o.value_.has_value()) return false;
        if (!value_) return true;
        if constexpr (detail::HasEquality<T>::value)
            return *value_ == *o.value_;
        else
            return false;
    }
    bool operator!=(const AsyncValue& o) const { return !(*this == o); }

private:
    AsyncValue() = default;
    bool loading_ = true;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace platform
