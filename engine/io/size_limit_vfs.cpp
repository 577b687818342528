/*
 * Wraps the platform's default SQLite VFS so that no file opened through it can be written past a
 * byte limit, which makes SQLite see a full disk. sizeLimitVfs sets the limit and registers the
 * wrapper once; a connection then opts in by giving the returned name. SQLite calls vOpen, which
 * opens the real file inside the same handle and installs kMethods, and later file calls pass
 * through to that real file. Only xWrite and xFileControl consult the limit, a single process-wide
 * value shared by every open file.
 */
#include "engine/io/size_limit_vfs.h"

#include <sqlite3.h>

#include <atomic>

namespace eng {
namespace {

constexpr const char* kName = "veggo-size-limit";
std::atomic<sqlite3_int64> gLimit{0};

// Our handle first, the platform's handle right behind it in the same allocation.
struct LimitFile {
  // Must stay the first member: SQLite hands back a sqlite3_file pointer, and real() casts it to
  // LimitFile.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<LimitFile*>(f)->real; }

int xClose(sqlite3_file* f) {
  // The inner handle has no methods if its open failed, so there is nothing to close then.
  // Clearing our own methods afterwards marks this handle as closed.
  sqlite3_file* r = real(f);
  int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  sqlite3_int64 limit = gLimit.load();
  // The limit applies to each file separately, and zero or less turns it off. With a limit of
  // 8192, 4096 bytes at offset 4096 end exactly at 8192 and pass; the same write at offset 8192
  // ends at 12288 and is refused unless the file is already that long.
  if (limit > 0 && off + n > limit) {
    // Writing inside the present size never needs more room.
    sqlite3_int64 size = 0;
    // A size that cannot be read counts as full, so growth is never let through on a guess.
    if (real(f)->pMethods->xFileSize(real(f), &size) != SQLITE_OK || off + n > size) return SQLITE_FULL;
  }
  return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
// SQLITE_NOTFOUND is the usual reply to an operation a VFS does not know, so SQLite carries on
// without preallocating.
int xFileControl(sqlite3_file* f, int op, void* arg) {
  // A size hint would let the file grow past the limit without a write.
  if (op == SQLITE_FCNTL_SIZE_HINT && gLimit.load() > 0) return SQLITE_NOTFOUND;
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

// Memory-mapped reads are left out (version 2 of the methods), so every write goes through xWrite.
const sqlite3_io_methods kMethods = {
    2,         xClose,      xRead,       xWrite,     xTruncate,  xSync,
    xFileSize, xLock,       xUnlock,     xCheckReservedLock,     xFileControl,
    xSectorSize, xDeviceCharacteristics, xShmMap,    xShmLock,   xShmBarrier,
    xShmUnmap, nullptr,     nullptr,
};

// Forwarded calls pass this pointer instead of our own VFS, because the platform's functions
// expect their own structure and pAppData.
sqlite3_vfs* below(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

int vOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* lf = reinterpret_cast<LimitFile*>(f);
  // The space behind LimitFile exists because szOsFile in sizeLimitVfs adds the platform's handle
  // size to ours.
  lf->real = reinterpret_cast<sqlite3_file*>(lf + 1);
  lf->real->pMethods = nullptr;
  int rc = below(v)->xOpen(below(v), name, lf->real, flags, outFlags);
  // SQLite calls xClose even after a failed open if the methods are set, so ours are set exactly
  // when the platform set its own.
  f->pMethods = lf->real->pMethods ? &kMethods : nullptr;
  return rc;
}
int vDelete(sqlite3_vfs* v, const char* name, int syncDir) { return below(v)->xDelete(below(v), name, syncDir); }
int vAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return below(v)->xAccess(below(v), name, flags, out);
}
int vFullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return below(v)->xFullPathname(below(v), name, n, out);
}
void* vDlOpen(sqlite3_vfs* v, const char* name) { return below(v)->xDlOpen(below(v), name); }
void vDlError(sqlite3_vfs* v, int n, char* msg) { below(v)->xDlError(below(v), n, msg); }
void (*vDlSym(sqlite3_vfs* v, void* h, const char* sym))(void) { return below(v)->xDlSym(below(v), h, sym); }
void vDlClose(sqlite3_vfs* v, void* h) { below(v)->xDlClose(below(v), h); }
int vRandomness(sqlite3_vfs* v, int n, char* out) { return below(v)->xRandomness(below(v), n, out); }
int vSleep(sqlite3_vfs* v, int us) { return below(v)->xSleep(below(v), us); }
int vCurrentTime(sqlite3_vfs* v, double* out) { return below(v)->xCurrentTime(below(v), out); }
int vGetLastError(sqlite3_vfs* v, int n, char* out) { return below(v)->xGetLastError(below(v), n, out); }
int vCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  return below(v)->xCurrentTimeInt64(below(v), out);
}

}  // namespace

const char* sizeLimitVfs(std::int64_t maxBytes) {
  // Stored on every call, unlike the setup below, so a new limit also takes effect for files
  // already open.
  gLimit.store(maxBytes);
  // Static because SQLite keeps the pointer in its list of VFSes after registration.
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs out{};
    sqlite3_initialize();
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // Leaves pAppData null, which makes the registration below be skipped and the function return
    // null.
    if (!base) return out;
    out.iVersion = 2;
    out.szOsFile = static_cast<int>(sizeof(LimitFile)) + base->szOsFile;
    out.mxPathname = base->mxPathname;
    out.zName = kName;
    out.pAppData = base;
    out.xOpen = vOpen;
    out.xDelete = vDelete;
    out.xAccess = vAccess;
    out.xFullPathname = vFullPathname;
    out.xDlOpen = vDlOpen;
    out.xDlError = vDlError;
    out.xDlSym = vDlSym;
    out.xDlClose = vDlClose;
    out.xRandomness = vRandomness;
    out.xSleep = vSleep;
    out.xCurrentTime = vCurrentTime;
    out.xGetLastError = vGetLastError;
    out.xCurrentTimeInt64 = vCurrentTimeInt64;
    return out;
  }();
  // The 0 keeps the platform's VFS as the default, so connections that do not name this one are
  // unaffected. The outcome is remembered: after a failure every later call returns null too.
  static const bool registered = vfs.pAppData && sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered ? kName : nullptr;
}

}  // namespace eng
