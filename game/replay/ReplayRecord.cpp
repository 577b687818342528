/*
 * Turns a Record into JSON lines and back, and builds records from stored tap schedules. Reading
 * goes line by line through readHeader(), readInput() and readClose(), which throw Bad on a wrong
 * field; readRecord() catches it and reports it with the line number. The writer and these readers
 * must agree on the key names and on which keys may be left out. contentHash() gives the value
 * that ties a record to a content folder.
 */
#include "game/replay/ReplayRecord.h"

#include "engine/core/json_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace veggo::replay {

namespace {

using nlohmann::json;

constexpr const char* kFormatName = "veggo-replay";

// These names are the file format: kindFromName() searches through this function, so changing a
// string makes older records unreadable.
const char* kindName(RecordedInput::Kind k) {
  switch (k) {
    case RecordedInput::Kind::Tap: return "tap";
    case RecordedInput::Kind::KeyDown: return "key-down";
    case RecordedInput::Kind::KeyUp: return "key-up";
    case RecordedInput::Kind::Press: return "press";
    case RecordedInput::Kind::Move: return "move";
    case RecordedInput::Kind::Release: return "release";
    case RecordedInput::Kind::FrameLength: return "dt";
  }
  return "tap";
}

std::optional<RecordedInput::Kind> kindFromName(std::string_view n) {
  // A new Kind has to be added to this list as well as to kindName(), or records that hold it are
  // written but refused on reading.
  for (auto k : {RecordedInput::Kind::Tap, RecordedInput::Kind::KeyDown, RecordedInput::Kind::KeyUp, RecordedInput::Kind::Press,
                 RecordedInput::Kind::Move, RecordedInput::Kind::Release, RecordedInput::Kind::FrameLength})
    if (n == kindName(k)) return k;
  return std::nullopt;
}

// The one key names the type, so a float 2 is not read back as an int. readHeader() expects
// exactly this one-key shape.
json settingJson(const eng::SettingValue& v) {
  switch (v.type) {
    case eng::SettingValue::Type::Int: return {{"int", v.i}};
    case eng::SettingValue::Type::Float: return {{"float", v.f}};
    case eng::SettingValue::Type::String: return {{"string", v.s}};
  }
  return {};
}

std::optional<eng::SystemLanguage> languageNamed(std::string_view n) {
  // The scan includes Unknown and takes it as the highest value; a language placed after it would
  // not be found.
  for (int i = 0; i <= static_cast<int>(eng::SystemLanguage::Unknown); ++i)
    if (n == eng::systemLanguageName(static_cast<eng::SystemLanguage>(i))) return static_cast<eng::SystemLanguage>(i);
  return std::nullopt;
}

// A field problem: thrown inside the reader, caught once and turned into a ReadError.
struct Bad {
  std::string message;
};

const json& field(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw Bad{std::string("no \"") + key + "\""};
  return *it;
}

// Adds the key to the message when the value is there but does not fit T; a missing key is
// reported by field() instead.
template <class T>
T get(const json& j, const char* key) {
  T out{};
  if (!eng::readJson(field(j, key), out)) throw Bad{std::string("\"") + key + "\" has the wrong type or is out of range"};
  return out;
}

// The default stands in for an absent key only. A key that is present with a wrong type still
// throws.
template <class T>
T getOr(const json& j, const char* key, T def) {
  return j.contains(key) ? get<T>(j, key) : def;
}

void readHeader(const json& h, Record& r, const std::string& expectedHash) {
  if (!h.is_object() || getOr<std::string>(h, "format", "") != kFormatName) throw Bad{"this is not a replay record"};
  // The version is checked before the rest of the header, so a record in a newer format is refused
  // for that reason and not for some field that changed.
  r.version = get<int>(h, "version");
  if (r.version > kFormatVersion)
    throw Bad{"the record is format version " + std::to_string(r.version) + ", newer than this game reads (" +
              std::to_string(kFormatVersion) + ")"};
  if (r.version < 1) throw Bad{"the record's format version " + std::to_string(r.version) + " is not one this game knows"};
  r.contentHash = get<std::string>(h, "content");
  if (!expectedHash.empty() && r.contentHash != expectedHash)
    throw Bad{"the record was made with other content (content hash " + r.contentHash + ", this game's is " + expectedHash +
              ")"};
  r.seed = get<uint64_t>(h, "seed");
  if (h.contains("random")) {
    auto rs = get<std::vector<uint64_t>>(h, "random");
    // A state of two zeros is refused because writeRecord() leaves "random" out in that case;
    // absence is the one way to say there is no state.
    if (rs.size() != 2 || (rs[0] == 0 && rs[1] == 0)) throw Bad{"\"random\" is not a random state"};
    r.random = {rs[0], rs[1]};
  }
  r.level = get<int>(h, "level");
  if (r.level < 0) throw Bad{"\"level\" is negative"};
  const json& st = field(h, "settings");
  if (!st.is_object()) throw Bad{"\"settings\" is not an object"};
  for (auto it = st.begin(); it != st.end(); ++it) {
    const json& v = it.value();
    eng::SettingValue sv;
    // Exactly one key is allowed, since with two, such as int and string, the type would depend on
    // the order of the tests below.
    if (!v.is_object() || v.size() != 1) throw Bad{"setting \"" + it.key() + "\" is not {TYPE: VALUE}"};
    if (v.contains("int")) {
      sv.type = eng::SettingValue::Type::Int;
      sv.i = get<int>(v, "int");
    } else if (v.contains("float")) {
      sv.type = eng::SettingValue::Type::Float;
      double d = get<double>(v, "float");
      // The limit lies just under the largest float, about 3.4028e38. Converting a double beyond
      // the float range is undefined, so the test has to come before the cast.
      if (std::fabs(d) > 3.4e38) throw Bad{"setting \"" + it.key() + "\" is out of the float range"};
      sv.f = static_cast<float>(d);
    } else if (v.contains("string")) {
      sv.type = eng::SettingValue::Type::String;
      sv.s = get<std::string>(v, "string");
    } else {
      throw Bad{"setting \"" + it.key() + "\" has no int, float or string"};
    }
    r.settings.emplace_back(it.key(), std::move(sv));
  }
  auto screen = get<std::vector<int>>(h, "screen");
  if (screen.size() != 2 || screen[0] < 1 || screen[1] < 1 || screen[0] > 8192 || screen[1] > 8192)
    throw Bad{"\"screen\" is not [W, H] from 1 to 8192"};
  r.screenW = screen[0], r.screenH = screen[1];
  auto safe = get<std::vector<float>>(h, "safeArea");
  // The half pixel absorbs rounding: on a screen 1080 wide, a left edge of 0 with width 1080.4
  // passes and 1080.6 is refused.
  if (safe.size() != 4 || safe[0] < 0 || safe[1] < 0 || safe[2] <= 0 || safe[3] <= 0 || safe[0] + safe[2] > r.screenW + 0.5f ||
      safe[1] + safe[3] > r.screenH + 0.5f)
    throw Bad{"\"safeArea\" is not [L, B, W, H] inside the screen"};
  r.safeArea = {safe[0], safe[1], safe[2], safe[3]};
  r.language = getOr<std::string>(h, "language", "English");
  if (!languageNamed(r.language)) throw Bad{"\"language\" names no language"};
  r.clock = getOr<int64_t>(h, "clock", 0);
  r.fresh = get<bool>(h, "fresh");
  // A fresh record carries no "time" block, and writeRecord() omits it under the same condition.
  // For any other record the block and its eight fields are required.
  if (!r.fresh) {
    const json& t = field(h, "time");
    if (!t.is_object()) throw Bad{"\"time\" is not an object"};
    r.time.delta = get<float>(t, "delta");
    r.time.unscaledDelta = get<float>(t, "unscaledDelta");
    r.time.timeScale = get<float>(t, "timeScale");
    r.time.time = get<double>(t, "time");
    r.time.realTime = get<double>(t, "realTime");
    r.time.physicsTime = get<double>(t, "physicsTime");
    r.time.physicsAccumulator = get<double>(t, "physicsAccumulator");
    r.time.frameCount = get<int64_t>(t, "frameCount");
    if (r.time.frameCount < 0 || r.time.timeScale < 0) throw Bad{"\"time\" has a negative frame count or time scale"};
  }
  // Both blocks are kept as raw JSON; their fields are looked at only when a replay restores them.
  // The contains() test must come first, because operator[] on a const json may not be used with a
  // missing key.
  if (h.contains("ads")) r.ads = h["ads"];
  if (h.contains("adManager")) r.adManager = h["adManager"];
}

void readInput(const json& j, Record& r) {
  if (!j.is_object()) throw Bad{"not an object"};
  RecordedInput in;
  in.frame = get<int64_t>(j, "f");
  if (in.frame < 0) throw Bad{"\"f\" is negative"};
  // Frames may repeat but not fall: 12, 12, 15 is accepted and 12, 11 is not. Playback walks the
  // list with a single index and depends on this order.
  if (!r.inputs.empty() && in.frame < r.inputs.back().frame) throw Bad{"the frame goes back"};
  auto kind = kindFromName(get<std::string>(j, "do"));
  if (!kind) throw Bad{"\"do\" names no input"};
  in.kind = *kind;
  switch (in.kind) {
    case RecordedInput::Kind::Tap:
    case RecordedInput::Kind::KeyDown:
    case RecordedInput::Kind::KeyUp:
      in.name = get<std::string>(j, "name");
      if (in.name.empty() || in.name.size() > 200) throw Bad{"\"name\" is empty or too long"};
      break;
    case RecordedInput::Kind::Press:
    case RecordedInput::Kind::Move:
    case RecordedInput::Kind::Release: {
      auto p = get<std::vector<float>>(j, "pos");
      if (p.size() != 2) throw Bad{"\"pos\" is not [X, Y]"};
      in.pos = {p[0], p[1]};
      // The writer leaves "id" out for pointer 0, hence the default.
      in.pointer = getOr<int>(j, "id", 0);
      break;
    }
    case RecordedInput::Kind::FrameLength:
      in.length = get<float>(j, "s");
      // Written as a negated range so that a NaN, which fails both comparisons, would be refused
      // too.
      if (!(in.length >= 0.f && in.length <= 10.f)) throw Bad{"\"s\" is not a frame length from 0 to 10 s"};
      break;
  }
  r.inputs.push_back(std::move(in));
}

// Runs after the inputs have been read, because it checks the last input's frame against the
// attempt's length.
void readClose(const json& j, Record& r) {
  r.end = get<std::string>(j, "end");
  if (r.end != "finish" && r.end != "miss" && r.end != "quit") throw Bad{"\"end\" is not finish, miss or quit"};
  r.frames = get<int64_t>(j, "frames");
  r.kicks = get<int>(j, "kicks");
  r.finishFrame = getOr<int64_t>(j, "finishFrame", -1);
  if (r.frames < 0 || r.kicks < 0) throw Bad{"\"frames\" or \"kicks\" is negative"};
  // At 60 frames a second a day is 5,184,000 frames.
  if (r.frames > 60LL * 60 * 60 * 24) throw Bad{"\"frames\" is more than a day"};
  if (!r.inputs.empty() && r.inputs.back().frame > r.frames) throw Bad{"an input lies past the end"};
  // A missing "finishFrame" was read as -1, so a win without one fails here. The finish may fall
  // on the last frame itself.
  if (r.won() && (r.finishFrame < 0 || r.finishFrame > r.frames)) throw Bad{"a win without its finish frame"};
}

}  // namespace

