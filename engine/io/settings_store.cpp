#include "engine/io/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/from_chars.h"
#include "engine/core/game_rules.h"
#include "engine/core/log.h"
#include "engine/core/to_chars.h"
#include "engine/io/size_limit_vfs.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define VEGGO_FOLDER_LOCK 1
#endif

namespace eng {
namespace {

namespace fs = std::filesystem;

// Marks a file as ours in the SQLite header, so a foreign database is never taken for a store.
constexpr int kApplicationId = 0x56656767;
constexpr int kSchemaVersion = 1;

// The type tags as stored; fixed numbers, independent of the enum's order.
constexpr int kTagInt = 0;
constexpr int kTagFloat = 1;
constexpr int kTagString = 2;

// `value` has no declared type, so SQLite keeps exactly what was bound (no affinity conversion).
constexpr const char* kCreateSchema =
    "CREATE TABLE settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    " value);";

constexpr const char* kLogPrefix = "settings store: ";

// Another process holding the file (a backup tool, a stray copy) must not stall a frame: a write
// that finds it busy waits this long, then stays queued for the next frame.
constexpr int kBusyMillis = 5;

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

long long envNumber(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  long long n = 0;
  auto r = eng::fromChars(v, v + std::strlen(v), n);
  return r.ec == std::errc() && n > 0 ? n : 0;
}

// Keys go into log lines quoted and escaped, so a key cannot fake or split a line.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Shortest text that reads back as the same float.
std::string floatText(float v) { return shortestText(v); }

struct Stored {
  enum class State { Missing, Bad, Ok } state = State::Missing;
  SettingValue value;
};

// Resets and unbinds a reused statement however the call leaves.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  ~StmtUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

// The bound buffer must live until the statement is reset (StmtUse does that before returning).
int bindText(sqlite3_stmt* s, int index, std::string_view v) {
  // A null pointer would bind SQL NULL, so empty text gets a real (empty) buffer.
  return sqlite3_bind_text64(s, index, v.empty() ? "" : v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Outcome of trying to use a file as the store.
struct OpenResult {
  enum class Kind { Ok, Broken, Unusable } kind = Kind::Ok;
  std::string reason;
};

OpenResult fromCode(int rc) {
  int primary = rc & 0xff;
  bool broken = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
  return {broken ? OpenResult::Kind::Broken : OpenResult::Kind::Unusable, sqlite3_errstr(rc)};
}

OpenResult brokenFile(std::string reason) { return {OpenResult::Kind::Broken, std::move(reason)}; }

// Runs a constant statement that yields at most one row; the first column lands in `text` or
// `number`. Returns the SQLite result code.
int queryOne(sqlite3* db, const char* sql, int64_t* number, std::string* text = nullptr) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    return rc;
  }
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    if (number) *number = sqlite3_column_int64(s, 0);
    if (text) {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      *text = p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : std::string();
    }
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  return rc;
}

bool hasOurColumns(sqlite3* db, int* rcOut) {
  sqlite3_stmt* s = nullptr;
  *rcOut = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid", -1, &s,
                              nullptr);
  if (*rcOut != SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  const char* expected[] = {"key", "type", "value"};
  size_t n = 0;
  bool match = true;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    int pk = sqlite3_column_int(s, 1);
    if (n >= 3 || !name || std::string_view(name) != expected[n] || (pk != 0) != (n == 0)) match = false;
    ++n;
  }
  *rcOut = rc == SQLITE_DONE ? SQLITE_OK : rc;
  sqlite3_finalize(s);
  return match && n == 3;
}

}  // namespace

namespace {

// One numbering for every store of the process: a revision never repeats across stores.
std::uint64_t nextRevision() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

struct SettingsStore::Impl {
  std::uint64_t revision = nextRevision();
  fs::path path;
  fs::path broken;
  sqlite3* db = nullptr;
  bool memory = true;
  bool readOnlyFile = false;
  bool wal = false;
  sqlite3_stmt* selectStmt = nullptr;
  sqlite3_stmt* upsertStmt = nullptr;
  sqlite3_stmt* deleteStmt = nullptr;
  sqlite3_stmt* clearStmt = nullptr;
  sqlite3_stmt* keysStmt = nullptr;
  WriteListener onWrite;
  DeleteListener onDelete;
  std::map<int, FailListener> failListeners;
  int nextFailId = 1;
  CommitListener onCommit;
  int batchDepth = 0;
  bool flushAfterBatch = false;  // a flush asked for inside a batch runs at its commit

