#pragma once
// The persistent settings store: int, float and string values by key, kept in one SQLite file
// in the user's data folder. Every write is committed before the call returns, so a crash of the
// game process loses nothing written before it. Use from one thread (the main thread).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

// One stored value as the listeners see it; only the field of `type` is meaningful.
struct SettingValue {
  enum class Type { Int, Float, String } type = Type::Int;
  int i = 0;
  float f = 0.f;
  std::string s;
};

class SettingsStore {
 public:
  // Opens (creating folders and the file as needed) the store at `path`. A file that is not a
  // readable store of ours (garbage bytes, wrong schema, failing integrity check) is moved aside to
  // brokenName(path, now) together with its -wal/-shm/-journal files, a warning naming both paths
  // is logged, and a fresh store is started, so the game starts on defaults. If even that fails,
  // or the file cannot be opened at all (busy, no permission, a folder), the store keeps its
  // values in memory only and logs an error line; a file that merely cannot be opened is left
  // where it is. A store that can be read but not written is read into memory (see readOnly()).
  // Never throws.
  //
  // The folder holding the file is locked for as long as the store is open: a second store on
  // the same folder (another copy of the game) reads the values but keeps them in memory
  // (health() InUse) and logs that the save is in use by another copy of the game.
  //
  // Two environment hooks serve the crash and full-disk tests: VEGGO_STORE_DIE_AT=N kills the
  // process (SIGKILL) right before its Nth commit to the file, and VEGGO_STORE_MAX_BYTES=N lets
  // no file of the store grow past N bytes, as a full disk would.
  explicit SettingsStore(std::filesystem::path path);
  SettingsStore();  // in memory only (tests, tools)
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Reads follow the stored type: an int read as float converts, a float read as int truncates
  // toward zero, numbers read as string give their shortest decimal text. A string read as a
  // number, a float outside the int range read as int, or a damaged row gives `def` and logs a
  // warning naming the key. A missing key gives `def` silently.
  int getInt(std::string_view key, int def = 0) const;
  float getFloat(std::string_view key, float def = 0.f) const;
  std::string getString(std::string_view key, std::string_view def = {}) const;

  // Each write is its own committed transaction (outside a batch) and replaces the key's value and type.
  // A failed write logs an error, leaves the old value and tells the fail listeners. NaN is refused
  // with a warning.
  void setInt(std::string_view key, int v);
  void setFloat(std::string_view key, float v);
  void setString(std::string_view key, std::string_view v);

  // Groups the writes between begin and commit into one transaction: after a crash either all
  // of them are in the file or none. Groups nest (the outer one commits). The write and delete
  // listeners run per write when the outer commit succeeded; when it failed, nothing of the group
  // is kept and the fail listeners hear every key of it. Prefer the Batch guard.
  void beginBatch();
  void commitBatch();
  class Batch {
   public:
    explicit Batch(SettingsStore& s) : s_(s) { s_.beginBatch(); }
    ~Batch() { s_.commitBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SettingsStore& s_;
  };

  // Changes whenever what a read gives may have changed: every write, delete, batch, flush, clear
  // and retry of waiting writes moves it (reads never do). No two stores ever give the same
  // number, so a value kept beside the revision it was read at is what a read would give while
  // revision() still returns that number (a store swapped in has another one).
  std::uint64_t revision() const;

  bool has(std::string_view key) const;
  void remove(std::string_view key);  // "delete"; a missing key is not an error
  // Writes are already committed; this checkpoints the write-ahead log into the main file and
  // syncs it to disk, which also makes earlier writes safe against power loss.
  void flush();
  void clear();  // removes every key (tests, tools)
  std::vector<std::string> keys() const;  // sorted by byte value
  // Every readable value with its stored type, sorted by key; damaged rows are left out.
  std::vector<std::pair<std::string, SettingValue>> values() const;

  // Observers for the headless trace. The write listener is called after each successful set
  // (also when the value did not change); the delete listener after remove() or clear() took a
  // key that was there. The store is already updated when they run, and they may read it.
  // Inside a batch they run at its commit.
  using WriteListener = std::function<void(std::string_view key, const SettingValue& value)>;
  using DeleteListener = std::function<void(std::string_view key)>;
  void setListeners(WriteListener w, DeleteListener d);

  // The path given to the constructor (empty for an in-memory store), also when the store fell
  // back to memory.
  const std::filesystem::path& path() const;
  // True when values do not reach a file: built in memory, or the file could not be used.
  bool inMemory() const;
  // True when the values were read from a file that cannot be written (a read-only file or
  // folder): they are kept in memory, and a warning said that progress will not be kept.
  bool readOnly() const;
  // How much of what is written reaches the file; the player is told whenever it is not Ok.
  enum class Health {
    Ok,        // writes reach the file
    Memory,    // no file could be used: nothing will be kept
    ReadOnly,  // read from a file that cannot be written: nothing will be kept
    InUse,     // another copy of the game holds the data folder: read, played, nothing kept
    Full,      // the latest commit failed because the disk (or the store's size limit) is full
    Failing,   // the latest commit failed for another reason
  };
  // Full and Failing turn back to Ok at the next commit that reaches the file.
  Health health() const;
  static const char* describe(Health h);  // a few words for log lines: "the disk is full"

  // Called after a write, delete or batch did not reach the file, with every key it touched and
  // the reason; the store holds what it held before, so in-memory copies should be read again.
  // Runs outside any batch and may write (a write that fails there is reported again).
  using FailListener = std::function<void(const std::vector<std::string>& keys, std::string_view reason)>;
  int addFailListener(FailListener f);  // returns an id for removeFailListener
  void removeFailListener(int id);
  // Commits that failed since the store was opened.
  std::uint64_t failedCommits() const;

  // Called after each commit that reached the file: a write or delete outside a batch, the
  // outer commit of a batch, queued writes, a clear. Not for a store in memory. The browser
  // copies the file to its own storage from here.
  using CommitListener = std::function<void()>;
  void setCommitListener(CommitListener c);
  // The platform says the file does not last (a browser that keeps no storage, or stopped
  // keeping it): health() turns Memory for good, so the player is told, and a warning with
  // `why` is logged. Writes still go to the file for the rest of the run.
  void markNotKept(std::string_view why);

  // Writes that found the file busy (another process holding it, beyond a few milliseconds) are
  // kept, newest per key, and reads see them; each later write, and this call, tries to commit
  // them all in one transaction. The engine calls it every frame.
  void retryWaiting();
  bool hasWaitingWrites() const;

  // Where a broken file found at open was moved to; empty if none was.
  const std::filesystem::path& brokenPath() const;

  // The data folder, named by the game's save folder (engine/core/game_rules.h), here <save>:
  // $XDG_DATA_HOME/<save>, else $HOME/.local/share/<save>, else ./<save>-data. Relative or empty
  // variables are ignored.
  static std::filesystem::path defaultDataDir();
  // The first free name of "<path>.broken-<unixSeconds>", "<path>.broken-<unixSeconds>-1", ...
  static std::filesystem::path brokenName(const std::filesystem::path& path, std::int64_t unixSeconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
