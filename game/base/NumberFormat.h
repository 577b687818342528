#pragma once
// Number text for log lines, written the way the game's logs have always shown floats:
// the shortest digits that read back as the same float ("12.5", "11.138", "13.20001"),
// switching to "1.5E-05" / "1E+10" style outside 1e-4 .. 1e9.

#include <string>

namespace veggo {

std::string formatFloat(float value);

}  // namespace veggo