// readHeader() refuses unknown names, so the fallback matters only for a Record whose language was
// set in code.
eng::SystemLanguage Record::systemLanguage() const { return languageNamed(language).value_or(eng::SystemLanguage::English); }

// Five kicks finishing at frame 900 beat six finishing at frame 400. Equal wins give false both
// ways, so a stored best is not replaced by its equal.
bool Record::betterWinThan(const Record& o) const {
  if (!won()) return false;
  if (!o.won()) return true;
  if (kicks != o.kicks) return kicks < o.kicks;
  return finishFrame < o.finishFrame;
}

// Writes the header, the inputs in their stored order and the closing line. It checks nothing: a
// Record with falling frames or an unknown end is written as it is and refused later by
// readRecord().
std::string writeRecord(const Record& r) {
  nlohmann::ordered_json h;
  h["format"] = kFormatName;
  h["version"] = r.version;
  h["content"] = r.contentHash;
  h["seed"] = r.seed;
  if (r.random.a || r.random.b) h["random"] = {r.random.a, r.random.b};
  h["level"] = r.level;
  // A plain json object sorts its keys, unlike the ordered header around it. Settings therefore
  // come back in key order, and of two entries with the same key the later one is kept.
  json settings = json::object();
  for (auto& [k, v] : r.settings) settings[k] = settingJson(v);
  h["settings"] = settings;
  h["screen"] = {r.screenW, r.screenH};
  h["safeArea"] = {r.safeArea.x, r.safeArea.y, r.safeArea.w, r.safeArea.h};
  h["language"] = r.language;
  h["clock"] = r.clock;
  h["fresh"] = r.fresh;
  if (!r.fresh) {
    const eng::Time::State& t = r.time;
    h["time"] = {{"delta", t.delta},
                 {"unscaledDelta", t.unscaledDelta},
                 {"timeScale", t.timeScale},
                 {"time", t.time},
                 {"realTime", t.realTime},
                 {"physicsTime", t.physicsTime},
                 {"physicsAccumulator", t.physicsAccumulator},
                 {"frameCount", t.frameCount}};
  }
  if (!r.ads.is_null()) h["ads"] = r.ads;
  if (!r.adManager.is_null()) h["adManager"] = r.adManager;
  // Indent -1 keeps each value on one line, which the line-based reader needs. The replace handler
  // turns invalid UTF-8 into a replacement character where the default handler would throw.
  auto dump = [](const auto& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"; };
  std::string out = dump(h);
  for (auto& in : r.inputs) {
    nlohmann::ordered_json l;
    l["f"] = in.frame;
    l["do"] = kindName(in.kind);
    switch (in.kind) {
      case RecordedInput::Kind::Tap:
      case RecordedInput::Kind::KeyDown:
      case RecordedInput::Kind::KeyUp: l["name"] = in.name; break;
      case RecordedInput::Kind::Press:
      case RecordedInput::Kind::Move:
      case RecordedInput::Kind::Release:
        l["pos"] = {in.pos.x, in.pos.y};
        if (in.pointer) l["id"] = in.pointer;
        break;
      case RecordedInput::Kind::FrameLength: l["s"] = in.length; break;
    }
    out += dump(l);
  }
  nlohmann::ordered_json c;
  c["end"] = r.end;
  c["frames"] = r.frames;
  c["kicks"] = r.kicks;
  if (r.finishFrame >= 0) c["finishFrame"] = r.finishFrame;
  out += dump(c);
  return out;
}

// Accepts one header, then inputs, then one closing line. The first problem ends the read, and the
// partly filled Record is dropped, so a caller gets a complete record or nullopt with `error` set.
std::optional<Record> readRecord(std::string_view text, const std::string& expectedHash, ReadError& error) {
  Record r;
  int lineNo = 0;
  bool header = false, closed = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline is still read: `end` is npos, the rest of the text is taken
    // and `pos` moves to its end.
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are skipped only after they were counted, so the line numbers in messages match
    // what an editor shows.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (closed) {
      error = {lineNo, "a line after the record's closing line"};
      return std::nullopt;
    }
    // The false argument makes a syntax error come back as a discarded value, not as a json
    // exception, which the catch for Bad below would miss.
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded()) {
      error = {lineNo, "not a line of JSON"};
      return std::nullopt;
    }
    try {
      if (!header) {
        readHeader(j, r, expectedHash);
        header = true;
      } else if (j.is_object() && j.contains("end")) {
        // The "end" key alone marks the closing line, so no input line may ever use that key.
        readClose(j, r);
        closed = true;
      } else {
        readInput(j, r);
      }
    } catch (const Bad& b) {
      error = {lineNo, b.message};
      return std::nullopt;
    }
  }
  if (!header) {
    error = {0, "the record is empty"};
    return std::nullopt;
  }
  if (!closed) {
    error = {lineNo, "the record stops without its closing line (it is truncated)"};
    return std::nullopt;
  }
  return r;
}

