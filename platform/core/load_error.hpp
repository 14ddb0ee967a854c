#pragma once
// Bad content and how it is told: the error a reader throws, one problem of
// a file as a check lists it, and the short quotes of values that error
// messages hold.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Bad content: the message names the file, the place in it and what is wrong.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One problem of a content file, as a LoadError would report it: the place
// in the file ("object 'Book/Cat', component Button, field 'clicked'", or
// empty for the file as a whole) and what is wrong there.
struct LoadProblem {
  std::string place;
  std::string what;
};

// "FILE: PLACE: WHAT", or "FILE: WHAT" without a place: a LoadError's text.
std::string problemLine(const std::string& file, const LoadProblem& problem);

inline constexpr std::size_t kMaxExcerpt = 60;  // characters of a value quoted in an error

// A short, printable quote of `value` for an error message: at most
// kMaxExcerpt characters, cut with "...", invalid bytes replaced.
std::string jsonExcerpt(const nlohmann::json& value);
std::string textExcerpt(std::string_view text);

}  // namespace platform
