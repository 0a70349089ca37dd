// The environment variables a process runs with, as a lookup that tests can
// replace: what reads the machine's settings takes one of these, so that it
// is a function of the variables given to it.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace kestrow {

// The value of a variable; nullopt when it is not set.
using TEnvironment = std::function<std::optional<std::string>(const char* name)>;

// The process's own variables.
inline std::optional<std::string> ProcessEnvironment(const char* name) {
  if (const char* v = std::getenv(name)) return std::string(v);
  return std::nullopt;
}

}  // namespace kestrow
