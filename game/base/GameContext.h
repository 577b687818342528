#pragma once
// The engine running the game: the one owning the current engine context
// (engine/core/context.h). Static look-ups of the game layer (single-instance components) search
// the scenes of this engine.

#include <string>
#include <typeinfo>

namespace eng {
class Engine;
}

namespace veggo {

eng::Engine* gameEngine();

// Readable class name of a component type: its registered name, else the demangled C++ name.
std::string componentTypeName(const std::type_info& type);

}  // namespace veggo
