#pragma once
// SQLite's files of a fuzzing run kept in memory while they are open, so an input costs no
// system calls beyond reading the database file in and writing it back out. The database file
// itself stays a real file: it is read from the disk when SQLite opens it and written back when
// its last handle closes (if SQLite changed it), so the store's own file handling (the header
// check, the size, setting a broken file aside) sees the same bytes SQLite does. The log and
// journal files live in memory only while their database is open; whatever SQLite left of them
// reaches the disk when the database closes, as it would have been on the disk all along.
// Locks always succeed: one process, one thread.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veggo::fuzz {

class MemoryVfs {
 public:
  // Registers the VFS as SQLite's default for the rest of the process.
  static void install() {
    static sqlite3_vfs vfs = [] {
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // no global lock around every allocation
      // Pages of the usual size from one buffer, not an allocation (filled by the sanitizer) each.
      int header = 0;
      sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header);
      static constexpr int kPages = 64, kPage = 4096;
      static std::vector<char> cache(static_cast<size_t>(kPages) * (kPage + 512));
      if (header <= 512) sqlite3_config(SQLITE_CONFIG_PAGECACHE, cache.data(), kPage + header, kPages);
      sqlite3_initialize();
      sqlite3_vfs out{};
      sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
      out.iVersion = 2;
      out.szOsFile = sizeof(Handle);
      out.mxPathname = base ? base->mxPathname : 512;
      out.zName = "veggo-fuzz-memory";
      out.pAppData = base;
      out.xOpen = open;
      out.xDelete = remove;
      out.xAccess = access;
      out.xFullPathname = fullPathname;
      out.xRandomness = [](sqlite3_vfs* v, int n, char* p) { return below(v)->xRandomness(below(v), n, p); };
      out.xSleep = [](sqlite3_vfs*, int us) { return us; };
      out.xCurrentTime = [](sqlite3_vfs* v, double* t) { return below(v)->xCurrentTime(below(v), t); };
      out.xGetLastError = [](sqlite3_vfs*, int, char*) { return 0; };
      out.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
        return below(v)->xCurrentTimeInt64(below(v), t);
      };
      return out;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    if (!registered) __builtin_trap();
  }

  // Between inputs: nothing may be left open; side files SQLite left are dropped with the folder.
  static void reset() {
    files().clear();
    onDisk().clear();
  }

 private:
  struct File {
    std::vector<char> data;
    bool mainDb = false;
    bool dirty = false;
    int open = 0;
    std::vector<std::unique_ptr<char[]>> shm;
  };
  struct Handle {
    sqlite3_file base;
    File* file;
    const std::string* name;  // the file's key in files() (map keys stay put)
  };

  static std::map<std::string, std::unique_ptr<File>>& files() {
    static std::map<std::string, std::unique_ptr<File>> f;
    return f;
  }
  // Side files a close wrote out (the only ones that can be on the disk; checked there, since
  // the store may have moved them aside since).
  static std::set<std::string>& onDisk() {
    static std::set<std::string> s;
    return s;
  }
  static sqlite3_vfs* below(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }
  static File& of(sqlite3_file* f) { return *reinterpret_cast<Handle*>(f)->file; }

  static bool isSideFile(const char* name) {
    size_t n = std::strlen(name);
    for (const char* end : {"-wal", "-journal", "-shm"})
      if (size_t e = std::strlen(end); n > e && std::strcmp(name + n - e, end) == 0) return true;
    return false;
  }
  static bool readDisk(const std::string& name, std::vector<char>& out) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    out.resize(ok ? static_cast<size_t>(st.st_size) : 0);
    size_t at = 0;
    while (ok && at < out.size()) {
      ssize_t n = ::read(fd, out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    out.resize(at);
    ::close(fd);
    return ok;
  }
  static void writeDisk(const std::string& name, const std::vector<char>& data) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t at = 0;
    while (at < data.size()) {
      ssize_t n = ::write(fd, data.data() + at, data.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    f->pMethods = nullptr;
    if (!name) return SQLITE_IOERR;  // temporary files are not used by the store
    std::string key(name);
    auto& all = files();
    auto it = all.find(key);
    if (it == all.end()) {
      auto file = std::make_unique<File>();
      file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
      const bool maybeOnDisk = !isSideFile(name) || onDisk().count(key);
      if (!maybeOnDisk || !readDisk(key, file->data)) {
        if (!(flags & SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
        file->dirty = true;  // made by this open: it reaches the disk at close
      }
      it = all.emplace(key, std::move(file)).first;
    }
    auto* h = reinterpret_cast<Handle*>(f);
    h->file = it->second.get();
    h->name = &it->first;
    ++h->file->open;
    if (outFlags) *outFlags = flags;
    f->pMethods = &kMethods;
    return SQLITE_OK;
  }

  // The database's last handle: it (and what is left of its side files) goes back to the disk.
  static void flush(const std::string& dbName) {
    auto& all = files();
    for (auto it = all.begin(); it != all.end();) {
      const std::string& k = it->first;
      bool ofDb = k == dbName || (k.size() > dbName.size() && k.compare(0, dbName.size(), dbName) == 0 && k[dbName.size()] == '-');
      if (!ofDb || it->second->open > 0) {
        ++it;
        continue;
      }
      if (it->second->dirty) {
        writeDisk(k, it->second->data);
        if (k != dbName) onDisk().insert(k);
      }
      it = all.erase(it);
    }
  }

  static int close(sqlite3_file* f) {
    auto* h = reinterpret_cast<Handle*>(f);
    File& file = *h->file;
    --file.open;
    if (file.mainDb && file.open == 0) flush(*h->name);
    f->pMethods = nullptr;
    return SQLITE_OK;
  }
  static int remove(sqlite3_vfs*, const char* name, int) {
    auto& all = files();
    if (auto it = all.find(name); it != all.end() && it->second->open == 0) all.erase(it);
    if (onDisk().erase(name)) ::unlink(name);
    return SQLITE_OK;
  }
  static int access(sqlite3_vfs*, const char* name, int, int* out) {
    auto& all = files();
    auto it = all.find(name);
    struct stat st{};
    // As on the disk: an empty file counts as none.
    if (it != all.end())
      *out = !it->second->data.empty();
    else
      *out = (onDisk().count(name) || (!isSideFile(name))) && ::stat(name, &st) == 0 && st.st_size > 0;
    return SQLITE_OK;
  }
  static int fullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    sqlite3_snprintf(n, out, "%s", name);
    return SQLITE_OK;
  }

  static int read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
    const std::vector<char>& d = of(f).data;
    size_t have = off < static_cast<sqlite3_int64>(d.size()) ? std::min(d.size() - static_cast<size_t>(off), static_cast<size_t>(n)) : 0;
    if (have) std::memcpy(p, d.data() + off, have);
    if (have == static_cast<size_t>(n)) return SQLITE_OK;
    std::memset(static_cast<char*>(p) + have, 0, static_cast<size_t>(n) - have);
    return SQLITE_IOERR_SHORT_READ;
  }
  static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    File& file = of(f);
    if (file.data.size() < static_cast<size_t>(off + n)) file.data.resize(static_cast<size_t>(off + n));
    std::memcpy(file.data.data() + off, p, static_cast<size_t>(n));
    file.dirty = true;
    return SQLITE_OK;
  }
  static int truncate(sqlite3_file* f, sqlite3_int64 size) {
    File& file = of(f);
    if (static_cast<sqlite3_int64>(file.data.size()) > size) file.data.resize(static_cast<size_t>(size));
    file.dirty = true;
    return SQLITE_OK;
  }
  static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = static_cast<sqlite3_int64>(of(f).data.size());
    return SQLITE_OK;
  }
  static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    File& file = of(f);
    if (static_cast<size_t>(region) >= file.shm.size()) {
      if (!extend) {
        *p = nullptr;
        return SQLITE_OK;
      }
      file.shm.resize(static_cast<size_t>(region) + 1);
    }
    auto& r = file.shm[static_cast<size_t>(region)];
    if (!r) {
      r = std::make_unique<char[]>(static_cast<size_t>(size));
      std::memset(r.get(), 0, static_cast<size_t>(size));
    }
    *p = r.get();
    return SQLITE_OK;
  }
  static int shmUnmap(sqlite3_file* f, int) {
    of(f).shm.clear();  // one connection per file here
    return SQLITE_OK;
  }

  static constexpr sqlite3_io_methods kMethods = {
      2,
      close,
      read,
      write,
      truncate,
      [](sqlite3_file*, int) { return SQLITE_OK; },  // sync
      fileSize,
      [](sqlite3_file*, int) { return SQLITE_OK; },  // lock
      [](sqlite3_file*, int) { return SQLITE_OK; },  // unlock
      [](sqlite3_file*, int* out) {
        *out = 0;
        return SQLITE_OK;
      },
      [](sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; },  // file control
      [](sqlite3_file*) { return 4096; },                          // sector size
      [](sqlite3_file*) { return 0; },                             // device characteristics
      shmMap,
      [](sqlite3_file*, int, int, int) { return SQLITE_OK; },  // shm lock
      [](sqlite3_file*) { __atomic_thread_fence(__ATOMIC_SEQ_CST); },
      shmUnmap,
      nullptr,
      nullptr,
  };
};

}  // namespace veggo::fuzz
