// The one shape of an outcome in the server: a value, or an error with its
// kind (which decides the answer a request gets) and a text for people.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace aquor {

enum class ErrorKind {
  missing,   // what was asked for does not exist
  invalid,   // the input cannot be used as it is
  conflict,  // made over a state that has changed since it was read
  exists,    // the name is taken
  io,        // the system refused: disk, permissions, network
  timeout,   // the time allowed ran out
  tooLarge,  // more than the limit allows
};

// Why the system refused to write a file, as far as it tells: what a person
// can do about it differs.
enum class WriteCause {
  other,
  denied,  // held open by another program, read-only, or no permission
  full,    // no room left on the disk
};

struct Error {
  ErrorKind kind;
  std::string text;
  WriteCause cause = WriteCause::other;  // for kind `io` from a write
};

inline Error fail(ErrorKind kind, std::string text) { return {kind, std::move(text)}; }
inline Error failWrite(WriteCause cause, std::string text) { return {ErrorKind::io, std::move(text), cause}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }
  bool failedWith(ErrorKind kind) const { return !ok() && error().kind == kind; }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}

  bool ok() const { return !e_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }
  bool failedWith(ErrorKind kind) const { return e_ && e_->kind == kind; }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace aquor
