// The title's word that progress will not be kept: the real game on a store that can be read but
// not written shows it (and keeps it through play), on a writable store it stays hidden.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/io/settings_store.h"
#include "engine/io/size_limit_vfs.h"
#include "engine/ui/ui.h"
#include "engine/ui/widgets.h"
#include "game/GameSetup.h"
#include "support/unprivileged.h"

namespace veggo {
namespace {

namespace fs = std::filesystem;

class SaveNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    std::string tmpl = (fs::path(::testing::TempDir()) / "save_notice.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    store_ = dir_ / "settings.db";
    eng::SettingsStore(store_).setInt("coin", 120);
    // The unprivileged child must reach the folder; the file itself is write-protected.
    fs::permissions(dir_, fs::perms::all);
    // It must read the content too, and a checkout may sit in a folder only its owner can enter.
    content_ = dir_ / "content";
    fs::copy(eng::contentDir(), content_, fs::copy_options::recursive);
    fs::copy(eng::generatedDir(), dir_ / "generated", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path store_;
  fs::path content_;
};

enum Fault { kNoNotice = 1, kWrongOnTitle = 2, kNoWords = 4, kWrongInPlay = 8, kStore = 16 };

// Plays the title, then the start of a level, on the store at `path`; returns the Fault bits.
int checkNotice(const fs::path& path, const fs::path& content, bool expectShown) {
  eng::useContentDir(content);
  eng::useGeneratedDir(content.parent_path() / "generated");
  GameSetup setup;
  setup.contentDir = content;
  setup.store = std::make_unique<eng::SettingsStore>(path);
  Game g = makeGame(std::move(setup));
  eng::Engine& e = *g.engine;
  int faults = 0;
  if (eng::Settings::of(e).readOnly() != expectShown) faults |= kStore;
  if (!e.loadSceneNow("Start")) return kNoNotice;
  auto run = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) e.frame(1 / 60.f);
  };
  run(1.5f);
  eng::Object* notice = e.find("Canvas/SaveNotice/Box");
  eng::Object* words = e.find("Canvas/SaveNotice/Box/Text");
  if (!notice || !words) return faults | kNoNotice;
  if (notice->activeInHierarchy() != expectShown) faults |= kWrongOnTitle;
  auto* text = words->getComponent<eng::Text>();
  if (!text || text->text.empty()) faults |= kNoWords;
  eng::Object* start = e.find("Canvas/Title/Menu/MenuButton");
  if (!start || !start->getComponent<eng::Button>()) return faults | kWrongInPlay;
  start->getComponent<eng::Button>()->click();
  run(1.0f);
  eng::Object* inGame = e.find("Canvas/InGame");
  if (!inGame || !inGame->activeInHierarchy() || notice->activeInHierarchy() != expectShown) faults |= kWrongInPlay;
  e.clear();
  return faults;
}

const char* kFaults = "1 no notice, 2 wrong on the title, 4 no words, 8 wrong in play, 16 store not as set up";

TEST_F(SaveNoticeTest, ShownOnlyWhileTheStoreCannotBeWritten) {
  {
    SCOPED_TRACE("writable store");
    EXPECT_EQ(checkNotice(store_, content_, false), 0) << kFaults;
  }
  {
    SCOPED_TRACE("write-protected store");
    fs::permissions(store_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(testing_support::runUnprivileged([&] { return checkNotice(store_, content_, true); }), 0) << kFaults;
  }
  // A writable store again: the notice is gone and nothing was lost.
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(checkNotice(store_, content_, false), 0) << kFaults;
  EXPECT_EQ(eng::SettingsStore(store_).getInt("coin"), 120);
}

}  // namespace
}  // namespace veggo

namespace veggo {
namespace {

// The real game on `path`: the notice box and its words after a second on the title.
struct NoticeSeen {
  bool shown = false;
  std::string words;
};

class NoticeGame {
 public:
  explicit NoticeGame(const fs::path& path) {
    GameSetup setup;
    setup.store = std::make_unique<eng::SettingsStore>(path);
    game_ = makeGame(std::move(setup));
    started_ = game_.engine->loadSceneNow("Start");
  }
  ~NoticeGame() { game_.engine->clear(); }
  eng::Engine& engine() { return *game_.engine; }
  NoticeSeen run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) game_.engine->frame(1 / 60.f);
    NoticeSeen s;
    eng::Object* box = game_.engine->find("Canvas/SaveNotice/Box");
    eng::Object* words = game_.engine->find("Canvas/SaveNotice/Box/Text");
    if (box) s.shown = box->activeInHierarchy();
    if (words && words->getComponent<eng::Text>()) s.words = words->getComponent<eng::Text>()->text;
    return s;
  }
  bool started() const { return started_; }

 private:
  Game game_;
  bool started_ = false;
};

TEST_F(SaveNoticeTest, ShowsWhileWritesFailAndGoesWhenTheyReachTheFileAgain) {
  // Room for the store as it is and a little more.
  setenv("VEGGO_STORE_MAX_BYTES", "60000", 1);
  NoticeGame g(store_);
  unsetenv("VEGGO_STORE_MAX_BYTES");
  ASSERT_TRUE(g.started());
  EXPECT_FALSE(g.run(1.f).shown);
  eng::SettingsStore& st = eng::Settings::of(g.engine());
  for (int i = 0; i < 40 && st.health() == eng::SettingsStore::Health::Ok; ++i)
    st.setString("filler" + std::to_string(i), std::string(3000, 'x'));
  ASSERT_EQ(st.health(), eng::SettingsStore::Health::Full);
  NoticeSeen full = g.run(0.2f);
  EXPECT_TRUE(full.shown);
  EXPECT_EQ(full.words, "Progress can't be saved");
  eng::sizeLimitVfs(0);
  st.setInt("coin", 121);
  EXPECT_FALSE(g.run(0.2f).shown);
}

TEST_F(SaveNoticeTest, ShowsForAStoreInMemoryAndSaysWhenAnotherCopyHoldsTheSave) {
  {
    SCOPED_TRACE("a folder that cannot be made");
    std::ofstream(dir_ / "plainfile") << "x";
    NoticeGame g(dir_ / "plainfile" / "sub" / "settings.db");
    ASSERT_TRUE(g.started());
    EXPECT_EQ(eng::Settings::of(g.engine()).health(), eng::SettingsStore::Health::Memory);
    EXPECT_TRUE(g.run(1.f).shown);
  }
  {
    SCOPED_TRACE("another copy holds the save");
    eng::SettingsStore first(store_);
    NoticeGame g(store_);
    ASSERT_TRUE(g.started());
    NoticeSeen s = g.run(1.f);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.words, "The save is in use by another copy of the game");
    EXPECT_EQ(eng::Settings::of(g.engine()).getInt("coin"), 120) << "it plays on the stored values";
  }
}

}  // namespace
}  // namespace veggo
