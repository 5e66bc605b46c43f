// The maker's server: key="value" answers read with the client's own wire
// pattern, the module downloads and their checksums, the URL schema, the
// home page, the update file, token expiry and the switchable cases the
// program's tests walk through.
#include <gtest/gtest.h>
#include <unistd.h>

// PCRE2_CODE_UNIT_WIDTH has to be defined before pcre2.h is included; the value 8 selects the
// 8-bit API, so the plain names such as pcre2_compile resolve to their byte-string variants.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "sandbox/RawHttp.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

// Compiles a pattern the way the client does: case-insensitive, dot-all.
class Pattern {
 public:
  // Compiles once, at construction, with the case-insensitive and dot-all options that the comment
  // above names. When compilation fails, pcre2_compile returns null and code_ stays null; the
  // error code and offset are dropped, and Ok() is the only way to learn of the failure. The
  // length is passed explicitly, so the pattern text does not depend on a terminating NUL.
  explicit Pattern(const std::string& text) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(),
                          PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset, nullptr);
  }
  // Runs even when compilation failed; pcre2_code_free does nothing when given a null pointer.
  ~Pattern() { pcre2_code_free(code_); }
  bool Ok() const { return code_ != nullptr; }
  // pcre2_match's result for the first match, under PCRE2's default limits.
  int FirstMatch(const std::string& subject) const {
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                         md, nullptr);
    pcre2_match_data_free(md);
    return rc;
  }
  // pcre2_substring_number_from_name gives a positive group number for a name the pattern defines
  // and a negative error code otherwise. A pattern that did not compile therefore has no groups.
  bool HasGroup(const char* name) const {
    return code_ && pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name)) > 0;
  }
  // Every match: group values by name (and "1" for the first numbered group).
  std::vector<std::map<std::string, std::string>> All(const std::string& subject,
                                                      const std::vector<std::string>& names) const {
    // Walks through the subject match by match. Each match becomes one map, and a group that took
    // no part in a match is left out of that map. The walk stops at the first result that is not
    // positive, which covers both "no more matches" and errors.
    std::vector<std::map<std::string, std::string>> out;
    if (!code_) return out;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
    PCRE2_SIZE start = 0;
    while (start <= subject.size() &&
           pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.c_str()), subject.size(), start,
                       0, md, nullptr) > 0) {
      PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
      std::map<std::string, std::string> m;
      for (const auto& n : names) {
        // The name "1" stands for the first numbered group. Every other name is looked up as a
        // named group; a name the pattern lacks gives a number of zero or less and is skipped.
        int i = n == "1" ? 1
                         : pcre2_substring_number_from_name(
                               code_, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
        if (i > 0 && v[2 * i] != PCRE2_UNSET)
          m[n] = subject.substr(v[2 * i], v[2 * i + 1] - v[2 * i]);
      }
      out.push_back(m);
      // Resumes at the end of the match. After an empty match, it resumes one byte further on, so
      // the loop cannot spin in place. For example, an empty match at 5 (v[0] == v[1] == 5)
      // resumes the search at 6.
      start = v[1] > v[0] ? v[1] : v[1] + 1;
    }
    pcre2_match_data_free(md);
    return out;
  }

 private:
  pcre2_code* code_ = nullptr;
};

// The client's reading of a key/value answer.
std::map<std::string, std::string> Pairs(const std::string& body) {
  // The static pattern is compiled once and reused on every call. A key is made of word characters
  // and hyphens. The value is the shortest run of text up to a quote that is followed by optional
  // white space and a CR or LF. Because of dot-all, a value may span lines; the multi-line text of
  // the message case depends on this. A pair with no line break after it is not read. When a key
  // repeats, the later value wins.
  static const Pattern wire(R"re((?P<key>[\w\-]+)="(?P<value>.*?)"\s*(\r|\n))re");
  std::map<std::string, std::string> out;
  for (auto& m : wire.All(body, {"key", "value"}))
    out[m["key"]] = m["value"];
  return out;
}

