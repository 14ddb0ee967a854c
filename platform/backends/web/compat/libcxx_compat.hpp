// Included first in every file of the web build (cmake/web.cmake): the few
// C++20 library pieces the engine uses that Emscripten 3.1.6's libc++ 13
// lacks, written as the standard defines them. Nothing here is used by the
// native builds, whose libraries have them.
#pragma once
#ifdef __cplusplus
#include <version>
#endif
#if defined(__cplusplus) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 16000
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace std {

// A unique_ptr to an array whose elements are default-initialised.
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}

template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}

// A thread that joins when it is destroyed or assigned over. (No stop
// token: the engine does not ask its workers to stop.)
class jthread {
 public:
  jthread() noexcept = default;
  template <class F, class... Args>
    requires(!is_same_v<remove_cvref_t<F>, jthread>)
  explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...) {}
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&& other) noexcept {
    if (thread_.joinable()) thread_.join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~jthread() {
    if (thread_.joinable()) thread_.join();
  }
  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }
  void detach() { thread_.detach(); }
  thread::id get_id() const noexcept { return thread_.get_id(); }

 private:
  thread thread_;
};

namespace libcxx_compat {
// from_chars for floating point, as std::from_chars reads it (no leading
// space or '+', no hexadecimal), by the C library's correctly rounded strtod.
template <class T, T (*parse)(const char*, char**)>
from_chars_result fromChars(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || *p == '+' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return {first, errc::invalid_argument};
  // "0x..." reads as the 0 before the x.
  std::string text(first, (p + 1 < last && *p == '0' && (p[1] == 'x' || p[1] == 'X')) ? p + 1 : last);
  char* end = nullptr;
  errno = 0;
  const T v = parse(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = v;
  return {stop, errc{}};
}
inline float toFloat(const char* s, char** end) { return std::strtof(s, end); }
inline double toDouble(const char* s, char** end) { return std::strtod(s, end); }
}  // namespace libcxx_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return libcxx_compat::fromChars<float, libcxx_compat::toFloat>(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return libcxx_compat::fromChars<double, libcxx_compat::toDouble>(first, last, value);
}

}  // namespace std
#endif
