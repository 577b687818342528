// Every test starts in a context of its own (engine/core/context.h): log and trace sinks, the
// device, folders, layers, materials and the game's single-instance slots a test touches go
// with it, so no test resets what another one set. It is made from the root context, which only
// a suite's one-time set-up writes to (component types a suite registers).

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/context.h"

namespace {

class FreshContext : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { context_ = std::make_unique<eng::Context>(); }
  void OnTestEnd(const testing::TestInfo&) override { context_.reset(); }
  std::unique_ptr<eng::Context> context_;
};

const bool kInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshContext);
  return true;
}();

}  // namespace