// Gives 32 lowercase hex digits, the form that the *_hash and update_file_md5 values are compared
// against.
std::string Md5(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// A failed or non-200 request yields the "(failed)" text. Pairs finds no key in it, and find()
// checks do not match it, so the test's expectations fail instead of reading a missing answer.
std::string Get(const SandboxProcess& s, const std::string& path) {
  auto r = s.Client().Get(path);
  return r && r->status == 200 ? r->body : std::string("(failed)");
}

// The path of an address the sandbox handed out.
std::string PathOf(const SandboxProcess& s, const std::string& url) {
  // Keeps the last character of the address, which is a slash, as the test's own joins such as
  // Address() + "download/..." show. For example, Address() followed by "download/x" becomes
  // "/download/x". An address on another host becomes "/(elsewhere)" and is never sent there.
  return url.rfind(s.Address(), 0) == 0 ? url.substr(s.Address().size() - 1) : "/(elsewhere)";
}

// A GET over a plain socket: what was announced and what really came.
RawHttp::Exchange RawGet(const SandboxProcess& s, const std::string& path) {
  // Over a plain socket, the announced Content-Length and the headers are visible even when the
  // body is cut short. Connection: close makes the server end the exchange after this one answer.
  return RawHttp::Send(s.Port(),
                       "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Returns only what the command writes to standard output, read until the end of the stream;
// callers add 2>&1 to capture errors as well. If popen fails, the result is an empty string.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(MakerServer, LogonAnswersEveryKeyOfTheTable) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  // The token is sent empty, so this first log-on has to hand out a new one.
  auto pairs = Pairs(Get(s, "/logon.php?&version=2.230&token=&user=tester&dsid=77"));
  for (const char* key : {"token",
                          "api_server",
                          "latest_version",
                          "update_file",
                          "update_file_size",
                          "update_file_md5",
                          "kat_version",
                          "page_count_fetch",
                          "mod_AttributeWorker_hash",
                          "mod_AttributeWorker_source",
                          "mod_EBayCommon_hash",
                          "mod_EBayCommon_source",
                          "urldef_file",
                          "partner_link",
                          "partner_link_77",
                          "item_number_from_list_fetch",
                          "bewertung_begin_offset_fetch",
                          "bewertung_determine_state_images_fetch",
                          "bewertung_link_fetch",
                          "bewertung_fetch",
                          "bewertung_table_output_begin",
                          "bewertung_table_output_begin_first",
                          "bewertung_table_output_end",
                          "seller_other_items_link_fetch",
                          "kat_link_fetch",
                          "item_track_link_fetch",
                          "item_title_fetch"}) {
    // operator[] inserts an empty value for an absent key, so a missing key and an empty value
    // fail in the same way.
    EXPECT_FALSE(pairs[key].empty()) << key;
  }
  // Counted rather than read through operator[], because operator[] would insert an empty
  // "message" entry.
  EXPECT_EQ(pairs.count("message"), 0u);  // only when one is configured
  EXPECT_EQ(pairs["api_server"], s.Address());
  EXPECT_EQ(pairs["latest_version"], "2.230");  // the client's own: no update question
  // Tokens are 32 characters long; expiry and the case table check the same length.
  EXPECT_EQ(pairs["token"].size(), 32u);
  // A token the sandbox gave out is kept on the next log-on.
  EXPECT_EQ(Pairs(Get(s, "/logon.php?&version=2.230&token=" + pairs["token"] +
                             "&user=tester&dsid=77"))["token"],
            pairs["token"]);
}

TEST(MakerServer, PatternsCompileWithTheGroupsTheirReadersNeed) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  auto pairs = Pairs(Get(s, "/logon.php?&version=2.230"));
  struct Case {
    const char* key;
    std::vector<const char*> groups;
  } cases[] = {
      {"page_count_fetch", {}},
      {"item_number_from_list_fetch", {"ItemId"}},
      {"bewertung_begin_offset_fetch", {}},
      {"bewertung_determine_state_images_fetch",
       {"positivBewertungBild", "neutralBewertungBild", "negativBewertungBild"}},
      {"bewertung_link_fetch", {"UserName"}},
      {"seller_other_items_link_fetch", {"UserName"}},
      {"kat_link_fetch", {"KatID"}},
      {"item_track_link_fetch", {"ItemNumber"}},
      {"item_title_fetch", {"Title"}},
  };
  for (const Case& c : cases) {
    // Each pattern comes from the server and is compiled as the client compiles it. The listed
    // group names are exactly the groups that the readers look up by name.
    Pattern p(pairs[c.key]);
    ASSERT_TRUE(p.Ok()) << c.key << ": " << pairs[c.key];
    for (const char* g : c.groups)
      EXPECT_TRUE(p.HasGroup(g)) << c.key << " lacks " << g;
  }
  // The entry pattern compiles once its picture placeholders are filled in.
  std::string entry = pairs["bewertung_fetch"];
  for (const char* holder : {"%%posImageHolder%%", "%%neuImageHolder%%", "%%negImageHolder%%"}) {
    // The placeholder is checked first because replace() with npos as the position would throw
    // std::out_of_range rather than fail the test.
    ASSERT_NE(entry.find(holder), std::string::npos) << holder;
    // Fills each placeholder with an escaped literal file name, so the dot is not a wildcard and
    // the full pattern can compile.
    entry.replace(entry.find(holder), std::string(holder).size(), "fb_pos\\.gif");
  }
  EXPECT_TRUE(Pattern(entry).HasGroup("bewertungBild"));
  // The link patterns recognise the addresses the sandbox itself builds.
  XmlAnswer search(
      s.Call("FindItemsAdvanced", "<CategoryID>625</CategoryID><MaxEntries>1</MaxEntries>")->body);
  // The category link comes from the sandbox's own search answer. This ties kat_link_fetch to the
  // URLs that the shopping side actually builds.
  auto kat = Pattern(pairs["kat_link_fetch"]).All(search.Text("//e:ItemSearchURL"), {"KatID"});
  ASSERT_EQ(kat.size(), 1u);
  EXPECT_EQ(kat[0]["KatID"], "625");
  auto watch = Pattern(pairs["item_track_link_fetch"])
                   .All(s.Address() + "watch?item=123456789012", {"ItemNumber"});
  ASSERT_EQ(watch.size(), 1u);
  EXPECT_EQ(watch[0]["ItemNumber"], "123456789012");
  auto title =
      Pattern(pairs["item_title_fetch"]).All("Canon EOS 450D Digitalkamera | eBay", {"Title"});
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(title[0]["Title"], "Canon EOS 450D Digitalkamera");
}

TEST(MakerServer, UrlSchemaBuildsFeedbackAndSellerAddresses) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  auto logon = Pairs(Get(s, "/logon.php?&version=2.230"));
  // urldef_file is a full address; cutting off the address, but not its last slash, turns it into
  // a path, as PathOf does.
  auto schema = Pairs(Get(s, logon["urldef_file"].substr(s.Address().size() - 1)));
  for (const char* kind : {"BEWERTUNG", "SELLER"}) {
    for (const char* suffix : {"", "_FIRST", "_ASS", "_AMP"}) {
      EXPECT_TRUE(schema.count(std::string("BASE_") + kind + suffix)) << kind << suffix;
    }
    // rfind(prefix, 0) == 0 means "starts with". The expand lambda below relies on this when it
    // replaces exactly that many leading characters.
    EXPECT_EQ(schema[std::string("BASE_") + kind].rfind("%%API_SERVER%%", 0), 0u);
  }
  for (const char* param :
       {"PARAM_BEWERTUNG_SELLER_NAME", "PARAM_BEWERTUNG_PAGE", "PARAM_BEWERTUNG_ITEMS_COUNT",
        "PARAM_SELLER_SELLER_NAME", "VALUE_BEWERTUNG_ITEMS_COUNT-200"}) {
    EXPECT_TRUE(schema.count(param)) << param;
  }
  // Expanded as the client does, the addresses match the server's link patterns.
  auto expand = [&](const std::string& kind,
                    const std::vector<std::pair<std::string, std::string>>& params) {
    // Builds BASE + _FIRST, swaps the leading %%API_SERVER%% for the api_server value from the
    // log-on, and appends PARAM + _ASS + value + _AMP for each parameter in order. For PAGE=2 and
    // SELLER_NAME=hans77, this gives BASE FIRST PARAM_PAGE ASS 2 AMP PARAM_SELLER_NAME ASS hans77,
    // with the final AMP trimmed off.
    std::string url = schema["BASE_" + kind] + schema["BASE_" + kind + "_FIRST"];
    url.replace(0, std::string("%%API_SERVER%%").size(), logon["api_server"]);
    for (const auto& [p, v] : params)
      url += schema["PARAM_" + kind + "_" + p] + schema["BASE_" + kind + "_ASS"] + v +
             schema["BASE_" + kind + "_AMP"];
    return url.substr(0, url.size() - schema["BASE_" + kind + "_AMP"].size());
  };
  auto feedback =
      Pattern(logon["bewertung_link_fetch"])
          .All(expand("BEWERTUNG", {{"PAGE", "2"}, {"SELLER_NAME", "hans77"}}), {"UserName"});
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(feedback[0]["UserName"], "hans77");
  auto seller = Pattern(logon["seller_other_items_link_fetch"])
                    .All(expand("SELLER", {{"SELLER_NAME", "petra_1964"}}), {"UserName"});
  ASSERT_EQ(seller.size(), 1u);
  EXPECT_EQ(seller[0]["UserName"], "petra_1964");
}