  Health health = Health::Ok;
  std::uint64_t failed = 0;
  int folderLock = -1;
  long long dieAt = 0;  // VEGGO_STORE_DIE_AT
  long long commits = 0;

  // One change of a key; no value means a delete.
  struct Op {
    std::string key;
    std::optional<SettingValue> value;
  };
  // The open batch: what it wrote, heard by the listeners at its commit or reported if it fails.
  struct Note {
    Op op;
    bool changed = true;  // a delete took a key that was there
  };
  enum class BatchMode { Txn, Queued, Failed } batchMode = BatchMode::Txn;
  std::vector<Note> notes;
  int batchRc = SQLITE_OK;
  // Writes that found the file busy, newest per key, committed together at the next chance
  // (every later write joins them, so no newer value overtakes an older group). Reads see them.
  std::map<std::string, std::optional<SettingValue>, std::less<>> waiting;

  ~Impl() {
    if (!waiting.empty()) {
      sqlite3_busy_timeout(db, 2000);  // the last chance: worth a wait
      retryWaiting();
      if (!waiting.empty())
        Log::error(std::string(kLogPrefix) + std::to_string(waiting.size()) + " writes never reached " +
                   path.string() + " (the file stayed busy)");
    }
    close();
    unlockFolder();
  }

  bool fileBacked() const { return db && !memory; }

  // The crash test's hook: the process dies right before its Nth commit to the file.
  void beforeCommit() {
    if (!fileBacked() || dieAt <= 0 || ++commits != dieAt) return;
#ifdef SIGKILL
    std::raise(SIGKILL);
#else
    std::abort();
#endif
  }

  void committed() {
    if (onCommit && fileBacked()) {
      CommitListener c = onCommit;  // a listener may replace the listeners
      c();
    }
    if (health != Health::Full && health != Health::Failing) return;
    health = Health::Ok;
    Log::info(std::string(kLogPrefix) + "writes reach " + path.string() + " again");
  }

  void failedCommit(int rc, const std::vector<std::string>& keys) {
    ++failed;
    bool full = (rc & 0xff) == SQLITE_FULL;
    if (fileBacked()) health = full ? Health::Full : Health::Failing;
    std::string why = full ? describe(Health::Full) : sqlite3_errstr(rc);
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + eng::quoted(k);
    Log::error(std::string(kLogPrefix) + "could not store " + list + " (" + why + "); the old values stay");
    // A listener may add or remove listeners.
    std::map<int, FailListener> copy = failListeners;
    for (auto& [id, f] : copy)
      if (f) f(keys, why);
  }

