#include "MakerServer.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Compression.h"
#include "Random.h"
#include "TextUtil.h"

namespace {

const char* kModules[] = {"AttributeWorker", "EBayCommon"};
const char* kBrokenModule = "EBayCommon";
const char* kNewVersion = "2.240";
const char* kNewKatVersion = "200905";

const std::pair<MakerCase, const char*> kCaseNames[] = {
    {MakerCase::Normal, "normal"},
    {MakerCase::Down, "down"},
    {MakerCase::Message, "message"},
    {MakerCase::NewVersion, "new-version"},
    {MakerCase::NewCategories, "new-categories"},
    {MakerCase::ModuleBadHash, "module-bad-hash"},
    {MakerCase::ModuleCut, "module-cut"},
    {MakerCase::ModuleMissing, "module-missing"},
    {MakerCase::SchemaMissing, "schema-missing"},
    {MakerCase::SchemaBroken, "schema-broken"},
    {MakerCase::UpdateTruncated, "update-truncated"},
    {MakerCase::Empty, "empty"},
    {MakerCase::HtmlError, "html-error"},
    {MakerCase::Garbage, "garbage"},
    {MakerCase::Binary, "binary"},
    {MakerCase::BadPattern, "bad-pattern"},
    {MakerCase::CatastrophicPattern, "catastrophic-pattern"},
};

// The news of the message case: two lines, the break inside the quotes.
const char* kNews =
    "Willkommen zur neuen Saison!\r\nAb sofort zeigt Quarn die Bilder aller Angebote schon in der "
    "Trefferliste.";

// What a PHP site behind Apache shows when its database is gone: no quotes
// after an equals sign anywhere, so not one key="value" pair can be read.
const char* kServerErrorPage =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n"
    "<html><head>\n<title>500 Internal Server Error</title>\n</head><body>\n"
    "<h1>Internal Server Error</h1>\n"
    "<p>The server encountered an internal error or misconfiguration and was unable to complete "
    "your request.</p>\n"
    "<p><b>Fatal error</b>: Uncaught PDOException: SQLSTATE[HY000] [2002] Connection refused in "
    "/var/www/quarn/logon.php:14</p>\n"
    "<hr>\n<address>Apache Server Port 80</address>\n</body></html>\n";

// page_count_fetch with the closing bracket of its class lost: it does not compile.
const char* kBrokenPattern = R"re(<span class="pages">\s*Seite\s+([\d\.+)\s*</span>)re";
// Nested repeats over any text between two tags, then a comment no page has:
// on every run of 25 or more characters the backtracking doubles with each
// character, so a match on an ordinary page only ends by the matcher's limits.
const char* kRunawayPattern = R"re((?:[^<]+)+<!--seitenzahl-->)re";

void Pair(std::string& out, const std::string& key, const std::string& value) {
  out += key;
  out += "=\"";
  out += value;
  out += "\"\r\n";
}

std::string Param(const std::map<std::string, std::string>& q, const char* key) {
  auto it = q.find(key);
  return it == q.end() ? "" : it->second;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

MakerAnswer Unavailable() {
  // Down for maintenance: the client gets no answer it could read.
  MakerAnswer a;
  a.status = 503;
  a.headers.emplace_back("Retry-After", "600");
  return a;
}

// One member of a ustar archive: the 512-byte header, the data, padding to
// the next block. Owner, group and time are fixed so the archive is the
// same on every start.
void TarMember(std::string& out, const std::string& name, char type, unsigned mode,
               const std::string& data) {
  char h[512] = {};
  std::memcpy(h, name.data(), std::min<size_t>(name.size(), 99));
  std::snprintf(h + 100, 8, "%07o", mode);
  std::snprintf(h + 108, 8, "%07o", 0u);
  std::snprintf(h + 116, 8, "%07o", 0u);
  std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
  std::snprintf(h + 136, 12, "%011llo", 1714521600ull);  // 2024-05-01T00:00:00Z
  std::memset(h + 148, ' ', 8);  // the checksum counts its own field as spaces
  h[156] = type;
  std::memcpy(h + 257, "ustar", 6);
  std::memcpy(h + 263, "00", 2);
  std::memcpy(h + 265, "quarn", 5);
  std::memcpy(h + 297, "quarn", 5);
  unsigned sum = 0;
  for (unsigned char c : h)
    sum += c;
  std::snprintf(h + 148, 7, "%06o", sum);  // six digits, NUL, and the space stays
  out.append(h, sizeof h);
  out += data;
  out.append((512 - data.size() % 512) % 512, '\0');
}

// The update file for Linux: quarn-<version>/ with a README and an
// install.sh that only prints, gzip-compressed. The program hands the
// downloaded file to the desktop; nothing in it may change the computer.
std::string UpdateArchive(const std::string& version) {
  const std::string dir = "quarn-" + version + "/";
  const std::string readme =
      "This is the update file of quarn-sandbox: it stands in for the download of Quarn " +
      version +
      " from the maker's server.\n\n"
      "It contains no program. install.sh only prints a message and changes nothing.\n";
  const std::string script =
      "#!/bin/sh\n"
      "# The update file of quarn-sandbox installs nothing.\n"
      "echo \"quarn-sandbox: this stands in for the update to Quarn " +
      version + "; nothing was installed.\"\n";
  std::string tar;
  TarMember(tar, dir, '5', 0755, "");
  TarMember(tar, dir + "README", '0', 0644, readme);
  TarMember(tar, dir + "install.sh", '0', 0755, script);
  tar.append(1024, '\0');  // two empty blocks end the archive
  return Compression::Encode(tar, "gzip");
}

}  // namespace

MakerServer::MakerServer(MakerConfig config)
    : config_(std::move(config)), case_(config_.initialCase) {
  for (const std::string& v : {config_.latestVersion, std::string(kNewVersion)})
    updateFiles_.emplace(UpdateFileName(v), UpdateArchive(v));
}

const char* MakerServer::CaseName(MakerCase c) {
  for (const auto& [value, name] : kCaseNames) {
    if (value == c) return name;
  }
  return "?";
}

bool MakerServer::CaseFromName(const std::string& name, MakerCase& c) {
  for (const auto& [value, text] : kCaseNames) {
    if (name == text) {
      c = value;
      return true;
    }
  }
  return false;
}

std::string MakerServer::CaseNames() {
  std::string out;
  for (const auto& [value, name] : kCaseNames)
    out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

std::string MakerServer::AnnouncedVersion(MakerCase c) const {
  return c == MakerCase::NewVersion || c == MakerCase::UpdateTruncated ? kNewVersion
                                                                       : config_.latestVersion;
}

std::string MakerServer::Md5Hex(const std::string& bytes) {
  QByteArray digest = QCryptographicHash::hash(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
      QCryptographicHash::Md5);
  return digest.toHex().toStdString();
}

bool MakerServer::Alive(const std::string& token, Clock::time_point now) const {
  auto it = tokens_.find(token);
  return it != tokens_.end() &&
         now - it->second < std::chrono::milliseconds(config_.tokenLifetimeMs);
}

std::string MakerServer::Token(const std::string& given, const std::string& user) {
  const auto now = Clock::now();
  const std::string lower = TextUtil::Lower(given);
  std::lock_guard<std::mutex> lock(tokensMutex_);
  if (Alive(lower, now)) {
    tokens_[lower] = now;
    return lower;
  }
  tokens_.erase(lower);
  // Long runs log on thousands of times: forget dead tokens now and then.
  if (tokens_.size() >= 1024) {
    std::erase_if(tokens_, [&](const auto& t) { return !Alive(t.first, now); });
  }
  uint64_t n = issued_++;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx",
                static_cast<unsigned long long>(Rnd::Hash({config_.seed, n, Rnd::HashText(user)})),
                static_cast<unsigned long long>(Rnd::Hash({config_.seed, n + 1, 7})));
  tokens_[buf] = now;
  return buf;
}

bool MakerServer::Renew(const std::string& token) {
  const auto now = Clock::now();
  const std::string lower = TextUtil::Lower(token);
  std::lock_guard<std::mutex> lock(tokensMutex_);
  if (!Alive(lower, now)) return false;
  tokens_[lower] = now;
  return true;
}

bool MakerServer::Module(const std::string& fileName, std::string& bytes) const {
  for (const char* m : kModules) {
    if (fileName == std::string(m) + ".mod") {
      // Missing files are served empty: the modules are placeholders for now.
      if (!ReadFile(config_.modulesDir + "/" + fileName, bytes)) bytes.clear();
      return true;
    }
  }
  return false;
}

MakerAnswer MakerServer::ModuleFile(const std::string& fileName) const {
  MakerAnswer a;
  a.contentType = "application/octet-stream";
  a.compressible = false;
  const MakerCase c = Case();
  const bool broken = fileName == std::string(kBrokenModule) + ".mod";
  if (!Module(fileName, a.body) || (broken && c == MakerCase::ModuleMissing)) {
    a.status = 404;
    a.contentType = "text/plain; charset=utf-8";
    a.body = "No such module.\n";
  } else if (broken && c == MakerCase::ModuleCut) {
    a.cut = true;
  }
  return a;
}

MakerAnswer MakerServer::Download(const std::string& fileName) const {
  MakerAnswer a;
  auto it = updateFiles_.find(fileName);
  if (it == updateFiles_.end()) {
    a.status = 404;
    a.body = "No such file.\n";
    return a;
  }
  a.contentType = "application/gzip";
  a.compressible = false;
  a.body = it->second;
  a.cut = Case() == MakerCase::UpdateTruncated && fileName == UpdateFileName(kNewVersion);
  return a;
}

std::string MakerServer::Garbage() const {
  // The same 10 MiB on every call, and without a single quote byte: random
  // bytes would otherwise hold a key="value" pair by chance now and then.
  Rnd::Stream r(Rnd::Hash({config_.seed, 0x6A2Bull}));
  std::string out(10u << 20, '\0');
  for (size_t i = 0; i < out.size(); i += 8) {
    uint64_t v = r.Next();
    for (size_t k = 0; k < 8; ++k) {
      char ch = static_cast<char>((v >> (8 * k)) & 0xFF);
      out[i + k] = ch == '"' ? '\'' : ch;
    }
  }
  return out;
}

MakerAnswer MakerServer::Logon(const std::map<std::string, std::string>& q,
                               const std::string& base) {
  const MakerCase c = Case();
  MakerAnswer a;
  switch (c) {
    case MakerCase::Down:
      return Unavailable();
    case MakerCase::Empty:
      return a;
    case MakerCase::HtmlError:
      a.status = 500;
      a.contentType = "text/html; charset=iso-8859-1";
      a.body = kServerErrorPage;
      return a;
    case MakerCase::Garbage:
      a.compressible = false;
      a.body = Garbage();
      return a;
    case MakerCase::Binary: {
      // The answer written as UTF-16: a NUL after every character, so no
      // '="' survives for the client's pattern.
      a.body = "\xFF\xFE";
      for (char ch : LogonPairs(q, base, c)) {
        a.body += ch;
        a.body += '\0';
      }
      return a;
    }
    default:
      a.body = LogonPairs(q, base, c);
      return a;
  }
}

std::string MakerServer::LogonPairs(const std::map<std::string, std::string>& q,
                                    const std::string& base, MakerCase c) {
  std::string out;
  Pair(out, "token", Token(Param(q, "token"), Param(q, "user")));
  Pair(out, "api_server", base);
  if (c == MakerCase::Message) {
    Pair(out, "message", kNews);
  } else if (!config_.message.empty()) {
    Pair(out, "message", config_.message);
  }
  const std::string version = AnnouncedVersion(c);
  const std::string& update = updateFiles_.at(UpdateFileName(version));
  Pair(out, "latest_version", version);
  Pair(out, "update_file", base + "download/" + UpdateFileName(version));
  Pair(out, "update_file_size", std::to_string(update.size()));
  Pair(out, "update_file_md5", Md5Hex(update));
  Pair(out, "kat_version", c == MakerCase::NewCategories ? kNewKatVersion : config_.katVersion);
  // The patterns below describe the sandbox's own web pages: result and
  // feedback pages show "Seite N von M" in a span of class "pages", result
  // pages link listings as <a class="item" href="...?item=N">, feedback pages
  // carry a legend of the three rating pictures and one table row per entry.
  const char* pageCount =
      R"re(<span class="pages">\s*Seite\s+[\d\.]+\s+von\s+([\d\.]+)\s*</span>)re";
  if (c == MakerCase::BadPattern) pageCount = kBrokenPattern;
  if (c == MakerCase::CatastrophicPattern) pageCount = kRunawayPattern;
  Pair(out, "page_count_fetch", pageCount);
  for (const char* m : kModules) {
    std::string bytes;
    Module(std::string(m) + ".mod", bytes);
    // A damaged copy's hash: the client must notice that the bytes it gets
    // do not match, even when it holds the right module already.
    if (c == MakerCase::ModuleBadHash && std::string(m) == kBrokenModule) bytes += '\n';
    Pair(out, std::string("mod_") + m + "_hash", Md5Hex(bytes));
    Pair(out, std::string("mod_") + m + "_source", base + "modules/" + m + ".mod");
  }
  if (c == MakerCase::SchemaBroken) {
    Pair(out, "urldef_file", base + "urldef_gone.php");  // no such route: 404
  } else if (c != MakerCase::SchemaMissing) {
    Pair(out, "urldef_file", base + "urldef.php");
  }
  Pair(out, "partner_link", base + "partner?site=0&mpre=");
  for (int site : {77, 16, 193, 3}) {
    Pair(out, "partner_link_" + std::to_string(site),
         base + "partner?site=" + std::to_string(site) + "&mpre=");
  }
  Pair(out, "item_number_from_list_fetch",
       R"re(<a class="item" href="[^"]*[?&]item=(?P<ItemId>\d{8,})")re");
  Pair(out, "bewertung_begin_offset_fetch", R"re(<table class="feedback">)re");
  Pair(
      out, "bewertung_determine_state_images_fetch",
      R"re(<div class="legend">\s*<img src="[^"]*/(?P<positivBewertungBild>[^"/]+)"[^>]*>\s*<img src="[^"]*/(?P<neutralBewertungBild>[^"/]+)"[^>]*>\s*<img src="[^"]*/(?P<negativBewertungBild>[^"/]+)"[^>]*>)re");
  Pair(
      out, "bewertung_fetch",
      R"re(<tr class="fb"><td><img src="[^"]*/(?P<bewertungBild>%%posImageHolder%%|%%neuImageHolder%%|%%negImageHolder%%)"[^>]*></td>.*?</tr>)re");
  Pair(out, "bewertung_link_fetch", R"re(/feedback\?(?:[^#]*&)?userid=(?P<UserName>[^&#]+))re");
  Pair(out, "bewertung_table_output_begin_first", R"re(<table class="fb-list" id="first">)re");
  Pair(out, "bewertung_table_output_begin", R"re(<table class="fb-list">)re");
  Pair(out, "bewertung_table_output_end", "</table>");
  Pair(out, "seller_other_items_link_fetch",
       R"re(/sch/seller\?(?:[^#]*&)?sid=(?P<UserName>[^&#]+))re");
  Pair(out, "kat_link_fetch", R"re(/sch/i\.html\?(?:[^#]*&)?_sacat=(?P<KatID>\d+))re");
  Pair(out, "item_track_link_fetch", R"re(/watch\?(?:[^#]*&)?item=(?P<ItemNumber>\d{8,}))re");
  Pair(out, "item_title_fetch", R"re(^(?P<Title>.*?)\s*\|\s*eBay)re");
  return out;
}

