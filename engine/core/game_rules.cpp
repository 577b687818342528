/*
 * Both functions reach one value held per context; setting replaces it whole, merging nothing.
 */
#include "engine/core/game_rules.h"

#include "engine/core/context.h"

namespace eng {

const GameRules& gameRules() { return Context::current().state<GameRules>(); }
void useGameRules(GameRules rules) { Context::current().state<GameRules>() = std::move(rules); }

}  // namespace eng
