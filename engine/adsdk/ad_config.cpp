/*
 * Builds an AdConfig from JSON and then lets a line of KEY=VALUE text change an existing one.
 * loadAdConfig reads the file and hands the parsed root to parseAdConfig, which stops at the first
 * bad field. The text form goes through applyAdOverrides, which shares the token checks and the
 * format names with the JSON path but parses its numbers from strings. Both ways fill a local
 * AdConfig and give it out only when everything passed, so a failure leaves the caller with a
 * message and no half-read settings.
 */
#include "engine/adsdk/ad_config.h"

#include <charconv>
#include <fstream>
#include <set>

#include "engine/core/from_chars.h"

namespace eng::ads {

namespace {

// The order must match the values of AdFormat: formatName indexes this table with the enum,
// formatFromName casts the index back, and `units` and `fill` use the same positions.
constexpr const char* kFormatNames[kFormatCount] = {"banner", "mrec", "interstitial", "rewarded"};

// NaN fails both comparisons, so it is refused as well.
bool isRate(float v) { return v >= 0.f && v <= 1.f; }

// The whole text must be one number: "0.5" passes, while "0.5s" stops before the end and is
// refused, as is an empty string.
bool parseFloat(std::string_view s, float& out) {
  auto r = eng::fromChars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool validLoadToken(const std::string& t) { return t == "fill" || t == "nofill"; }
bool validShowToken(const std::string& t) { return t == "ok" || t == "fail"; }

// A JSON number field in [lo, hi]; absent keeps the default.
bool readNumber(const nlohmann::json& j, const std::string& key, const std::string& path, float lo, float hi,
                float& out, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  // The type is tested first because get<double>() throws on a value that is not a number or
  // boolean. Both bounds are allowed.
  if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
    // The upper bound picks the wording: up to 1 it is a rate, and 1e9 stands for "no practical
    // limit". So bannerRefresh at 0.5, with bounds 1 and 1e9, reports "expected seconds, at least
    // 1".
    error = "field '" + path + "': " +
            (hi <= 1.f        ? "expected a rate from 0 to 1"
             : hi < 1e9f      ? "expected seconds from " + std::to_string(static_cast<int>(lo)) + " to " +
                                    std::to_string(static_cast<int>(hi))
                              : "expected seconds, at least " + std::to_string(static_cast<int>(lo)));
    return false;
  }
  out = v.get<float>();
  return true;
}

bool readTokens(const nlohmann::json& j, const std::string& key, const std::string& path,
                bool (*valid)(const std::string&), const char* allowed, std::vector<std::string>& out,
                std::string& error) {
  // An absent list keeps what `out` held, but a present empty one replaces it with an empty list.
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  if (!v.is_array()) {
    error = "field '" + path + "': expected a list of " + allowed;
    return false;
  }
  // Tokens gather here first, so a bad one at any index leaves `out` as it was.
  std::vector<std::string> list;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string() || !valid(v[i].get<std::string>())) {
      error = "field '" + path + "[" + std::to_string(i) + "]': expected " + allowed;
      return false;
    }
    list.push_back(v[i].get<std::string>());
  }
  out = std::move(list);
  return true;
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece.
// Callers that want no pieces for an empty text must test for it themselves.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t e = s.find(sep, pos);
    out.emplace_back(s.substr(pos, e == std::string_view::npos ? std::string_view::npos : e - pos));
    if (e == std::string_view::npos) break;
    pos = e + 1;
  }
  return out;
}

}  // namespace

const char* formatName(AdFormat f) { return kFormatNames[static_cast<int>(f)]; }

// The match is exact and case-sensitive, so "Banner" gives nullopt.
std::optional<AdFormat> formatFromName(std::string_view name) {
  for (int i = 0; i < kFormatCount; ++i)
    if (name == kFormatNames[i]) return static_cast<AdFormat>(i);
  return std::nullopt;
}