  void close() {
    for (sqlite3_stmt** s : {&selectStmt, &upsertStmt, &deleteStmt, &clearStmt, &keysStmt}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    wal = false;
  }

  int prepareAll() {
    struct Item {
      sqlite3_stmt** stmt;
      const char* sql;
    };
    const Item items[] = {
        {&selectStmt, "SELECT type, value FROM settings WHERE key = ?1"},
        {&upsertStmt, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)"},
        {&deleteStmt, "DELETE FROM settings WHERE key = ?1"},
        {&clearStmt, "DELETE FROM settings"},
        {&keysStmt, "SELECT key FROM settings ORDER BY key"},
    };
    for (const Item& it : items) {
      int rc = sqlite3_prepare_v3(db, it.sql, -1, SQLITE_PREPARE_PERSISTENT, it.stmt, nullptr);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }

  int createSchema() {
    std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateSchema +
                      " PRAGMA application_id = " + std::to_string(kApplicationId) +
                      "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;";
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  }

  // Checks that the open file is a store of ours (creating the schema in an empty one).
  OpenResult validate() {
    int64_t appId = 0, version = 0, objects = 0;
    if (int rc = queryOne(db, "PRAGMA application_id", &appId); rc != SQLITE_OK) return fromCode(rc);
    if (int rc = queryOne(db, "PRAGMA user_version", &version); rc != SQLITE_OK) return fromCode(rc);
    if (int rc = queryOne(db, "SELECT count(*) FROM sqlite_master", &objects); rc != SQLITE_OK)
      return fromCode(rc);
    if (appId == 0 && version == 0 && objects == 0) {
      // Empty, but its header came from the disk: one SQLite cannot build on would take the
      // schema and the run's writes, and fail the check at the next start with all of them.
      if (OpenResult r = checkIntegrity(); r.kind != OpenResult::Kind::Ok) return r;
      if (int rc = createSchema(); rc != SQLITE_OK) return fromCode(rc);
      return {};
    }
    if (appId != kApplicationId) return brokenFile("unknown schema");
    if (version != kSchemaVersion)
      return brokenFile("store version " + std::to_string(version) + ", this build reads " +
                    std::to_string(kSchemaVersion));
    int rc = SQLITE_OK;
    bool columns = hasOurColumns(db, &rc);
    if (rc != SQLITE_OK) return fromCode(rc);
    if (!columns) return brokenFile("unknown schema");
    return checkIntegrity();
  }

  OpenResult checkIntegrity() {
    std::string check;
    if (int rc = queryOne(db, "PRAGMA integrity_check", nullptr, &check); rc != SQLITE_OK) return fromCode(rc);
    if (check != "ok") return brokenFile("failed the integrity check");
    return {};
  }

  // WAL with synchronous=NORMAL: a commit has reached the OS when the call returns, so it
  // survives the process being killed; flush() syncs for power loss. Without WAL support
  // (some file systems), a rollback journal with full syncs.
  int setJournal() {
    std::string mode;
    if (int rc = queryOne(db, "PRAGMA journal_mode = WAL", nullptr, &mode); rc != SQLITE_OK) return rc;
    wal = mode == "wal";
    const char* sql = wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL";
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  }

  OpenResult tryOpenFile() {
    std::error_code ec;
    // SQLite takes a few short files for an empty database and would write over them; a file
    // with anything in it must start with the SQLite header to count as a database at all.
    if (auto size = fs::file_size(path, ec); !ec && size > 0) {
      static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with the terminator
      char head[sizeof kMagic] = {};
      std::ifstream in(path, std::ios::binary);
      if (in && (!in.read(head, sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0))
        return brokenFile(sqlite3_errstr(SQLITE_NOTADB));
    }
    // Absolute, so a name starting with "file:" can never be read as a URI.
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    const char* vfs = nullptr;
    if (long long limit = envNumber("VEGGO_STORE_MAX_BYTES"); limit > 0) vfs = sizeLimitVfs(limit);
    int rc = sqlite3_open_v2(full.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc != SQLITE_OK) {
      OpenResult r{OpenResult::Kind::Unusable, sqlite3_errstr(rc)};
      close();
      return r;
    }
    sqlite3_busy_timeout(db, kBusyMillis);
    // SQLite quietly opens a write-protected file read-only; every write would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
      close();
      return {OpenResult::Kind::Unusable, "the file is read-only"};
    }
    OpenResult r = validate();
    // A file written by a newer SQLite (format numbers above 2) opens, but only for reading;
    // SQLite says so once it has read the header.
    if (r.kind == OpenResult::Kind::Ok && sqlite3_db_readonly(db, "main") == 1) {
      close();
      return {OpenResult::Kind::Unusable, "its format can only be read by this SQLite"};
    }
    if (r.kind == OpenResult::Kind::Ok) {
      if (rc = setJournal(); rc == SQLITE_OK) rc = prepareAll();
      if (rc != SQLITE_OK) r = fromCode(rc);
    }
    if (r.kind != OpenResult::Kind::Ok) close();
    return r;
  }

  void openMemory() {
    close();
    memory = true;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        createSchema() != SQLITE_OK || prepareAll() != SQLITE_OK) {
      Log::error(std::string(kLogPrefix) + "could not start even in memory; settings will not be kept");
      close();
    }
  }

  void fallBack(const std::string& why) {
    Log::error(std::string(kLogPrefix) + why + "; keeping settings in memory only");
    openMemory();
    health = Health::Memory;
  }

  // Locks the folder of the store for this process; false when another process holds it.
  bool lockFolder(const fs::path& folder) {
#ifdef VEGGO_FOLDER_LOCK
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // nothing to lock with; the store's own locks still guard the file
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return !held;
    }
    folderLock = fd;
#else
    (void)folder;
#endif
    return true;
  }

  void unlockFolder() {
#ifdef VEGGO_FOLDER_LOCK
    if (folderLock >= 0) ::close(folderLock);
#endif
    folderLock = -1;
  }

