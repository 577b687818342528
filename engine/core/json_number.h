#pragma once
// Numbers out of JSON that may come from anywhere: a whole number must be one and fit its type,
// a float must be finite and fit its type. (Converting an out-of-range floating value to a whole
// number, or a double to a float, is undefined behaviour, so the range is checked first.)

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

template <class T>
bool readNumber(const nlohmann::json& j, T& out) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) return false;
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(u);
      return true;
    }
    int64_t i = j.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    } else {
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) || i > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return false;
    }
    out = static_cast<T>(i);
    return true;
  } else {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(d);
    return true;
  }
}

template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};

// readNumber for numbers; bools, strings, lists of these and JSON itself by their JSON type.
// False when the value is of another type or out of range; `out` may then be half set.
template <class T>
bool readJson(const nlohmann::json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return readNumber(j, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = j;
    return true;
  } else {
    static_assert(IsVector<T>::value, "readJson reads numbers, bools, strings and lists of them");
    if (!j.is_array()) return false;
    out.clear();
    for (const auto& e : j) {
      typename T::value_type v{};
      if (!readJson(e, v)) return false;
      out.push_back(std::move(v));
    }
    return true;
  }
}

}  // namespace eng