TEST(MakerServer, ModulesMatchTheirChecksums) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  auto pairs = Pairs(Get(s, "/logon.php?&version=2.230"));
  // Holding std::string rather than const char* lets "mod_" + m + "_source" concatenate directly.
  for (const std::string m : {"AttributeWorker", "EBayCommon"}) {
    std::string source = pairs["mod_" + m + "_source"];
    // A source on another host could not be fetched through s.Client(), so the test stops here for
    // that module.
    ASSERT_EQ(source.rfind(s.Address(), 0), 0u) << source;
    auto r = s.Client().Get(source.substr(s.Address().size() - 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << m;
    EXPECT_EQ(Md5(r->body), pairs["mod_" + m + "_hash"]) << m;
  }
  EXPECT_EQ(s.Client().Get("/modules/Other.mod")->status, 404);
}

TEST(MakerServer, MessageRefreshLogoffHomePageAndUpdate) {
  auto args = SandboxProcess::FrozenArgs();
  // A separate sandbox process, so the configured message and version do not change the shared
  // Frozen instance.
  args.insert(args.end(), {"--message", "Wartung heute Nacht", "--latest-version", "2.240"});
  SandboxProcess s(args);
  ASSERT_TRUE(s.Running());
  auto pairs = Pairs(Get(s, "/logon.php?&version=2.230&token=&user=&dsid=77"));
  EXPECT_EQ(pairs["message"], "Wartung heute Nacht");
  EXPECT_EQ(pairs["latest_version"], "2.240");
  EXPECT_EQ(pairs["update_file"], s.Address() + "download/quarn-2.240.tar.gz");
  auto update = s.Client().Get(PathOf(s, pairs["update_file"]));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->status, 200);
  // Checks the announced length against the bytes actually received, because the update-truncated
  // case breaks exactly this agreement.
  EXPECT_EQ(update->get_header_value("Content-Length"), std::to_string(update->body.size()));
  EXPECT_EQ(std::to_string(update->body.size()), pairs["update_file_size"]);

  EXPECT_EQ(Pairs(Get(s, "/token_refresh.php?&version=2.230&token=" + pairs["token"] +
                             "&cl=5"))["status"],
            "ok");
  // The logoff's cl value, 7, replaces the 5 from the refresh in the state that /sandbox/state
  // reports.
  EXPECT_EQ(Pairs(Get(s, "/logoff.php?&version=2.230&token=" + pairs["token"] + "&cl=7"))["status"],
            "bye");
  EXPECT_NE(Get(s, "/sandbox/state").find("\"lastViewedCount\":7"), std::string::npos);
  std::string home = Get(s, "/intro.php");
  EXPECT_NE(home.find("<html>"), std::string::npos);
  EXPECT_NE(home.find(s.Address() + "shopping?"), std::string::npos);
}