  // Moves the broken file and its SQLite side files out of the way; false if the main file
  // could not be moved.
  bool setAside(const fs::path& target, std::error_code& ec) {
    fs::rename(path, target, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      fs::path side = path;
      side += suffix;
      std::error_code sideEc;
      if (!fs::exists(fs::symlink_status(side, sideEc))) continue;
      fs::path sideTarget = target;
      sideTarget += suffix;
      fs::rename(side, sideTarget, sideEc);
      // A stale side file must not be replayed into the fresh store.
      if (sideEc) fs::remove(side, sideEc);
    }
    return true;
  }

  // The file can be read but not written (a read-only file or folder): its values are copied
  // into a store in memory, so the player keeps their level, coins and skins for this run.
  bool openReadOnlyCopy(std::string& why, bool immutable = true) {
    close();
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    sqlite3* src = nullptr;
    // immutable: no lock or side files are needed, so a read-only folder is no obstacle.
    std::string uri = "file:";
    for (unsigned char c : full.string()) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        uri += static_cast<char>(c);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        uri += buf;
      }
    }
    // A file another copy is writing is read through its log (not immutable), so its latest
    // commits are seen.
    uri += immutable ? "?immutable=1" : "?mode=ro";
    int rc = sqlite3_open_v2(uri.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      db = src;
      OpenResult r = validate();
      db = nullptr;
      if (r.kind != OpenResult::Kind::Ok) rc = SQLITE_NOTADB, why = r.reason;
    } else {
      why = sqlite3_errstr(rc);
    }
    if (rc == SQLITE_OK) {
      openMemory();
      // Row by row into a fresh store: a page copy would bring the file's header along, and a
      // header that only lets this SQLite read would make the memory store read-only too.
      if (!db) rc = SQLITE_ERROR, why = "no memory store";
      sqlite3_stmt* rows = nullptr;
      if (rc == SQLITE_OK && sqlite3_prepare_v2(src, "SELECT key, type, value FROM settings", -1, &rows, nullptr) != SQLITE_OK)
        rc = SQLITE_ERROR, why = sqlite3_errmsg(src);
      if (rc == SQLITE_OK) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      while (rc == SQLITE_OK) {
        int step = sqlite3_step(rows);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
          rc = SQLITE_ERROR, why = sqlite3_errmsg(src);
          break;
        }
        StmtUse use(upsertStmt);
        for (int col = 0; col < 3; ++col) sqlite3_bind_value(upsertStmt, col + 1, sqlite3_column_value(rows, col));
        if (sqlite3_step(upsertStmt) != SQLITE_DONE) rc = SQLITE_ERROR, why = sqlite3_errmsg(db);
      }
      sqlite3_finalize(rows);
      if (db) sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(src);
    if (rc != SQLITE_OK) {
      close();
      return false;
    }
    memory = true;
    readOnlyFile = true;
    health = Health::ReadOnly;
    return true;
  }

  void openFile() {
    if (path.empty()) return fallBack("no file path given");
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
      fs::create_directories(parent, ec);
      if (ec) return fallBack("could not create folder " + parent.string() + " (" + ec.message() + ")");
    }
    if (!lockFolder(parent)) {
      const std::string inUse = "the save is in use by another copy of the game (" + parent.string() + ")";
      std::string why;
      if (fs::is_regular_file(path, ec) && openReadOnlyCopy(why, false)) {
        Log::error(std::string(kLogPrefix) + inUse + "; playing on its values, but progress will not be kept");
      } else {
        Log::error(std::string(kLogPrefix) + inUse + "; keeping settings in memory only");
        openMemory();
      }
      health = Health::InUse;
      return;
    }
    OpenResult r = tryOpenFile();
    if (r.kind == OpenResult::Kind::Unusable) {
      std::string why;
      if (fs::is_regular_file(path, ec) && openReadOnlyCopy(why)) {
        Log::warning(std::string(kLogPrefix) + path.string() + " can be read but not written (" + r.reason +
                     "); playing on its values, but progress will not be kept");
        return;
      }
      return fallBack("could not open " + path.string() + " (" + r.reason + ")");
    }
    if (r.kind == OpenResult::Kind::Broken) {
      auto now = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
      fs::path target = brokenName(path, now);
      if (!setAside(target, ec))
        return fallBack(path.string() + " is not a readable settings store (" + r.reason +
                        ") and could not be moved aside (" + ec.message() + ")");
      broken = target;
      Log::warning(std::string(kLogPrefix) + path.string() + " is not a readable settings store (" + r.reason +
                   "); moved it to " + target.string() + " and starting on defaults");
      r = tryOpenFile();
      if (r.kind != OpenResult::Kind::Ok)
        return fallBack("could not start a new store at " + path.string() + " (" + r.reason + ")");
    }
    memory = false;
    health = Health::Ok;
  }

  bool sameAsStored(std::string_view key, const SettingValue& v) const {
    Stored cur = read(key);
    if (cur.state != Stored::State::Ok || cur.value.type != v.type) return false;
    switch (v.type) {
      case SettingValue::Type::Int: return cur.value.i == v.i;
      case SettingValue::Type::Float: return std::memcmp(&cur.value.f, &v.f, sizeof v.f) == 0;  // -0 is not 0 here
      case SettingValue::Type::String: return cur.value.s == v.s;
    }
    return false;
  }

  Stored read(std::string_view key) const {
    Stored out;
    if (auto w = waiting.find(key); w != waiting.end()) {
      if (w->second) out = {Stored::State::Ok, *w->second};
      return out;
    }
    if (!selectStmt) return out;
    StmtUse use(selectStmt);
    bindText(selectStmt, 1, key);
    int rc = sqlite3_step(selectStmt);
    if (rc == SQLITE_DONE) return out;
    if (rc != SQLITE_ROW) {
      Log::error(std::string(kLogPrefix) + "could not read " + quoted(key) + " (" + sqlite3_errmsg(db) + ")");
      return out;
    }
    out.state = Stored::State::Bad;
    int tag = sqlite3_column_int(selectStmt, 0);
    int kind = sqlite3_column_type(selectStmt, 1);
    SettingValue& v = out.value;
    if (tag == kTagInt && kind == SQLITE_INTEGER) {
      int64_t n = sqlite3_column_int64(selectStmt, 1);
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return out;
      v.type = SettingValue::Type::Int;
      v.i = static_cast<int>(n);
    } else if (tag == kTagFloat && kind == SQLITE_FLOAT) {
      double d = sqlite3_column_double(selectStmt, 1);
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return out;
      v.type = SettingValue::Type::Float;
      v.f = static_cast<float>(d);
    } else if (tag == kTagString && kind == SQLITE_TEXT) {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(selectStmt, 1));
      v.type = SettingValue::Type::String;
      v.s.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(selectStmt, 1)));
    } else {
      return out;
    }
    out.state = Stored::State::Ok;
    return out;
  }

  // Runs one change as a statement; `changed` says whether a delete found its key.
  int apply(const Op& op, bool* changed) {
    sqlite3_stmt* st = op.value ? upsertStmt : deleteStmt;
    if (!st) return SQLITE_MISUSE;
    StmtUse use(st);
    bindText(st, 1, op.key);
    if (op.value) {
      const SettingValue& v = *op.value;
      switch (v.type) {
        case SettingValue::Type::Int:
          sqlite3_bind_int(st, 2, kTagInt);
          sqlite3_bind_int64(st, 3, v.i);
          break;
        case SettingValue::Type::Float:
          sqlite3_bind_int(st, 2, kTagFloat);
          sqlite3_bind_double(st, 3, v.f);
          break;
        case SettingValue::Type::String:
          sqlite3_bind_int(st, 2, kTagString);
          bindText(st, 3, v.s);
          break;
      }
    }
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return rc;
    *changed = op.value || sqlite3_changes(db) > 0;
    return SQLITE_OK;
  }

  void notify(const Op& op, bool changed) {
    if (op.value) {
      if (onWrite) {
        WriteListener w = onWrite;  // a listener may replace the listeners
        w(op.key, *op.value);
      }
    } else if (changed) {
      notifyDelete(op.key);
    }
  }

  void keepWaiting(Op op) {
    if (waiting.empty())
      Log::warning(std::string(kLogPrefix) + path.string() + " is busy (another process holds it); keeping " +
                   eng::quoted(op.key) + " for the next frame");
    waiting[op.key] = std::move(op.value);
  }

  // Every write and delete comes through here.
  void submit(Op op) {
    if (!db) return;
    if (batchDepth > 0) {
      switch (batchMode) {
        case BatchMode::Failed: notes.push_back({std::move(op)}); return;
        case BatchMode::Queued: waiting[op.key] = std::move(op.value); return;
        case BatchMode::Txn: break;
      }
      bool changed = false;
      if (int rc = apply(op, &changed); rc != SQLITE_OK) {
        // The rest of the group is not run: SQLite may have ended the transaction already.
        batchMode = BatchMode::Failed;
        batchRc = rc;
      }
      notes.push_back({std::move(op), changed});
      return;
    }
    if (!waiting.empty()) {
      waiting[op.key] = std::move(op.value);
      retryWaiting();
      return;
    }
    // A value stored again as it is leaves the file alone: the game rewrites its coins and skin
    // at every start, and a save that nothing changed should stay the same file. (A store that
    // failed to write still tries, to learn whether writes get through again.)
    if (op.value && health != Health::Full && health != Health::Failing && sameAsStored(op.key, *op.value)) {
      notify(op, true);
      return;
    }
    beforeCommit();
    bool changed = false;
    int rc = apply(op, &changed);
    if (rc == SQLITE_OK) {
      committed();
      notify(op, changed);
    } else if (isBusy(rc)) {
      keepWaiting(std::move(op));
    } else {
      failedCommit(rc, {op.key});
    }
  }

  static std::vector<std::string> keysOf(const std::vector<Note>& ns) {
    std::vector<std::string> out;
    for (const Note& n : ns)
      if (std::find(out.begin(), out.end(), n.op.key) == out.end()) out.push_back(n.op.key);
    return out;
  }

  void rollback() {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // The outer commit of a batch.
  void endBatch() {
    std::vector<Note> ns = std::move(notes);
    notes.clear();
    BatchMode mode = batchMode;
    batchMode = BatchMode::Txn;
    if (!db) return;
    if (mode == BatchMode::Queued) return retryWaiting();
    int rc = batchRc;
    if (mode == BatchMode::Txn) {
      beforeCommit();
      rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) {
        committed();
        for (const Note& n : ns) notify(n.op, n.changed);
        return;
      }
    }
    rollback();
    if (isBusy(rc)) {
      for (Note& n : ns) keepWaiting(std::move(n.op));
      return;
    }
    failedCommit(rc, keysOf(ns));
  }

  // Commits the queued writes as one transaction, unless the file is still busy.
  void retryWaiting() {
    if (waiting.empty() || !db || batchDepth > 0) return;
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (isBusy(rc)) return;
    std::vector<Note> ns;
    for (auto& [k, v] : waiting) ns.push_back({Op{k, v}});
    for (Note& n : ns) {
      if (rc != SQLITE_OK) break;
      rc = apply(n.op, &n.changed);
    }
    if (rc == SQLITE_OK) {
      beforeCommit();
      rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
      waiting.clear();
      committed();
      for (const Note& n : ns) notify(n.op, n.changed);
      return;
    }
    rollback();
    if (isBusy(rc)) return;
    waiting.clear();
    failedCommit(rc, keysOf(ns));
  }

  void notifyDelete(std::string_view key) {
    if (onDelete) {
      DeleteListener d = onDelete;
      d(key);
    }
  }
};

