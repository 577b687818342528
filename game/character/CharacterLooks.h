#pragma once
// Where the character's looks are kept. The skin collection, a layer above, keeps them; the
// character masks them at the finish through this, without knowing who keeps them.

#include <vector>

#include "engine/core/engine.h"

namespace veggo {

class CharacterLooks {
 public:
  // Every look the character can wear, worn or not.
  virtual const std::vector<eng::Ref<eng::Object>>& looks() const = 0;

 protected:
  ~CharacterLooks() = default;
};

}  // namespace veggo
