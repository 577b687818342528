#pragma once

namespace veggo {

// Registers the wallet, the result screens, the skin collection and the skin panel's pieces
// with their scene fields and operations; safe to call more than once.
void registerEconomyComponents();

}  // namespace veggo
