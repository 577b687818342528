#pragma once
// Registers LocalizeUGUIText, LocalizeImg, ButtonNotice, SafeArea and CircleOutline with their scene fields
// (and the UI toolkit they build on). Safe to call more than once.

namespace veggo {

void registerLocalizationComponents();

}  // namespace veggo