std::string describe(const ReadError& e) {
  return e.line > 0 ? "line " + std::to_string(e.line) + ": " + e.message : e.message;
}

// Hashes each file's relative path and then its bytes, so renaming a file changes the result as
// much as editing it does. The folder's own location does not enter.
std::string contentHash(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec));
  // Directory iteration has no fixed order while the hash depends on order, so the paths are
  // sorted first.
  std::sort(files.begin(), files.end());
  // 64-bit FNV-1a: quick, and enough to tell one content folder from another.
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ull;
  };
  std::vector<char> buf(1 << 16);
  for (auto& f : files) {
    std::string name = f.generic_string();
    // The extra byte is the string's terminating zero. It parts name from content: file "a"
    // holding "bc" differs from file "ab" holding "c".
    mix(name.data(), name.size() + 1);
    std::ifstream in(dir / f, std::ios::binary);
    while (in) {
      // The last read usually fails for being short, yet gcount() still tells what arrived. 70,000
      // bytes are mixed as 65,536 and then 4,464.
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      mix(buf.data(), static_cast<size_t>(in.gcount()));
    }
  }
  // Sixteen hex digits and the terminating zero.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// Fills in just what a fresh start needs; the screen, language and clock keep the defaults of
// Record. The length is the last tap's frame plus 1200, so a last tap at attempt frame 299 gives
// 1499 frames.
Record recordFromSchedule(int level, const std::vector<std::pair<int64_t, std::string>>& taps, uint64_t seed,
                          const std::string& hash) {
  Record r;
  r.contentHash = hash;
  r.seed = seed;
  r.level = level;
  eng::SettingValue lv;
  lv.i = level;
  r.settings.emplace_back("currentlevel", lv);
  r.fresh = true;
  // The level's scene loads at the end of the run's first frame, so a tap kept for frame N is
  // the attempt's frame N - 1.
  for (auto& [frame, button] : taps) {
    RecordedInput in;
    in.kind = RecordedInput::Kind::Tap;
    // A tap at run frame 33 becomes attempt frame 32, while 0 and 1 both become 0.
    in.frame = std::max<int64_t>(0, frame - 1);
    in.name = button;
    r.inputs.push_back(std::move(in));
  }
  // Room for the finish and the celebration after the last tap; the player ends at the finish.
  r.frames = (r.inputs.empty() ? 0 : r.inputs.back().frame) + 60 * 20;
  // The outcome is not known here, and "finish" would need a finish frame to pass readClose().
  r.end = "quit";
  return r;
}

