// The routes of SandboxServer and its state report.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "SandboxServer.h"
#include "TextUtil.h"
#include "WebPages.h"

namespace {

// Keeps one value per name: when a name repeats, emplace keeps the first value met, which is why
// the attribute search passes the full pair list instead.
std::map<std::string, std::string> Params(const httplib::Request& req) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : req.params)
    out.emplace(k, v);
  return out;
}

// Announces the whole body, sends half of it and closes the connection: a
// download that breaks off. Even an empty file is announced as one byte, so
// the transfer fails whatever the file holds.
void SendCut(httplib::Response& res, std::string body, const std::string& contentType) {
  // Shared so the provider, which may be called after this function returns, still holds the body.
  auto shared = std::make_shared<std::string>(std::move(body));
  auto sent = std::make_shared<std::atomic<bool>>(false);
  res.status = 200;
  // A 1000-byte file is announced as 1000 bytes and 500 are written; an empty one is announced as
  // 1 and 0 are written.
  res.set_content_provider(std::max<size_t>(shared->size(), 1), contentType,
                           [shared, sent](size_t, size_t, httplib::DataSink& sink) {
                             // The first call writes half and returns true; any later call finds
                             // the flag set and returns false, which ends the response short of
                             // its announced length.
                             if (sent->exchange(true)) return false;
                             sink.write(shared->data(), shared->size() / 2);
                             return true;
                           });
}

}  // namespace

