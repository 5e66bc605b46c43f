/*
 * Turns the command line into the option fields, and holds the usage text that describes them.
 * Parse reads the arguments left to right and stops at the first bad one, leaving an error text.
 * Fields not named on the command line keep their member defaults, and a repeated option keeps its
 * last value.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>

#include "TextUtil.h"

const char* Options::Usage() {
  return "usage: quarn-sandbox [--port N] [--seed N] [--items-per-site N] [--clock-speed F]\n"
         "                     [--latency-ms N] [--faults RULES] [--host ADDR] [--start-time ISO]\n"
         "                     [--categories FILE] [--modules DIR] [--message TEXT]\n"
         "                     [--latest-version V] [--kat-version V] [--threads N]\n"
         "                     [--maker-case NAME] [--token-lifetime SECONDS]\n"
         "Plays eBay's Shopping API and Quarn's server on http://HOST:PORT/ (port 0: any free "
         "port).\n"
         "--categories: a Categories.xml (default: SiteData/Categories.xml beside the program,\n"
         "      when it exists) or \"builtin\" for the sandbox's own small trees.\n"
         "RULES: PATH:KIND=VALUE[,KIND=VALUE...][;PATH:...], PATH a path prefix or *, KIND latency "
         "(ms)\n"
         "      or http500|drop|badxml|warning|truncgzip|slow with a rate from 0 to 1.\n"
         "--maker-case: how the maker's server behaves (normal, down, message, new-version, ...;\n"
         "      POST /sandbox/maker?case=NAME switches it while running).\n"
         "--token-lifetime: seconds a log-on token lives without a refresh (default 3600).\n";
}

bool Options::Parse(int argc, char** argv, std::string& error, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    // Only arguments that start with "--" are split, at their first '=': "--message=a=b" gives
    // "--message" with value "a=b", while "-h=1" stays whole.
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    // This check comes after the split, so "--help=x" still counts, and before the value step, so
    // a lone "--help" needs no value; any arguments after it go unread.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    if (!hasValue) {
      // An option that takes a value fails when it is the last argument, e.g. a trailing "--port".
      if (i + 1 >= argc) {
        error = "missing value for " + arg;
        return false;
      }
      // The next argument is always taken as the value, even when it starts with "--": "--host
      // --port" sets host to "--port".
      value = argv[++i];
    }
    int64_t n = 0;
    double d = 0;
    // Both bounds are inclusive, and a value that does not parse as an integer fails the same way
    // as one out of range.
    auto integer = [&](int64_t lo, int64_t hi) {
      if (!TextUtil::ParseInt(value, n) || n < lo || n > hi) {
        error = "bad value for " + arg + ": " + value;
        return false;
      }
      return true;
    };
    if (arg == "--port") {
      if (!integer(0, 65535)) return false;
      port = static_cast<int>(n);
    } else if (arg == "--seed") {
      // The value is parsed as a signed integer, so the largest seed that can be given is
      // INT64_MAX.
      if (!integer(0, INT64_MAX)) return false;
      seed = static_cast<uint64_t>(n);
    } else if (arg == "--items-per-site") {
      if (!integer(1, kMaxItemsPerSite)) return false;
      itemsPerSite = static_cast<uint32_t>(n);
    } else if (arg == "--clock-speed") {
      if (!TextUtil::ParseDecimal(value, d) || d < 0 || d > 1e7) {
        error = "bad value for --clock-speed: " + value;
        return false;
      }
      clockSpeed = d;
    } else if (arg == "--latency-ms") {
      if (!integer(0, 600000)) return false;
      latencyMs = static_cast<int>(n);
    } else if (arg == "--threads") {
      if (!integer(4, 1024)) return false;
      threads = static_cast<int>(n);
    } else if (arg == "--faults") {
      faults = value;
    } else if (arg == "--host") {
      host = value;
    } else if (arg == "--start-time") {
      // The time is parsed here only to check it; the text itself is what gets stored.
      int64_t ms = 0;
      if (!TextUtil::ParseIsoTime(value, ms)) {
        error = "bad value for --start-time (want 2024-01-31T12:00:00Z): " + value;
        return false;
      }
      startTime = value;
    } else if (arg == "--categories") {
      categories = value;
    } else if (arg == "--modules") {
      modulesDir = value;
    } else if (arg == "--message") {
      message = value;
    } else if (arg == "--latest-version") {
      latestVersion = value;
    } else if (arg == "--kat-version") {
      katVersion = value;
    } else if (arg == "--maker-case") {
      makerCase = value;  // checked against the known cases when the server starts
    } else if (arg == "--token-lifetime") {
      // Fractions are allowed, e.g. 0.5 for half a second, but zero and negative values are not.
      if (!TextUtil::ParseDecimal(value, d) || d <= 0 || d > 1e9) {
        error = "bad value for --token-lifetime: " + value;
        return false;
      }
      tokenLifetimeSeconds = d;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}