bool isValidSdkKey(std::string_view key) {
  if (key.size() != 86) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

bool isValidUnitId(std::string_view id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<AdConfig> parseAdConfig(const nlohmann::json& j, std::string& error) {
  AdConfig c;
  if (!j.is_object()) {
    error = "the root must be an object";
    return std::nullopt;
  }
  // `j` is const, and operator[] on a const object needs the key to exist, so contains() has to
  // come first here and in the checks below. A version written as 1.0 is a floating-point number
  // and is refused.
  if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<int>() != 1) {
    error = "field 'version': expected 1";
    return std::nullopt;
  }
  if (!j.contains("sdkKey") || !j["sdkKey"].is_string() || !isValidSdkKey(j["sdkKey"].get<std::string>())) {
    error = "field 'sdkKey': expected 86 characters of letters, digits, '-' and '_'";
    return std::nullopt;
  }
  c.sdkKey = j["sdkKey"].get<std::string>();
  if (!j.contains("units") || !j["units"].is_object()) {
    error = "field 'units': expected an object with banner, mrec, interstitial and rewarded";
    return std::nullopt;
  }
  // Unit ids must differ between formats. If banner and rewarded share one, the error names
  // units.rewarded, since it comes later in the table.
  std::set<std::string> seen;
  for (int i = 0; i < kFormatCount; ++i) {
    const std::string path = std::string("units.") + kFormatNames[i];
    const auto& u = j["units"];
    if (!u.contains(kFormatNames[i]) || !u[kFormatNames[i]].is_string() ||
        !isValidUnitId(u[kFormatNames[i]].get<std::string>())) {
      error = "field '" + path + "': expected 16 lowercase hexadecimal digits";
      return std::nullopt;
    }
    c.units[i] = u[kFormatNames[i]].get<std::string>();
    if (!seen.insert(c.units[i]).second) {
      error = "field '" + path + "': the same id as another format";
      return std::nullopt;
    }
  }
  if (j.contains("fill")) {
    const auto& f = j["fill"];
    if (!f.is_object()) {
      error = "field 'fill': expected an object of format: rate";
      return std::nullopt;
    }
    // Formats not listed keep their default rate, while an unknown name is an error, so a misspelt
    // format can't pass unnoticed.
    for (auto& [name, value] : f.items()) {
      auto fmt = formatFromName(name);
      if (!fmt) {
        error = "field 'fill." + name + "': not a format (banner, mrec, interstitial, rewarded)";
        return std::nullopt;
      }
      if (!readNumber(f, name, "fill." + name, 0, 1, c.fill[static_cast<int>(*fmt)], error)) return std::nullopt;
    }
  }
  if (!readNumber(j, "latency", "latency", 0, 1e9f, c.latency, error)) return std::nullopt;
  if (!readNumber(j, "displayFail", "displayFail", 0, 1, c.displayFail, error)) return std::nullopt;
  // A full-screen ad holds the game while it is up: it may never hold it for long.
  if (!readNumber(j, "closeDelay", "closeDelay", 0, kMaxAdSeconds, c.closeDelay, error)) return std::nullopt;
  if (!readNumber(j, "rewardLength", "rewardLength", 0, kMaxAdSeconds, c.rewardLength, error)) return std::nullopt;
  if (!readNumber(j, "bannerRefresh", "bannerRefresh", 1, 1e9f, c.bannerRefresh, error)) return std::nullopt;
  if (j.contains("forced")) {
    const auto& f = j["forced"];
    if (!f.is_object()) {
      error = "field 'forced': expected an object with the lists loads and shows";
      return std::nullopt;
    }
    if (!readTokens(f, "loads", "forced.loads", validLoadToken, "\"fill\" or \"nofill\"", c.forcedLoads, error))
      return std::nullopt;
    if (!readTokens(f, "shows", "forced.shows", validShowToken, "\"ok\" or \"fail\"", c.forcedShows, error))
      return std::nullopt;
  }
  if (j.contains("seed")) {
    // In parsed text, -1 is a signed number and 1.5 a floating-point one, so both are refused
    // here.
    if (!j["seed"].is_number_unsigned()) {
      error = "field 'seed': expected a whole number";
      return std::nullopt;
    }
    c.seed = j["seed"].get<uint64_t>();
  }
  if (j.contains("watch")) {
    if (!j["watch"].is_string() || (j["watch"] != "auto" && j["watch"] != "tap")) {
      error = "field 'watch': expected \"auto\" or \"tap\"";
      return std::nullopt;
    }
    c.watchAuto = j["watch"] == "auto";
  }
  return c;
}

std::optional<AdConfig> loadAdConfig(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot open the ad configuration";
    return std::nullopt;
  }
  // The false turns exceptions off: bad syntax comes back as a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    error = file.string() + ": not valid JSON";
    return std::nullopt;
  }
  // parseAdConfig knows only field names, so the file's path is put in front of its message here.
  std::string why;
  auto c = parseAdConfig(j, why);
  if (!c) error = file.string() + ": " + why;
  return c;
}