// What a client sees of one log-on.
struct Seen {
  int status = -1;  // -1: no answer at all
  std::string contentType;
  std::string body;
  std::map<std::string, std::string> pairs;
};

// Always logs on without a token, so every call receives a new token; the table loop therefore
// leaves "token" out of its comparison.
Seen Logon(const SandboxProcess& s) {
  Seen seen;
  if (auto r = s.Client().Get("/logon.php?&version=2.230&token=&user=tester&dsid=77")) {
    seen.status = r->status;
    seen.contentType = r->get_header_value("Content-Type");
    seen.body = r->body;
    seen.pairs = Pairs(r->body);
  }
  return seen;
}

void SwitchCase(const SandboxProcess& s, const std::string& name) {
  // The server echoes the accepted case name. Reading /sandbox/maker back confirms that the switch
  // holds for later requests, not just for this answer.
  auto r = s.Client().Post("/sandbox/maker?case=" + name, "", "text/plain");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  ASSERT_EQ(r->body, name);
  ASSERT_EQ(Get(s, "/sandbox/maker"), name);
}

TEST(MakerServer, EachCaseChangesWhatTheClientSees) {
  auto args = SandboxProcess::FrozenArgs();
  args.insert(args.end(), {"--maker-case", "down"});
  SandboxProcess s(args);
  ASSERT_TRUE(s.Running());
  // The case given on the command line holds from the start.
  EXPECT_EQ(Get(s, "/sandbox/maker"), "down");
  // The down case answers log-ons with 503.
  EXPECT_EQ(Logon(s).status, 503);
  // Unknown or missing names are refused and change nothing.
  for (const char* bad : {"/sandbox/maker?case=sunny", "/sandbox/maker?case=", "/sandbox/maker"}) {
    // Each rejected name gets a 400 whose body lists the valid cases, which is checked through one
    // of them, "new-version".
    auto r = s.Client().Post(bad, "", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_NE(r->body.find("new-version"), std::string::npos) << r->body;  // names the cases
  }
  EXPECT_EQ(Get(s, "/sandbox/maker"), "down");

  SwitchCase(s, "normal");
  const Seen normal = Logon(s);
  ASSERT_EQ(normal.status, 200);
  ASSERT_EQ(normal.pairs.count("message"), 0u);
  // Module paths are taken once, from the normal answer, because several cases change or break
  // what their own answers announce.
  const std::string ebayCommon = PathOf(s, normal.pairs.at("mod_EBayCommon_source"));
  const std::string attributeWorker = PathOf(s, normal.pairs.at("mod_AttributeWorker_source"));
  // Written by the new-version case's callback and read by update-truncated, so new-version must
  // stay earlier in the table.
  std::map<std::string, std::string> newVersion;  // kept for update-truncated

  const std::set<std::string> update = {"latest_version", "update_file", "update_file_size",
                                        "update_file_md5"};
  struct Case {
    const char* name;
    int status;
    // Readable answers: the keys that differ from the normal answer (absent
    // or another value); every other key must be as in the normal answer.
    // Unreadable ones must yield no pair at all.
    bool readable;
    std::set<std::string> differ;
    // Runs after the generic key checks while the case is still switched on; a null callback skips
    // it.
    std::function<void(const Seen&)> more;
  } cases[] = {
      {"down",
       503,
       false,
       {},
       [&](const Seen& seen) {
         // Down empties every PHP-style endpoint, but the module files are still served.
         EXPECT_TRUE(seen.body.empty());
         for (const char* path :
              {"/token_refresh.php?&token=x", "/logoff.php?&token=x", "/urldef.php"}) {
           auto r = s.Client().Get(path);
           ASSERT_TRUE(r) << path;
           EXPECT_EQ(r->status, 503) << path;
           EXPECT_TRUE(r->body.empty()) << path;
         }
         EXPECT_EQ(s.Client().Get(ebayCommon)->status, 200);  // files are not the PHP side
       }},
      {"message",
       200,
       true,
       {"message"},
       [&](const Seen& seen) {
         const std::string& message = seen.pairs.at("message");
         EXPECT_EQ(message.rfind("Willkommen zur neuen Saison!\r\n", 0), 0u) << message;
         // The greeting line must be followed by more than ten characters of further text.
         EXPECT_GT(message.size(), std::string("Willkommen zur neuen Saison!\r\n").size() + 10);
       }},
      {"new-version", 200, true, update,
       [&](const Seen& seen) {
         newVersion = seen.pairs;
         EXPECT_EQ(seen.pairs.at("latest_version"), "2.240");
         EXPECT_EQ(seen.pairs.at("update_file"), s.Address() + "download/quarn-2.240.tar.gz");
         auto file = s.Client().Get(PathOf(s, seen.pairs.at("update_file")));
         ASSERT_TRUE(file);
         EXPECT_EQ(file->status, 200);
         EXPECT_EQ(std::to_string(file->body.size()), seen.pairs.at("update_file_size"));
         EXPECT_EQ(Md5(file->body), seen.pairs.at("update_file_md5"));
       }},
      {"new-categories",
       200,
       true,
       {"kat_version"},
       [&](const Seen& seen) { EXPECT_EQ(seen.pairs.at("kat_version"), "200905"); }},
      {"module-bad-hash",
       200,
       true,
       {"mod_EBayCommon_hash"},
       [&](const Seen& seen) {
         auto file = s.Client().Get(ebayCommon);
         ASSERT_TRUE(file);
         EXPECT_EQ(file->status, 200);
         // The file itself is intact; only the announced hash differs from the file's MD5.
         EXPECT_NE(Md5(file->body), seen.pairs.at("mod_EBayCommon_hash"));
         EXPECT_EQ(seen.pairs.at("mod_EBayCommon_hash").size(), 32u);  // a hash, just wrong
       }},
      {"module-cut",
       200,
       true,
       {},
       [&](const Seen&) {
         auto raw = RawGet(s, ebayCommon);
         EXPECT_NE(raw.headers.find("200 OK"), std::string::npos) << raw.headers;
         // The header promises more bytes than arrive, so a client that checks lengths sees a
         // failed transfer, as the next line confirms for EBayCommon. AttributeWorker stays
         // complete.
         EXPECT_GT(raw.contentLength, static_cast<long>(raw.body.size()));
         EXPECT_FALSE(s.Client().Get(ebayCommon));  // the client's transfer fails
         EXPECT_TRUE(s.Client().Get(attributeWorker));
       }},
      {"module-missing",
       200,
       true,
       {},
       [&](const Seen&) {
         EXPECT_EQ(s.Client().Get(ebayCommon)->status, 404);
         EXPECT_EQ(s.Client().Get(attributeWorker)->status, 200);
       }},
      {"schema-missing",
       200,
       true,
       {"urldef_file"},
       [&](const Seen& seen) { EXPECT_EQ(seen.pairs.count("urldef_file"), 0u); }},
      {"schema-broken",
       200,
       true,
       {"urldef_file"},
       [&](const Seen& seen) {
         auto r = s.Client().Get(PathOf(s, seen.pairs.at("urldef_file")));
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 404);
       }},
      {"update-truncated", 200, true, update,
       [&](const Seen& seen) {
         // Announces the same version, file, size and hash as new-version, but delivers fewer
         // bytes than its own Content-Length, which equals the announced size.
         for (const std::string& key : update)
           EXPECT_EQ(seen.pairs.at(key), newVersion[key]) << key;  // the full file announced
         auto raw = RawGet(s, PathOf(s, seen.pairs.at("update_file")));
         EXPECT_EQ(std::to_string(raw.contentLength), seen.pairs.at("update_file_size"));
         EXPECT_LT(raw.body.size(), static_cast<size_t>(raw.contentLength));
         EXPECT_FALSE(s.Client().Get(PathOf(s, seen.pairs.at("update_file"))));
       }},
      {"empty", 200, false, {}, [&](const Seen& seen) { EXPECT_TRUE(seen.body.empty()); }},
      {"html-error",
       500,
       false,
       {},
       [&](const Seen& seen) {
         EXPECT_EQ(seen.contentType.rfind("text/html", 0), 0u) << seen.contentType;
         EXPECT_NE(seen.body.find("<h1>Internal Server Error</h1>"), std::string::npos);
       }},
      {"garbage",
       200,
       false,
       {},
       [&](const Seen& seen) {
         // 10u << 20 is 10,485,760 bytes. The second log-on must return byte-identical output, so
         // the garbage is reproducible.
         EXPECT_EQ(seen.body.size(), 10u << 20);
         EXPECT_EQ(Md5(Logon(s).body), Md5(seen.body));  // the same bytes every time
       }},
      {"binary",
       200,
       false,
       {},
       [&](const Seen& seen) {
         EXPECT_GT(seen.body.size(), 100u);
         // A NUL byte inside the body shows the answer is binary rather than text.
         EXPECT_NE(seen.body.find('\0'), std::string::npos);
       }},
      {"bad-pattern",
       200,
       true,
       {"page_count_fetch"},
       [&](const Seen& seen) { EXPECT_FALSE(Pattern(seen.pairs.at("page_count_fetch")).Ok()); }},
      {"catastrophic-pattern",
       200,
       true,
       {"page_count_fetch"},
       [&](const Seen& seen) {
         // It compiles, and on an ordinary page only PCRE2's limits stop it,
         // where the normal pattern fails at once.
         Pattern runaway(seen.pairs.at("page_count_fetch"));
         ASSERT_TRUE(runaway.Ok());
         const std::string page = Get(s, "/intro.php");
         // Only the limit errors count as a pass. A plain no-match would mean that the pattern
         // does not run away on this page.
         const int rc = runaway.FirstMatch(page);
         EXPECT_TRUE(rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
                     rc == PCRE2_ERROR_HEAPLIMIT)
             << rc;
         EXPECT_EQ(Pattern(normal.pairs.at("page_count_fetch")).FirstMatch(page),
                   PCRE2_ERROR_NOMATCH);
       }},
      {"normal", 200, true, {}, nullptr},  // and back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchCase(s, c.name);
    const Seen seen = Logon(s);
    EXPECT_EQ(seen.status, c.status);
    // Takes the union of the normal answer's keys and this answer's keys. A key is "same" when
    // both answers lack it or both hold the same value. For example, "message" is absent from
    // normal and present under the message case, so same is false, and the case's differ set must
    // contain it.
    if (c.readable) {
      std::set<std::string> keys;
      for (const auto& [key, value] : normal.pairs)
        keys.insert(key);
      for (const auto& [key, value] : seen.pairs)
        keys.insert(key);
      keys.erase("token");  // a new one on every log-on without a token
      EXPECT_EQ(seen.pairs.count("token"), 1u);
      for (const std::string& key : keys) {
        const bool same = seen.pairs.count(key) == normal.pairs.count(key) &&
                          (!seen.pairs.count(key) || seen.pairs.at(key) == normal.pairs.at(key));
        // Two versions' update files may well have the same length.
        if (key == "update_file_size" && c.differ.count(key)) continue;
        EXPECT_EQ(same, !c.differ.count(key)) << key;
      }
    } else {
      // gtest evaluates the streamed message only when the expectation fails, so begin() is never
      // dereferenced on an empty map.
      EXPECT_TRUE(seen.pairs.empty()) << seen.pairs.begin()->first;
    }
    if (c.more) c.more(seen);
  }
}

