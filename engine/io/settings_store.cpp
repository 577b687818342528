#include "engine/io/settings_store.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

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
std::string floatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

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

struct SettingsStore::Impl {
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
  int batchDepth = 0;
  bool flushAfterBatch = false;  // a flush asked for inside a batch runs at its commit

  ~Impl() { close(); }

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
    std::string check;
    if (rc = queryOne(db, "PRAGMA integrity_check", nullptr, &check); rc != SQLITE_OK) return fromCode(rc);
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
    int rc = sqlite3_open_v2(full.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      OpenResult r{OpenResult::Kind::Unusable, sqlite3_errstr(rc)};
      close();
      return r;
    }
    sqlite3_busy_timeout(db, 2000);
    // SQLite quietly opens a write-protected file read-only; every write would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
      close();
      return {OpenResult::Kind::Unusable, "the file is read-only"};
    }
    OpenResult r = validate();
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
  bool openReadOnlyCopy(std::string& why) {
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
    uri += "?immutable=1";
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
      sqlite3_backup* b = db ? sqlite3_backup_init(db, "main", src, "main") : nullptr;
      if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE) rc = SQLITE_ERROR, why = db ? sqlite3_errmsg(db) : "no memory store";
      if (b) sqlite3_backup_finish(b);
      // The copy brought its own statements' table; prepare again over it.
      if (rc == SQLITE_OK) {
        for (sqlite3_stmt** st : {&selectStmt, &upsertStmt, &deleteStmt, &clearStmt, &keysStmt}) {
          sqlite3_finalize(*st);
          *st = nullptr;
        }
        if (prepareAll() != SQLITE_OK) rc = SQLITE_ERROR, why = sqlite3_errmsg(db);
      }
    }
    sqlite3_close_v2(src);
    if (rc != SQLITE_OK) {
      close();
      return false;
    }
    memory = true;
    readOnlyFile = true;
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
  }

  Stored read(std::string_view key) const {
    Stored out;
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

  void write(std::string_view key, const SettingValue& v) {
    if (!upsertStmt) return;
    {
      StmtUse use(upsertStmt);
      bindText(upsertStmt, 1, key);
      switch (v.type) {
        case SettingValue::Type::Int:
          sqlite3_bind_int(upsertStmt, 2, kTagInt);
          sqlite3_bind_int64(upsertStmt, 3, v.i);
          break;
        case SettingValue::Type::Float:
          sqlite3_bind_int(upsertStmt, 2, kTagFloat);
          sqlite3_bind_double(upsertStmt, 3, v.f);
          break;
        case SettingValue::Type::String:
          sqlite3_bind_int(upsertStmt, 2, kTagString);
          bindText(upsertStmt, 3, v.s);
          break;
      }
      if (sqlite3_step(upsertStmt) != SQLITE_DONE) {
        Log::error(std::string(kLogPrefix) + "could not write " + quoted(key) + " (" + sqlite3_errmsg(db) + ")");
        return;
      }
    }
    if (onWrite) {
      WriteListener w = onWrite;  // a listener may replace the listeners
      w(key, v);
    }
  }

  void notifyDelete(std::string_view key) {
    if (onDelete) {
      DeleteListener d = onDelete;
      d(key);
    }
  }
};

SettingsStore::SettingsStore(std::filesystem::path path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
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
  SettingValue value;
  value.type = SettingValue::Type::Int;
  value.i = v;
  impl_->write(key, value);
}

void SettingsStore::setFloat(std::string_view key, float v) {
  if (std::isnan(v)) {
    // SQLite would store NaN as NULL; keep the old value instead.
    Log::warning(std::string(kLogPrefix) + "not storing NaN under " + quoted(key));
    return;
  }
  SettingValue value;
  value.type = SettingValue::Type::Float;
  value.f = v;
  impl_->write(key, value);
}

void SettingsStore::setString(std::string_view key, std::string_view v) {
  SettingValue value;
  value.type = SettingValue::Type::String;
  value.s = std::string(v);
  impl_->write(key, value);
}

void SettingsStore::beginBatch() {
  if (impl_->batchDepth++ > 0 || !impl_->db) return;
  if (sqlite3_exec(impl_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    Log::error(std::string(kLogPrefix) + "could not start a transaction (" + sqlite3_errmsg(impl_->db) +
               "); writes go one by one");
}

void SettingsStore::commitBatch() {
  if (impl_->batchDepth == 0) return;
  if (--impl_->batchDepth > 0) return;
  if (impl_->db && !sqlite3_get_autocommit(impl_->db) &&
      sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::error(std::string(kLogPrefix) + "could not commit a transaction (" + sqlite3_errmsg(impl_->db) + ")");
    sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (impl_->flushAfterBatch) {
    impl_->flushAfterBatch = false;
    flush();
  }
}

bool SettingsStore::has(std::string_view key) const {
  return impl_->read(key).state != Stored::State::Missing;
}

void SettingsStore::remove(std::string_view key) {
  sqlite3_stmt* s = impl_->deleteStmt;
  if (!s) return;
  {
    StmtUse use(s);
    bindText(s, 1, key);
    if (sqlite3_step(s) != SQLITE_DONE) {
      Log::error(std::string(kLogPrefix) + "could not delete " + quoted(key) + " (" + sqlite3_errmsg(impl_->db) +
                 ")");
      return;
    }
    if (sqlite3_changes(impl_->db) == 0) return;
  }
  impl_->notifyDelete(key);
}

void SettingsStore::flush() {
  if (impl_->memory || !impl_->wal || !impl_->db) return;
  if (impl_->batchDepth > 0) {
    impl_->flushAfterBatch = true;
    return;
  }
  int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Busy means another connection is reading; the next flush or the close checkpoints.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    Log::error(std::string(kLogPrefix) + "could not checkpoint " + impl_->path.string() + " (" +
               sqlite3_errmsg(impl_->db) + ")");
}

void SettingsStore::clear() {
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
  for (const std::string& k : gone) impl_->notifyDelete(k);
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
  return out;
}

void SettingsStore::setListeners(WriteListener w, DeleteListener d) {
  impl_->onWrite = std::move(w);
  impl_->onDelete = std::move(d);
}

const std::filesystem::path& SettingsStore::path() const { return impl_->path; }

bool SettingsStore::inMemory() const { return impl_->memory; }

bool SettingsStore::readOnly() const { return impl_->readOnlyFile; }

const std::filesystem::path& SettingsStore::brokenPath() const { return impl_->broken; }

std::filesystem::path SettingsStore::defaultDataDir() {
  auto usable = [](const char* v) { return v && *v && fs::path(v).is_absolute(); };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (usable(xdg)) return fs::path(xdg) / "veggo";
  const char* home = std::getenv("HOME");
  if (usable(home)) return fs::path(home) / ".local" / "share" / "veggo";
  return fs::path(".") / "veggo-data";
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
