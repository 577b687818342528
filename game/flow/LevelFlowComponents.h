#pragma once

namespace veggo {

// Registers InGame, FinishTrigger, ConfettiManager and Kami with their scene fields and
// operations; safe to call more than once.
void registerLevelFlowComponents();

}  // namespace veggo
