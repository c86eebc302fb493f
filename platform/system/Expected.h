//===- Expected.h - a value, or the error that kept it from being made ---*- C++ -*-===//
//
// What a platform call that can fail returns: Expected<T> holds a T or an Error (a code
// and a one-line message, shown to the user as it is); Expected<void> holds only the
// error, if any. An Expected is made from an error only explicitly, through fail(), so
// a stray message never turns into a value. Asking a failed result for its value, or a
// good one for its error, is our own mistake and throws Exception, not data's.
//
// The plist readers keep their own ReadError: it adds a position the rest of the
// platform has no use for.
//
// Owns: its value or its error. Threads: one object on one thread at a time.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Exception.h"
#include "platform/system/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ov::platform {

enum class ErrorCode : std::uint8_t {
    Failed,       ///< the call did not succeed; the message says why
    Io,           ///< a file, pipe or descriptor could not be read or written
    NotFound,     ///< no such file, program, library or service
    Unsupported,  ///< the file, format or request is not one this call handles
    TooLarge,     ///< more than the call's limit
};

struct OV_PLATFORM_EXPORT Error {
    ErrorCode code = ErrorCode::Failed;
    std::string message;
};

/// An error on its way into an Expected of any type: `return fail(ErrorCode::Io, text);`.
struct OV_PLATFORM_EXPORT Unexpected {
    Error error;
};

[[nodiscard]] inline Unexpected fail(ErrorCode code, std::string message) {
    return Unexpected{Error{code, std::move(message)}};
}
[[nodiscard]] inline Unexpected fail(Error error) { return Unexpected{std::move(error)}; }

template <class T>
class [[nodiscard]] Expected {
public:
    Expected(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected failure) : _state(std::in_place_index<1>, std::move(failure.error)) {}

    [[nodiscard]] bool hasValue() const noexcept { return _state.index() == 0; }
    [[nodiscard]] explicit operator bool() const noexcept { return hasValue(); }

    [[nodiscard]] T& value() & { return std::get<0>(checkedValue()); }
    [[nodiscard]] const T& value() const& { return std::get<0>(checkedValue()); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(checkedValue())); }
    [[nodiscard]] T& operator*() & { return value(); }
    [[nodiscard]] const T& operator*() const& { return value(); }
    [[nodiscard]] T* operator->() { return &value(); }
    [[nodiscard]] const T* operator->() const { return &value(); }

    [[nodiscard]] const Error& error() const {
        if (hasValue()) throw Exception("no error in a result that holds a value");
        return std::get<1>(_state);
    }
    /// The error's message; empty for a value.
    [[nodiscard]] std::string message() const { return hasValue() ? std::string() : std::get<1>(_state).message; }

private:
    std::variant<T, Error>& checkedValue() {
        if (!hasValue()) throw Exception("no value in a failed result: " + std::get<1>(_state).message);
        return _state;
    }
    const std::variant<T, Error>& checkedValue() const {
        if (!hasValue()) throw Exception("no value in a failed result: " + std::get<1>(_state).message);
        return _state;
    }

    std::variant<T, Error> _state;
};

template <>
class [[nodiscard]] Expected<void> {
public:
    Expected() = default;
    Expected(Unexpected failure) : _error(std::move(failure.error)) {}

    [[nodiscard]] bool hasValue() const noexcept { return !_error; }
    [[nodiscard]] explicit operator bool() const noexcept { return hasValue(); }

    [[nodiscard]] const Error& error() const {
        if (!_error) throw Exception("no error in a result that succeeded");
        return *_error;
    }
    [[nodiscard]] std::string message() const { return _error ? _error->message : std::string(); }

private:
    std::optional<Error> _error;
};

/// The success of an Expected<void>: `return succeeded();`.
[[nodiscard]] inline Expected<void> succeeded() { return {}; }

}  // namespace ov::platform