std::optional<std::vector<std::pair<int64_t, std::string>>> scheduleFor(std::string_view text, int level) {
  // The tab belongs to the key, so looking for level 1 does not match the line of level 10.
  const std::string key = "level " + std::to_string(level) + "\t";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, key.size()) != key) continue;
    std::vector<std::pair<int64_t, std::string>> taps;
    std::istringstream pieces{std::string(line.substr(key.size()))};
    // Pieces are split at whitespace, so a button name cannot contain a space. The first line with
    // the right key decides: one bad piece rejects it and no later line is tried.
    for (std::string piece; pieces >> piece;) {
      auto colon = piece.find(':');
      int64_t f = -1;
      if (colon == std::string::npos) return std::nullopt;
      auto res = std::from_chars(piece.data(), piece.data() + colon, f);
      // The number must fill everything up to the colon: "33:KickButton" gives 33 and the name,
      // while "3x:KickButton", a negative frame and "33:" are refused.
      if (res.ec != std::errc() || res.ptr != piece.data() + colon || f < 0 || colon + 1 >= piece.size()) return std::nullopt;
      taps.emplace_back(f, piece.substr(colon + 1));
    }
    if (taps.empty()) return std::nullopt;
    return taps;
  }
  return std::nullopt;
}

}  // namespace veggo::replay
