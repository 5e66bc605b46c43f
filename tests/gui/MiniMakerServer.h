#pragma once

#include <QCryptographicHash>
#include <atomic>
#include <string>

#include "net/LocalHttpServer.h"

// The smallest maker's server a main window starts against: a log-on with a
// token, both modules with their checksums and an address schema, token
// refreshes and the log-off. For windows tests that are about something else;
// the log-on paths themselves are tested against quarn-sandbox.
class TMiniMakerServer {
 public:
  TMiniMakerServer() {
    auto& s = Http.Server;
    s.Get("/logon.php", [this](const httplib::Request&, httplib::Response& res) {
      ++LogOns;
      std::string body = "token=\"mini-token\"\nurldef_file=\"" + Url("/urldef.php") + "\"\n";
      for (const char* name : {"AttributeWorker", "EBayCommon"}) {
        body += std::string("mod_") + name + "_source=\"" + Url(std::string("/modules/") + name) +
                "\"\n" + "mod_" + name + "_hash=\"" + Md5(Module(name)) + "\"\n";
      }
      res.set_content(body, "text/plain");
    });
    s.Get("/urldef.php", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "BASE_ITEM=\"http://cgi.ebay.de/ws/eBayISAPI.dll?ViewItem\"\nBASE_ITEM_FIRST=\"&\"\n"
          "BASE_ITEM_ASS=\"=\"\nBASE_ITEM_AMP=\"&\"\nPARAM_ITEM_ID=\"item\"\n",
          "text/plain");
    });
    s.Get(R"(/modules/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Module(req.matches[1].str()), "application/octet-stream");
    });
    s.Get("/token_refresh.php", [this](const httplib::Request&, httplib::Response& res) {
      ++Refreshes;
      res.set_content("status=\"ok\"\n", "text/plain");
    });
    s.Get("/logoff.php", [this](const httplib::Request&, httplib::Response& res) {
      ++LogOffs;
      res.set_content("status=\"ok\"\n", "text/plain");
    });
    Http.Start();
  }

  // The base address, ending in "/", for AppCore().ApiBaseUrl.
  QString BaseUrl() const { return Http.Url("/"); }

  std::atomic<int> LogOns{0}, Refreshes{0}, LogOffs{0};
  TLocalHttpServer Http;

 private:
  std::string Url(const std::string& path) const { return Http.Url(path).toStdString(); }
  static std::string Module(const std::string& name) { return "// module " + name + "\n"; }
  static std::string Md5(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
  }
};