MakerAnswer MakerServer::TokenRefresh(const std::map<std::string, std::string>& q) {
  if (Case() == MakerCase::Down) return Unavailable();
  int64_t viewed = 0;
  if (TextUtil::ParseInt(Param(q, "cl"), viewed)) lastViewed_ = viewed;
  MakerAnswer a;
  const std::string token = Param(q, "token");
  if (Renew(token)) {
    Pair(a.body, "status", "ok");
    Pair(a.body, "token", token);
  } else {
    // The client has to log on again for a new token.
    Pair(a.body, "status", "expired");
  }
  return a;
}

MakerAnswer MakerServer::Logoff(const std::map<std::string, std::string>& q) {
  if (Case() == MakerCase::Down) return Unavailable();
  int64_t viewed = 0;
  if (TextUtil::ParseInt(Param(q, "cl"), viewed)) lastViewed_ = viewed;
  MakerAnswer a;
  Pair(a.body, "status", "bye");
  return a;
}

MakerAnswer MakerServer::UrlSchema() const {
  if (Case() == MakerCase::Down) return Unavailable();
  MakerAnswer a;
  std::string& out = a.body;
  Pair(out, "BASE_BEWERTUNG", "%%API_SERVER%%feedback");
  Pair(out, "BASE_BEWERTUNG_FIRST", "?");
  Pair(out, "BASE_BEWERTUNG_ASS", "=");
  Pair(out, "BASE_BEWERTUNG_AMP", "&");
  Pair(out, "PARAM_BEWERTUNG_SELLER_NAME", "userid");
  Pair(out, "PARAM_BEWERTUNG_PAGE", "page");
  Pair(out, "PARAM_BEWERTUNG_ITEMS_COUNT", "items");
  Pair(out, "VALUE_BEWERTUNG_ITEMS_COUNT-200", "200");
  Pair(out, "BASE_SELLER", "%%API_SERVER%%sch/seller");
  Pair(out, "BASE_SELLER_FIRST", "?");
  Pair(out, "BASE_SELLER_ASS", "=");
  Pair(out, "BASE_SELLER_AMP", "&");
  Pair(out, "PARAM_SELLER_SELLER_NAME", "sid");
  return a;
}

std::string MakerServer::IntroPage(const std::string& base) const {
  std::string b = TextUtil::XmlEscaped(base);
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quarn</title></head><body>"
         "<h1>Quarn</h1><p>Willkommen! Diese Seite kommt vom lokalen Quarn-Sandbox-Server, "
         "der die eBay-Schnittstelle und den Quarn-Server nachbildet.</p>"
         "<p>Welcome! This page comes from the local Quarn sandbox, which plays eBay's "
         "Shopping API and Quarn's own server.</p><ul>"
         "<li>Shopping API: <code>" +
         b +
         "shopping?</code></li>"
         "<li><a href=\"" +
         b + "sandbox/state\">" + b + "sandbox/state</a></li></ul></body></html>\n";
}
