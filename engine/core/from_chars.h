#pragma once
// eng::fromChars: std::from_chars for whole numbers, float and double, on every platform. The
// web build's standard library has no floating-point from_chars, so those go through
// strtof/strtod in the "C" locale, held to from_chars' rules: no leading space or '+', no hex
// prefix, nothing changed on an error, result_out_of_range when the value does not fit.

#include <charconv>
#include <system_error>
#include <type_traits>

namespace eng {

namespace detail {
std::from_chars_result fromCharsFloat(const char* first, const char* last, float& out);
std::from_chars_result fromCharsFloat(const char* first, const char* last, double& out);
}  // namespace detail

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& out) {
  if constexpr (std::is_floating_point_v<T>)
    return detail::fromCharsFloat(first, last, out);
  else
    return std::from_chars(first, last, out);
}

}  // namespace eng
