#pragma once
// The name of every skin in the three display languages, by skin number.

#include <array>
#include <string>
#include <vector>

#include "game/services/DisplayLanguage.h"

namespace veggo {

inline constexpr int kSkinCount = 51;

struct SkinNameRow {
  const char* japanese;
  const char* chinese;
  const char* english;
};

extern const std::array<SkinNameRow, kSkinCount> kSkinNames;

std::vector<std::string> SkinNamesFor(DisplayLanguage language);

}  // namespace veggo
