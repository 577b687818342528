#pragma once
// Base of the furniture that moves on its own; no fields and no behaviour of its own.

#include "engine/core/engine.h"

namespace veggo {

class GenericInteractive : public eng::Component {};

}  // namespace veggo