TEST(MakerServer, TokensExpireWithoutRefresh) {
  auto args = SandboxProcess::FrozenArgs();
  // A token lifetime of 2 seconds, so that the pauses below fall on either side of it.
  args.insert(args.end(), {"--token-lifetime", "2"});
  SandboxProcess s(args);
  ASSERT_TRUE(s.Running());
  auto logon = [&](const std::string& token) {
    return Pairs(Get(s, "/logon.php?&version=2.230&token=" + token + "&user=tester&dsid=77"));
  };
  auto refresh = [&](const std::string& token) {
    return Pairs(Get(s, "/token_refresh.php?&version=2.230&token=" + token + "&cl=3"));
  };
  auto pause = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  const std::string token = logon("")["token"];
  ASSERT_EQ(token.size(), 32u);
  // Each refresh within the lifetime renews it: the second comes after more
  // than the lifetime from the log-on, but not from the first refresh.
  for (int i = 0; i < 2; ++i) {
    // Two pauses of 1.2 s: the second refresh comes 2.4 s after the log-on but only 1.2 s after
    // the first refresh, so it passes only if each refresh renews the token.
    pause(1.2);
    auto answer = refresh(token);
    EXPECT_EQ(answer["status"], "ok") << i;
    EXPECT_EQ(answer["token"], token) << i;
  }
  EXPECT_EQ(logon(token)["token"], token);  // a live token is kept, and renewed
  // 2.2 s is more than the 2 s lifetime since the renewing log-on just above.
  pause(2.2);
  auto expired = refresh(token);
  EXPECT_EQ(expired["status"], "expired");
  EXPECT_EQ(expired.count("token"), 0u);
  // A log-on with the expired token is answered with a new token rather than the old one.
  const std::string fresh = logon(token)["token"];
  ASSERT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, token);
  EXPECT_EQ(refresh(fresh)["status"], "ok");
  EXPECT_EQ(refresh(token)["status"], "expired");  // the old one stays dead
  // An empty token and a well-formed token that was never handed out are both answered with
  // "expired".
  for (const std::string unknown : {"", "0123456789abcdef0123456789abcdef"})
    EXPECT_EQ(refresh(unknown)["status"], "expired") << unknown;
}

