#pragma once
// The settings store as an engine service, so components reach it through their engine.

#include <memory>

#include "engine/core/engine.h"
#include "engine/io/settings_store.h"

namespace eng {

class Settings : public Subsystem {
 public:
  explicit Settings(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}
  SettingsStore& store() { return *store_; }
  // Writes that found the file busy get another chance once a frame.
  void lateFrame(Engine&) override { store_->retryWaiting(); }
  // Puts another store in place (a demo plays on a copy) and hands back the one that was there.
  std::unique_ptr<SettingsStore> swapStore(std::unique_ptr<SettingsStore> s) {
    std::swap(store_, s);
    return s;
  }
  // The engine's store; an engine without one gets an in-memory store on first use.
  static SettingsStore& of(Engine& e);

 private:
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace eng
