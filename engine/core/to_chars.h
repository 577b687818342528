#pragma once
// The shortest text of a float that reads back as the same float, as std::to_chars writes it,
// on every platform (the web build's standard library has no floating-point to_chars).
//   shortestText(0.1f)        "0.1"      (plain or scientific, whichever is shorter; plain on a tie)
//   shortestScientific(0.1f)  "1e-01"

#include <string>

namespace eng {

std::string shortestText(float v);
std::string shortestScientific(float v);

}  // namespace eng