namespace {

// Moves the revision before and after a call that may change values: a listener that reads
// (and keeps) a value inside the call does not keep it past the call's later changes.
class Changing {
 public:
  explicit Changing(std::uint64_t& revision) : revision_(revision) { revision_ = nextRevision(); }
  ~Changing() { revision_ = nextRevision(); }
  Changing(const Changing&) = delete;
  Changing& operator=(const Changing&) = delete;

 private:
  std::uint64_t& revision_;
};

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->dieAt = envNumber("VEGGO_STORE_DIE_AT");
  impl_->openFile();
}

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) { impl_->openMemory(); }

SettingsStore::~SettingsStore() = default;

int SettingsStore::getInt(std::string_view key, int def) const {
  Stored st = impl_->read(key);
  if (st.state == Stored::State::Missing) return def;
  const SettingValue& v = st.value;
  if (st.state == Stored::State::Ok) {
    if (v.type == SettingValue::Type::Int) return v.i;
    if (v.type == SettingValue::Type::Float) {
      // Range checked first: converting an out-of-range float to int is undefined.
      if (v.f >= -2147483648.f && v.f < 2147483648.f) return static_cast<int>(v.f);
      Log::warning(std::string(kLogPrefix) + quoted(key) + " holds " + floatText(v.f) +
                   ", outside the int range; using the default " + std::to_string(def));
      return def;
    }
    Log::warning(std::string(kLogPrefix) + quoted(key) + " holds a string, not an int; using the default " +
                 std::to_string(def));
    return def;
  }
  Log::warning(std::string(kLogPrefix) + quoted(key) + " has a bad stored value; using the default " +
               std::to_string(def));
  return def;
}