TEST(MakerServer, UpdateFileIsATarGzWithReadmeAndInstallScript) {
  // tar is run as an external command below, so without it the test is skipped rather than failed.
  if (std::system("tar --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tar here";
  auto args = SandboxProcess::FrozenArgs();
  args.insert(args.end(), {"--maker-case", "new-version"});
  SandboxProcess s(args);
  ASSERT_TRUE(s.Running());
  auto pairs = Pairs(Get(s, "/logon.php?&version=2.230"));
  auto file = s.Client().Get(PathOf(s, pairs["update_file"]));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->status, 200);
  EXPECT_EQ(std::to_string(file->body.size()), pairs["update_file_size"]);
  EXPECT_EQ(Md5(file->body), pairs["update_file_md5"]);

  // The process id keeps the file name distinct when several test runs share the temporary
  // directory.
  const auto path = std::filesystem::temp_directory_path() /
                    ("quarn-sandbox-test-" + std::to_string(getpid()) + ".tar.gz");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before tar reads it.
  std::ofstream(path, std::ios::binary) << file->body;
  const std::string quoted = "'" + path.string() + "'";
  const std::string listing = Shell("tar -tvzf " + quoted + " 2>&1");
  const std::string readme = Shell("tar -xzOf " + quoted + " quarn-2.240/README 2>&1");
  // Extracts install.sh to standard output and runs it with sh. The check below expects the script
  // to report that nothing was installed.
  const std::string printed = Shell("tar -xzOf " + quoted + " quarn-2.240/install.sh | sh 2>&1");
  // Removed before the expectations; those do not abort the test, but an ASSERT would.
  std::filesystem::remove(path);

  EXPECT_NE(listing.find("quarn-2.240/README"), std::string::npos) << listing;
  EXPECT_NE(listing.find("-rwxr-xr-x"), std::string::npos) << listing;  // install.sh runs
  EXPECT_NE(listing.find("quarn-2.240/install.sh"), std::string::npos) << listing;
  EXPECT_EQ(readme.rfind("This is the update file of quarn-sandbox: ", 0), 0u) << readme;
  EXPECT_NE(printed.find("nothing was installed"), std::string::npos) << printed;
}

}  // namespace
