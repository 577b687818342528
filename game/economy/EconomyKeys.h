#pragma once
// Settings keys of the wallet and the skin collection.

namespace veggo::keys {

inline constexpr const char* kCoin = "coin";
inline constexpr const char* kGachaCostIndex = "gachaCostIndex";
// Coins of a payout promised but not yet counted into "coin"; added at the next start.
inline constexpr const char* kPendingCoin = "pendingCoin";
inline constexpr const char* kSkinNum = "skinNum";
inline constexpr const char* kUnlockedData = "unlockedData";
inline constexpr const char* kLastTapTime = "lastTapTime";
inline constexpr const char* kCurrentLevel = "currentlevel";

}  // namespace veggo::keys