float SettingsStore::getFloat(std::string_view key, float def) const {
  Stored st = impl_->read(key);
  if (st.state == Stored::State::Missing) return def;
  const SettingValue& v = st.value;
  if (st.state == Stored::State::Ok) {
    if (v.type == SettingValue::Type::Float) return v.f;
    if (v.type == SettingValue::Type::Int) return static_cast<float>(v.i);
    Log::warning(std::string(kLogPrefix) + quoted(key) + " holds a string, not a float; using the default " +
                 floatText(def));
    return def;
  }
  Log::warning(std::string(kLogPrefix) + quoted(key) + " has a bad stored value; using the default " +
               floatText(def));
  return def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
  Stored st = impl_->read(key);
  if (st.state == Stored::State::Missing) return std::string(def);
  SettingValue& v = st.value;
  if (st.state == Stored::State::Ok) {
    switch (v.type) {
      case SettingValue::Type::String: return std::move(v.s);
      case SettingValue::Type::Int: return std::to_string(v.i);
      case SettingValue::Type::Float: return floatText(v.f);
    }
  }
  Log::warning(std::string(kLogPrefix) + quoted(key) + " has a bad stored value; using the default " +
               quoted(def));
  return std::string(def);
}

void SettingsStore::setInt(std::string_view key, int v) {
  Changing changing(impl_->revision);
  SettingValue value;
  value.type = SettingValue::Type::Int;
  value.i = v;
  impl_->submit({std::string(key), std::move(value)});
}