bool applyAdOverrides(AdConfig& config, std::string_view text, std::string& error) {
  // Changes go to this copy, so one bad pair at the end of the text also drops the good ones
  // before it.
  AdConfig c = config;
  // Without this return, split would give one empty piece and the loop would refuse it for having
  // no '='.
  if (text.empty()) return true;
  for (const std::string& part : split(text, ',')) {
    // Only the first '=' separates. An empty key is refused here, but an empty value goes on to
    // the check for its key.
    auto eq = part.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--ads wants KEY=VALUE, not '" + part + "'";
      return false;
    }
    std::string key = part.substr(0, eq), value = part.substr(eq + 1);
    // Returns false so that a branch can set the message and leave in one statement.
    auto bad = [&](const std::string& want) {
      error = "--ads " + key + " wants " + want + ", not '" + value + "'";
      return false;
    };
    float f = 0;
    // Pairs apply from left to right: "fill=0.5,fill.banner=1" ends with banner at 1 and the rest
    // at 0.5, while the reverse order leaves every format at 0.5.
    if (key == "fill" || key.rfind("fill.", 0) == 0) {
      if (!parseFloat(value, f) || !isRate(f)) return bad("a rate from 0 to 1");
      if (key == "fill") {
        c.fill.fill(f);
      } else {
        // Skips the five characters of "fill.", so "fill.mrec" looks up "mrec".
        auto fmt = formatFromName(key.substr(5));
        if (!fmt) {
          error = "--ads: unknown format in '" + key + "' (banner, mrec, interstitial, rewarded)";
          return false;
        }
        c.fill[static_cast<int>(*fmt)] = f;
      }
    } else if (key == "closeDelay" || key == "rewardLength") {
      if (!parseFloat(value, f) || f < 0 || f > kMaxAdSeconds) return bad("seconds from 0 to 30");
      (key == "closeDelay" ? c.closeDelay : c.rewardLength) = f;
    } else if (key == "latency") {
      if (!parseFloat(value, f) || f < 0) return bad("seconds");
      (key == "latency" ? c.latency : key == "closeDelay" ? c.closeDelay : c.rewardLength) = f;
    } else if (key == "displayFail") {
      if (!parseFloat(value, f) || !isRate(f)) return bad("a rate from 0 to 1");
      c.displayFail = f;
    } else if (key == "loads" || key == "shows") {
      // "loads=" clears the forced list. It needs its own case because split would return one
      // empty token, which the check below refuses. "loads=fill/nofill" gives two entries in that
      // order; '/' is used since ',' already separates the pairs.
      std::vector<std::string> list = value.empty() ? std::vector<std::string>{} : split(value, '/');
      for (auto& t : list)
        if (key == "loads" ? !validLoadToken(t) : !validShowToken(t))
          return bad(key == "loads" ? "fill or nofill, separated by '/'" : "ok or fail, separated by '/'");
      (key == "loads" ? c.forcedLoads : c.forcedShows) = std::move(list);
    } else if (key == "seed") {
      uint64_t s = 0;
      auto r = eng::fromChars(value.data(), value.data() + value.size(), s);
      if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) return bad("a whole number");
      c.seed = s;
    } else if (key == "watch") {
      if (value != "auto" && value != "tap") return bad("auto or tap");
      c.watchAuto = value == "auto";
    } else {
      error = "--ads: unknown key '" + key +
              "' (fill, fill.FORMAT, latency, displayFail, loads, shows, seed, watch, closeDelay, rewardLength)";
      return false;
    }
  }
  // Reached only when every pair was accepted.
  config = std::move(c);
  return true;
}

}  // namespace eng::ads
