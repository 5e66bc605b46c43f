#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// How the maker's server behaves, switched at run time so the program's
// tests can walk every path of the log-on, the module and schema downloads
// and the update question.
enum class MakerCase : uint8_t {
  Normal,
  Down,                // the four PHP addresses answer 503 without a body
  Message,             // the log-on carries a news text of two lines
  NewVersion,          // a newer version and its update file
  NewCategories,       // a newer category version
  ModuleBadHash,       // EBayCommon is announced with a hash its bytes do not have
  ModuleCut,           // the EBayCommon download breaks off part-way
  ModuleMissing,       // the EBayCommon download answers 404
  SchemaMissing,       // no urldef_file in the log-on
  SchemaBroken,        // urldef_file leads to a 404
  UpdateTruncated,     // as NewVersion, but the update download breaks off
  Empty,               // the log-on: 200 without a body
  HtmlError,           // the log-on: 500 with a web server's error page
  Garbage,             // the log-on: 10 MiB of random bytes
  Binary,              // the log-on: bytes with NULs, no readable pair
  BadPattern,          // page_count_fetch does not compile
  CatastrophicPattern  // page_count_fetch backtracks without end on any page
};

struct MakerConfig {
  std::string message;                  // sent only when not empty
  std::string latestVersion = "2.230";  // the client's own version: no update question
  std::string katVersion = "200805";    // the client's default category version
  std::string modulesDir;               // AttributeWorker.mod and EBayCommon.mod
  uint64_t seed = 1;
  MakerCase initialCase = MakerCase::Normal;
  int64_t tokenLifetimeMs = 3600 * 1000;  // without a refresh
};

// One answer of the maker's server, before the HTTP side sends it.
struct MakerAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  bool compressible = true;
  // Announced with its full length, then broken off part-way.
  bool cut = false;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The maker's server: log-on, token refresh and log-off answering key="value"
// lines, the two script modules, the URL schema, the home page and the
// update file. Addresses in answers point back at the sandbox itself.
class MakerServer {
 public:
  explicit MakerServer(MakerConfig config);

  // query: the request's parameters (version, token, user, dsid, cl).
  MakerAnswer Logon(const std::map<std::string, std::string>& query, const std::string& base);
  MakerAnswer TokenRefresh(const std::map<std::string, std::string>& query);
  MakerAnswer Logoff(const std::map<std::string, std::string>& query);
  MakerAnswer UrlSchema() const;
  std::string IntroPage(const std::string& base) const;
  // /modules/<fileName>: 404 for names other than the two modules.
  MakerAnswer ModuleFile(const std::string& fileName) const;
  // /download/<fileName>: the update files; 404 for anything else.
  MakerAnswer Download(const std::string& fileName) const;

  MakerCase Case() const { return case_.load(); }
  void SetCase(MakerCase c) { case_.store(c); }
  static const char* CaseName(MakerCase c);
  static bool CaseFromName(const std::string& name, MakerCase& c);
  // Every name, comma-separated, for messages.
  static std::string CaseNames();

  static std::string UpdateFileName(const std::string& version) {
    return "quarn-" + version + ".tar.gz";
  }
  // The version the log-on announces in a case.
  std::string AnnouncedVersion(MakerCase c) const;

  int64_t LastViewedCount() const { return lastViewed_.load(); }
  static std::string Md5Hex(const std::string& bytes);

 private:
  using Clock = std::chrono::steady_clock;

  // The token for a log-on: the given one while it lives, else a new one.
  std::string Token(const std::string& given, const std::string& user);
  // Renews a live token; false for an expired or unknown one.
  bool Renew(const std::string& token);
  bool Alive(const std::string& token, Clock::time_point now) const;  // tokensMutex_ held
  std::string LogonPairs(const std::map<std::string, std::string>& query, const std::string& base,
                         MakerCase c);
  bool Module(const std::string& fileName, std::string& bytes) const;
  std::string Garbage() const;

  MakerConfig config_;
  std::map<std::string, std::string> updateFiles_;  // by file name; fixed after construction
  std::atomic<MakerCase> case_;
  std::atomic<uint64_t> issued_{0};
  std::atomic<int64_t> lastViewed_{0};
  std::mutex tokensMutex_;
  std::unordered_map<std::string, Clock::time_point> tokens_;  // last log-on or refresh
};