void SandboxServer::Routes() {
  using httplib::Request;
  using httplib::Response;

  server_.set_pre_routing_handler([this](const Request& req, Response& res) {
    // Every request is counted here, including the ones refused below.
    ++total_;
    // Runs before the body is read: a body whose end is unclear is refused,
    // and so are compressed ones, so nobody can hand the server a
    // decompression bomb.
    if (HttpServer::RefuseUnclearLength(req, res)) return httplib::Server::HandlerResponse::Handled;
    std::string coding = TextUtil::Lower(TextUtil::Trim(req.get_header_value("Content-Encoding")));
    // Any coding other than none or identity gets 415 before routing.
    if (!coding.empty() && coding != "identity") {
      res.status = 415;
      res.set_content("Compressed request bodies are not accepted.\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("Internal error.\n", "text/plain");
  });
  // Gives an error answer that has no body and no announced length its status number as the body,
  // e.g. "404\n"; answers carrying Retry-After stay empty.
  server_.set_error_handler([](const Request&, Response& res) {
    // A body without a Content-Length cut at the limit: answered as one
    // with a Content-Length past it.
    if (HttpServer::BodyOverLimit()) res.status = 413;
    // A maker's server down for maintenance (Retry-After) sends no body at all.
    if (res.body.empty() && !res.content_length_ && !res.has_header("Retry-After")) {
      res.set_content(std::to_string(res.status) + "\n", "text/plain");
    }
  });

  auto shopping = [this](const Request& r, Response& s) {
    Serve(r, s, [this](const Request& req, bool warning) {
      ShoppingCall call;
      call.appId = req.get_header_value("X-EBAY-API-APP-ID");
      // Header values go into the call as sent, except the site id, which is trimmed.
      call.siteId = TextUtil::Trim(req.get_header_value("X-EBAY-API-SITE-ID"));
      call.version = req.get_header_value("X-EBAY-API-VERSION");
      call.encoding = req.get_header_value("X-EBAY-API-REQUEST-ENCODING");
      call.callName = req.get_header_value("X-EBAY-API-CALL-NAME");
      call.body = req.body;
      call.base = Base(req);
      call.warning = warning;
      ShoppingAnswer answer = shopping_->Handle(call);
      // One counter for all Shopping calls and one per call name from the answer ('?' when it has
      // none), with '/failure' added for failed calls, e.g. call:FindItemsAdvanced/failure.
      Count("shopping");
      Count("call:" + (answer.call.empty() ? std::string("?") : answer.call) +
            (answer.failure ? "/failure" : ""));
      // Stores the raw body under the header's call name, where /sandbox/requests finds it.
      Remember(std::string(call.callName), std::string(call.body));
      Reply reply;
      reply.contentType = "text/xml;charset=utf-8";
      reply.body = std::move(answer.xml);
      return reply;
    });
  };
  server_.Post("/shopping", shopping);
  server_.Get("/shopping", shopping);

  auto toReply = [](MakerAnswer a) {
    Reply reply;
    reply.status = a.status;
    reply.contentType = std::move(a.contentType);
    reply.body = std::move(a.body);
    reply.compressible = a.compressible;
    reply.headers = std::move(a.headers);
    return reply;
  };
  // The maker's answers are made after the faults are decided, as the
  // Shopping API's are: a log-on the client never sees issues no token.
  auto maker = [this, toReply](const Request& r, Response& s, const char* counter,
                               const std::function<MakerAnswer(const Request&)>& answer) {
    Serve(r, s, [&](const Request& req, bool) {
      Count(counter);
      return toReply(answer(req));
    });
  };
  // Files: a cut one is announced in full and broken off part-way whatever
  // faults are set, since the cut is the point.
  auto file = [this, toReply](const Request& r, Response& s, const char* counter,
                              MakerAnswer answer) {
    // A cut file skips Serve and its faults and is answered at once.
    if (answer.cut) {
      Count(counter);
      SendCut(s, std::move(answer.body), answer.contentType);
      return;
    }
    Serve(r, s, [&](const Request&, bool) {
      Count(counter);
      return toReply(std::move(answer));
    });
  };
  // Each maker route counts under its own name; only the log-on also gets the base address.
  server_.Get("/logon.php", [this, maker](const Request& r, Response& s) {
    maker(r, s, "logon",
          [this](const Request& req) { return maker_->Logon(Params(req), Base(req)); });
  });
  server_.Get("/token_refresh.php", [this, maker](const Request& r, Response& s) {
    maker(r, s, "tokenRefresh",
          [this](const Request& req) { return maker_->TokenRefresh(Params(req)); });
  });
  server_.Get("/logoff.php", [this, maker](const Request& r, Response& s) {
    maker(r, s, "logoff", [this](const Request& req) { return maker_->Logoff(Params(req)); });
  });
  server_.Get("/urldef.php", [this, maker](const Request& r, Response& s) {
    maker(r, s, "urlSchema", [this](const Request&) { return maker_->UrlSchema(); });
  });
  auto intro = [this](const Request& r, Response& s) {
    Serve(r, s, [this](const Request& req, bool) {
      Reply reply;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = maker_->IntroPage(Base(req));
      return reply;
    });
  };
  server_.Get("/intro.php", intro);
  // The root serves the same intro page.
  server_.Get("/", intro);
  // Only letters before ".mod" reach ModuleFile, so the name can hold no slash.
  server_.Get(R"(/modules/([A-Za-z]+\.mod))", [this, file](const Request& r, Response& s) {
    file(r, s, "module", maker_->ModuleFile(r.matches[1]));
  });
  // Download names are limited to letters, digits, '_', '.' and '-', so none contains a slash.
  server_.Get(R"(/download/([A-Za-z0-9_.\-]+))", [this, file](const Request& r, Response& s) {
    file(r, s, "download", maker_->Download(r.matches[1]));
  });
  server_.Get(R"(/pics/(.+))", [this](const Request& r, Response& s) {
    Serve(r, s, [this](const Request& req, bool) {
      Reply reply;
      reply.compressible = false;
      Count("pictures");
      // All of the path after /pics/ goes to PictureStore; any address it refuses becomes a 404.
      if (auto picture = pictures_.Get(req.matches[1])) {
        reply.contentType = picture->contentType;
        reply.body = picture->bytes;
        // A picture depends only on its address, so clients may keep it for a day.
        reply.headers.emplace_back("Cache-Control", "max-age=86400");
      } else {
        reply.status = 404;
        reply.body = "No such picture.\n";
      }
      return reply;
    });
  });
  // eBay's web pages, read by the client's page readers and shown in its
  // browser: items, result lists, a seller's items, feedback profiles.
  auto pages = std::make_shared<WebPages>(*catalogue_, *clock_);
  auto send = [this](const Request& r, Response& s, const char* name,
                     const std::function<WebPage(const Request&)>& build) {
    Serve(r, s, [&](const Request& req, bool) {
      Count("pages");
      Count(std::string("page:") + name);
      WebPage p = build(req);
      Reply reply;
      reply.status = p.status;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = std::move(p.html);
      return reply;
    });
  };
  using Build = WebPage (WebPages::*)(const PageParams&, const std::string&) const;
  auto page = [this, pages, send](const Request& r, Response& s, const char* name, Build build) {
    // Calls the WebPages member the route chose with one value per parameter name and the base
    // address.
    send(r, s, name, [&](const Request& req) { return ((*pages).*build)(Params(req), Base(req)); });
  };
  auto item = [page](const Request& r, Response& s) { page(r, s, "item", &WebPages::Item); };
  server_.Get("/itm", item);
  server_.Get(R"(/itm/[^/]*)", item);  // the addresses with the title in them
  server_.Get(R"(/ws/eBayISAPI\.dll)", [this, page](const Request& r, Response& s) {
    // Only ViewItem is answered; any other command gets the not-found page, counted under pages
    // but with no page: counter.
    if (r.has_param("ViewItem")) {
      page(r, s, "item", &WebPages::Item);
      return;
    }
    Serve(r, s, [this](const Request& req, bool) {
      Count("pages");
      Reply reply;
      reply.status = 404;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = WebPages::NotFound(Base(req)).html;
      return reply;
    });
  });
  server_.Get(R"(/sch/i\.html)",
              [page](const Request& r, Response& s) { page(r, s, "results", &WebPages::Results); });
  // The product finder's searches: check boxes send a name more than once.
  server_.Get(R"(/sch/attr\.html)", [this, pages, send](const Request& r, Response& s) {
    send(r, s, "attributes", [&](const Request& req) {
      // The full pair list is passed here, not Params, which would keep just one value per name.
      return pages->Attributes(PageParamList(req.params.begin(), req.params.end()), Base(req));
    });
  });
  server_.Get("/sch/seller",
              [page](const Request& r, Response& s) { page(r, s, "seller", &WebPages::Seller); });
  server_.Get("/feedback", [page](const Request& r, Response& s) {
    page(r, s, "feedback", &WebPages::Feedback);
  });
  server_.Get("/watch",
              [page](const Request& r, Response& s) { page(r, s, "watch", &WebPages::Watch); });
  server_.Get(R"(/img/fb/([A-Za-z0-9_.]+))", [this](const Request& r, Response& s) {
    Serve(r, s, [this](const Request& req, bool) {
      Reply reply;
      reply.compressible = false;
      Count("icons");
      // A null result means an unknown icon, answered with 404.
      if (const std::string* gif = WebPages::Icon(req.matches[1])) {
        reply.contentType = "image/gif";
        reply.body = *gif;
        reply.headers.emplace_back("Cache-Control", "max-age=86400");
      } else {
        reply.status = 404;
        reply.body = "No such picture.\n";
      }
      return reply;
    });
  });
  server_.Get("/partner", [this](const Request& r, Response& s) {
    Serve(r, s, [this](const Request& req, bool) {
      // Partner links only lead back into the sandbox: no open redirect.
      Reply reply;
      std::string target = req.get_param_value("mpre");
      // rfind at position 0 succeeds only when the target begins with this server's own base
      // address.
      if (!target.empty() && target.rfind(Base(req), 0) == 0) {
        reply.status = 302;
        reply.headers.emplace_back("Location", target);
      } else {
        reply.status = 400;
        reply.body = "Unknown partner target.\n";
      }
      return reply;
    });
  });

  // The body of the last (or, with back=N, an earlier) call of a name:
  // /sandbox/requests?call=FindItemsAdvanced
  server_.Get("/sandbox/requests", [this](const Request& r, Response& s) {
    size_t back = 0;
    try {
      // A non-numeric back makes stoul throw, and that request gets 400 with no body.
      back = r.has_param("back") ? std::stoul(r.get_param_value("back")) : 0;
    } catch (...) {
      s.status = 400;
      return;
    }
    const std::string body = LastRequest(r.get_param_value("call"), back);
    // An empty result is answered as 404 with an empty body.
    if (body.empty()) s.status = 404;
    s.set_content(body, "text/xml;charset=utf-8");
  });
  server_.Get("/sandbox/state", [this](const Request&, Response& s) {
    s.set_content(StateJson(), "application/json");
  });
  // The maker's case: GET names it, POST /sandbox/maker?case=NAME switches it.
  server_.Get("/sandbox/maker", [this](const Request&, Response& s) {
    s.set_content(MakerServer::CaseName(maker_->Case()), "text/plain");
  });
  server_.Post("/sandbox/maker", [this](const Request& req, Response& s) {
    MakerCase c = MakerCase::Normal;
    const std::string name = req.get_param_value("case");
    // On an unknown name the case stays as it was and the valid names are listed.
    if (!MakerServer::CaseFromName(name, c)) {
      s.status = 400;
      s.set_content(
          "unknown maker case \"" + name + "\"; one of: " + MakerServer::CaseNames() + "\n",
          "text/plain");
      return;
    }
    maker_->SetCase(c);
    s.set_content(MakerServer::CaseName(c), "text/plain");
  });
  server_.Get("/sandbox/faults", [this](const Request&, Response& s) {
    s.set_content(faults_.Rules() + "\n", "text/plain");
  });
  server_.Post("/sandbox/faults", [this](const Request& req, Response& s) {
    std::string error;
    // The whole body is the rule text; Set reports a problem through error, which is sent back
    // with 400.
    if (faults_.Set(req.body, error)) {
      s.set_content("ok\n", "text/plain");
    } else {
      s.status = 400;
      s.set_content(error + "\n", "text/plain");
    }
  });
  server_.Post("/sandbox/clock", [this](const Request& req, Response& s) {
    double seconds = 0;
    // Accepts 0 to 1e9 seconds; the conversion to milliseconds truncates, so 1.5 advances 1500 ms
    // and 1.0004 advances 1 ms.
    if (!TextUtil::ParseDecimal(req.get_param_value("advance"), seconds) || seconds < 0 ||
        seconds > 1e9) {
      s.status = 400;
      s.set_content("advance=SECONDS (0 or more) expected\n", "text/plain");
      return;
    }
    clock_->Advance(static_cast<int64_t>(seconds * 1000));
    s.set_content(StateJson(), "application/json");
  });
}

// Builds the JSON by hand: field writes its name unescaped, so only fixed names go there, while
// quoted escapes free text.
std::string SandboxServer::StateJson() const {
  std::string j = "{";
  auto field = [&j](const std::string& name, const std::string& raw) {
    // j starts as "{", so a length above 1 means a field is already written and a comma is needed.
    if (j.size() > 1) j += ",";
    j += "\"" + name + "\":" + raw;
  };
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    TextUtil::AppendJsonEscaped(q, text);
    return q + "\"";
  };
  // %g prints a speed of 1 as "1" and 0.5 as "0.5"; elapsed seconds always get three decimals.
  char speed[32], elapsed[32];
  std::snprintf(speed, sizeof speed, "%g", clock_->Speed());
  std::snprintf(elapsed, sizeof elapsed, "%.3f", clock_->ElapsedSeconds());
  field("seed", std::to_string(catalogue_->Seed()));
  field("itemsPerSite", std::to_string(catalogue_->ItemsPerSite()));
  field("sitesGenerated", std::to_string(catalogue_->SitesGenerated()));
  field("categoriesFromFile", categories_ ? "true" : "false");
  field("clock", "{\"origin\":" + quoted(TextUtil::IsoTime(clock_->OriginMs())) +
                     ",\"now\":" + quoted(TextUtil::IsoTime(clock_->NowMs())) +
                     ",\"speed\":" + speed + ",\"elapsedSeconds\":" + elapsed + "}");
  std::string counts = "{\"total\":" + std::to_string(total_.load());
  {
    std::lock_guard<std::mutex> lock(countsMutex_);
    for (const auto& [name, n] : counts_)
      counts += "," + quoted(name) + ":" + std::to_string(n);
  }
  field("requests", counts + "}");
  std::string fired = "{";
  // One entry per fault kind in enum order, whether or not that kind ever fired.
  for (size_t k = 0; k < static_cast<size_t>(FaultKind::Count); ++k) {
    if (k) fired += ",";
    fired += "\"" + std::string(FaultTable::Name(static_cast<FaultKind>(k))) +
             "\":" + std::to_string(faults_.Fired(static_cast<FaultKind>(k)));
  }
  // The two closing braces end both the fired object and the faults object.
  field("faults", "{\"rules\":" + quoted(faults_.Rules()) + ",\"fired\":" + fired + "}}");
  field("lastViewedCount", std::to_string(maker_->LastViewedCount()));
  field("connectionsAccepted", std::to_string(connections_.Count()));
  field("connectionAcceptMs", connections_.TimesJson());
  return j + "}\n";
}