void SettingsStore::setFloat(std::string_view key, float v) {
  Changing changing(impl_->revision);
  if (std::isnan(v)) {
    // SQLite would store NaN as NULL; keep the old value instead.
    Log::warning(std::string(kLogPrefix) + "not storing NaN under " + quoted(key));
    return;
  }
  SettingValue value;
  value.type = SettingValue::Type::Float;
  value.f = v;
  impl_->submit({std::string(key), std::move(value)});
}

void SettingsStore::setString(std::string_view key, std::string_view v) {
  Changing changing(impl_->revision);
  SettingValue value;
  value.type = SettingValue::Type::String;
  value.s = std::string(v);
  impl_->submit({std::string(key), std::move(value)});
}

void SettingsStore::beginBatch() {
  Changing changing(impl_->revision);
  Impl& m = *impl_;
  if (m.batchDepth++ > 0 || !m.db) return;
  m.batchMode = Impl::BatchMode::Txn;
  m.batchRc = SQLITE_OK;
  // Queued writes go first; while they wait, the group joins them.
  --m.batchDepth;
  m.retryWaiting();
  ++m.batchDepth;
  if (!m.waiting.empty()) {
    m.batchMode = Impl::BatchMode::Queued;
    return;
  }
  int rc = sqlite3_exec(m.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  if (isBusy(rc)) {
    m.batchMode = Impl::BatchMode::Queued;
  } else {
    m.batchMode = Impl::BatchMode::Failed;
    m.batchRc = rc;
  }
}

void SettingsStore::commitBatch() {
  Changing changing(impl_->revision);
  if (impl_->batchDepth == 0) return;
  if (--impl_->batchDepth > 0) return;
  impl_->endBatch();
  if (impl_->flushAfterBatch) {
    impl_->flushAfterBatch = false;
    flush();
  }
}

bool SettingsStore::has(std::string_view key) const {
  return impl_->read(key).state != Stored::State::Missing;
}

void SettingsStore::remove(std::string_view key) {
  Changing changing(impl_->revision);
  impl_->submit({std::string(key), std::nullopt});
}

void SettingsStore::flush() {
  Changing changing(impl_->revision);
  if (impl_->memory || !impl_->wal || !impl_->db) return;
  if (impl_->batchDepth > 0) {
    impl_->flushAfterBatch = true;
    return;
  }
  impl_->retryWaiting();
  int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Busy means another connection is reading; the next flush or the close checkpoints.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    Log::error(std::string(kLogPrefix) + "could not checkpoint " + impl_->path.string() + " (" +
               sqlite3_errmsg(impl_->db) + ")");
}

void SettingsStore::clear() {
  Changing changing(impl_->revision);
  impl_->waiting.clear();
  sqlite3_stmt* s = impl_->clearStmt;
  if (!s) return;
  std::vector<std::string> gone = impl_->onDelete ? keys() : std::vector<std::string>{};
  {
    StmtUse use(s);
    if (sqlite3_step(s) != SQLITE_DONE) {
      Log::error(std::string(kLogPrefix) + "could not clear (" + sqlite3_errmsg(impl_->db) + ")");
      return;
    }
  }
  impl_->committed();
  for (const std::string& k : gone) impl_->notifyDelete(k);
}

std::vector<std::pair<std::string, SettingValue>> SettingsStore::values() const {
  std::vector<std::pair<std::string, SettingValue>> out;
  for (auto& k : keys()) {
    Stored st = impl_->read(k);
    if (st.state == Stored::State::Ok) out.emplace_back(k, std::move(st.value));
  }
  return out;
}

std::vector<std::string> SettingsStore::keys() const {
  std::vector<std::string> out;
  sqlite3_stmt* s = impl_->keysStmt;
  if (!s) return out;
  StmtUse use(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out.emplace_back(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  }
  if (rc != SQLITE_DONE)
    Log::error(std::string(kLogPrefix) + "could not list keys (" + sqlite3_errmsg(impl_->db) + ")");
  for (auto& [k, v] : impl_->waiting) {
    auto at = std::lower_bound(out.begin(), out.end(), k);
    bool there = at != out.end() && *at == k;
    if (v && !there) out.insert(at, k);
    if (!v && there) out.erase(at);
  }
  return out;
}

void SettingsStore::setListeners(WriteListener w, DeleteListener d) {
  impl_->onWrite = std::move(w);
  impl_->onDelete = std::move(d);
}

const std::filesystem::path& SettingsStore::path() const { return impl_->path; }

bool SettingsStore::inMemory() const { return impl_->memory; }

bool SettingsStore::readOnly() const { return impl_->readOnlyFile; }

SettingsStore::Health SettingsStore::health() const { return impl_->health; }

const char* SettingsStore::describe(Health h) {
  switch (h) {
    case Health::Ok: return "writes reach the file";
    case Health::Memory: return "no file could be used";
    case Health::ReadOnly: return "the file cannot be written";
    case Health::InUse: return "the save is in use by another copy of the game";
    case Health::Full: return "the disk is full";
    case Health::Failing: return "writes to the file fail";
  }
  return "";
}

int SettingsStore::addFailListener(FailListener f) {
  int id = impl_->nextFailId++;
  impl_->failListeners[id] = std::move(f);
  return id;
}

void SettingsStore::removeFailListener(int id) { impl_->failListeners.erase(id); }

void SettingsStore::setCommitListener(CommitListener c) { impl_->onCommit = std::move(c); }

void SettingsStore::markNotKept(std::string_view why) {
  if (impl_->health == Health::Memory) return;
  impl_->health = Health::Memory;
  Log::warning(std::string(kLogPrefix) + std::string(why) + "; progress will not be kept");
}

std::uint64_t SettingsStore::failedCommits() const { return impl_->failed; }

void SettingsStore::retryWaiting() {
  if (impl_->waiting.empty()) return;  // asked every frame: nothing waits, nothing changes
  Changing changing(impl_->revision);
  impl_->retryWaiting();
}

std::uint64_t SettingsStore::revision() const { return impl_->revision; }

bool SettingsStore::hasWaitingWrites() const { return !impl_->waiting.empty(); }

const std::filesystem::path& SettingsStore::brokenPath() const { return impl_->broken; }

std::filesystem::path SettingsStore::defaultDataDir() {
  auto usable = [](const char* v) { return v && *v && fs::path(v).is_absolute(); };
  const std::string& save = gameRules().saveFolder;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (usable(xdg)) return fs::path(xdg) / save;
  const char* home = std::getenv("HOME");
  if (usable(home)) return fs::path(home) / ".local" / "share" / save;
  return fs::path(".") / (save + "-data");
}

std::filesystem::path SettingsStore::brokenName(const std::filesystem::path& path, std::int64_t unixSeconds) {
  std::string base = path.string() + ".broken-" + std::to_string(unixSeconds);
  fs::path candidate = base;
  std::error_code ec;
  // symlink_status: a dangling link still takes the name.
  for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace eng
