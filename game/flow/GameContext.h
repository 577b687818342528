#pragma once
// The engine running the game. Static look-ups of the game layer (single-instance components)
// search the scenes of this engine; the app and tests set it when they make one.

#include <string>
#include <typeinfo>

namespace eng {
class Engine;
}

namespace veggo {

void setGameEngine(eng::Engine* engine);
eng::Engine* gameEngine();

// Readable class name of a component type: its registered name, else the demangled C++ name.
std::string componentTypeName(const std::type_info& type);

}  // namespace veggo
