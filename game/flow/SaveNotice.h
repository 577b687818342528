#pragma once
// Shows its object only while the settings store cannot be written, so the player knows that
// coins, skins and levels won on this device will be gone after the game closes.

#include "engine/core/engine.h"

namespace veggo {

class SaveNotice : public eng::Component {
 public:
  void onCreate() override;
};

}  // namespace veggo
