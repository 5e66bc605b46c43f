#pragma once
// Reading quarn-sandbox's web pages in tests: a page with its status and
// content type, the entities and address encodings the pages use.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

struct WebPageAnswer {
  int status = -1;
  std::string type;
  std::string body;
};

inline WebPageAnswer GetWebPage(const SandboxProcess& s, const std::string& path) {
  WebPageAnswer p;
  if (auto r = s.Client().Get(path)) {
    p.status = r->status;
    p.type = r->get_header_value("Content-Type");
    p.body = r->body;
  }
  return p;
}

// The four entities the pages write.
inline std::string Unescaped(std::string text) {
  for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + ch.size()))
      text.replace(at, entity.size(), ch);
  }
  return text;
}

inline std::string UrlEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

inline std::string UrlDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The local path of an address on a page of s ("/(elsewhere)" for others).
inline std::string PathOf(const SandboxProcess& s, const std::string& href) {
  const std::string url = Unescaped(href);
  const std::string& base = s.Address();
  return url.rfind(base, 0) == 0 ? url.substr(base.size() - 1) : "/(elsewhere)";
}

// Every item number a FindItemsAdvanced search with these children answers,
// in its order (200 a page).
inline std::vector<std::string> FindAllItemIDs(const SandboxProcess& s, const std::string& inner,
                                               int site = 77) {
  std::vector<std::string> ids;
  for (int page = 1;; ++page) {
    XmlAnswer a(s.Call("FindItemsAdvanced",
                       inner + "<MaxEntries>200</MaxEntries><PageNumber>" + std::to_string(page) +
                           "</PageNumber>",
                       site)
                    ->body);
    EXPECT_EQ(a.Text("//e:Ack"), "Success") << inner;
    for (const auto& id : a.Texts("//e:Item/e:ItemID"))
      ids.push_back(id);
    if (page >= std::atoi(a.Text("//e:TotalPages").c_str())) return ids;
  }
}
