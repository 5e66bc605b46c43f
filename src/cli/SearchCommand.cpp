// "quarn-cli search": a real search through the scheduler, the way a search tab
// runs it: pages of a sequence, then the details of every listing.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

#include "cli/CliCommand.h"
#include "core/app/AppCore.h"
#include "core/net/HTTPThreadManager.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchSession.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/ISODateTime.h"
#include "core/shopping/ItemJson.h"
#include "core/shopping/SellerSearchRequest.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"
#include "core/shopping/ShoppingListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"

namespace {

// Site starts at -2, a value ParseOptions never accepts, so --site must be given. One page and 120
// seconds are the defaults.
struct TSearchOptions {
  QString Endpoint;
  int Site = -2;
  QString Keywords;
  QByteArray Category;
  QString Seller;
  int Pages = 1;
  bool Json = false;
  int TimeoutSeconds = 120;
};

// Bad arguments exit with 1 here, while the categories command uses 2.
int Usage(const char* problem) {
  std::fprintf(stderr, "quarn-cli search: %s\n", problem);
  std::fprintf(stderr,
               "usage: quarn-cli search --endpoint URL --site N [--keywords TEXT] [--category ID]"
               " [--seller NAME] [--pages N] [--json] [--timeout SECONDS]\n");
  return 1;
}

// --json is the only option without a value; every other option is read with the argument after
// it. After the loop the checks run in order and only the first failure is reported. For example,
// "--seller x --keywords y" fails as a seller search with keywords.
bool ParseOptions(const QStringList& args, TSearchOptions& o, QString& problem) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--json")) {
      o.Json = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      problem = QStringLiteral("missing value for ") + a;
      return false;
    }
    const QString v = args[++i];
    bool ok = true;
    if (a == QLatin1String("--endpoint"))
      o.Endpoint = v;
    else if (a == QLatin1String("--site"))
      o.Site = v.toInt(&ok);
    else if (a == QLatin1String("--keywords"))
      o.Keywords = v;
    else if (a == QLatin1String("--category"))
      o.Category = v.toUtf8();
    else if (a == QLatin1String("--seller"))
      o.Seller = v;
    else if (a == QLatin1String("--pages"))
      o.Pages = v.toInt(&ok);
    else if (a == QLatin1String("--timeout"))
      o.TimeoutSeconds = v.toInt(&ok);
    else {
      problem = QStringLiteral("unknown option ") + a;
      return false;
    }
    if (!ok) {
      problem = QStringLiteral("not a number: ") + v;
      return false;
    }
  }
  if (o.Endpoint.isEmpty())
    problem = QStringLiteral("--endpoint is required");
  else if (o.Site < 0)
    problem = QStringLiteral("--site is required (an eBay site id, 0 or more)");
  else if (o.Pages < 1 || o.Pages > 100)
    problem = QStringLiteral("--pages must be 1 to 100");
  else if (o.TimeoutSeconds < 1)
    problem = QStringLiteral("--timeout must be positive");
  else if (!o.Seller.isEmpty() && (!o.Keywords.isEmpty() || !o.Category.isEmpty()))
    problem =
        QStringLiteral("--seller searches a seller's listings; it takes no keywords or category");
  else if (o.Seller.isEmpty() && o.Keywords.isEmpty() && o.Category.isEmpty())
    problem = QStringLiteral("give --keywords, --category or --seller");
  return problem.isEmpty();
}

// The search as an action, as a tab keeps it; the session adds what a tab
// asks for (50 listings per page, details, item specifics, seller data).
TSearchAction BuildAction(const TSearchOptions& o) {
  // A seller search carries only the site and seller; ParseOptions has already refused keywords or
  // a category alongside it.
  if (!o.Seller.isEmpty()) {
    TSellerSearchRequest seller;
    seller.SiteID = o.Site;
    seller.SellerID = o.Seller;
    return TSearchAction(seller);
  }
  TAdvancedSearchRequest advanced;
  advanced.SiteID = o.Site;
  advanced.QueryKeywords = o.Keywords;
  advanced.CategoryID = o.Category;
  return TSearchAction(advanced);
}

// With --json the listing is one compact JSON line. Otherwise it is a fixed-width row of item id,
// price, currency, bid count, end time and title.
void PrintListing(const TSimpleItem& item, bool json) {
  if (json) {
    const QByteArray line = QJsonDocument(ItemJson::ToJson(item)).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    return;
  }
  // Auctions, and listings whose Buy It Now price is 0, show the current price; all others show
  // the Buy It Now price.
  const TMoney price =
      item.IsAuction() || item.BuyItNowPrice == 0 ? item.CurrentPrice : item.BuyItNowPrice;
  std::printf("%-14s %12s %-3s %3d  %-24s %s\n", item.ItemID().constData(),
              qPrintable(Money::ToText(price)),
              qPrintable(TShoppingEnumTypeConverter::ToText(item.CurrencyID)), int(item.BidCount),
              qPrintable(ISODateTime::ToText(item.EndTime)), qPrintable(item.Title));
}

// Exit codes: 0 every page and detail call answered, 2 nothing but errors,
// 3 timed out, 4 a partial result (some pages or detail calls failed).
int RunSearch(const QStringList& args) {
  TSearchOptions o;
  QString problem;
  if (!ParseOptions(args, o, problem)) return Usage(qPrintable(problem));

  // The endpoint goes into the process-wide core before the listing source and session are built.
  AppCore().ShoppingApiUrl = o.Endpoint;
  InstallShoppingApiAppID();

  auto source = std::make_shared<TShoppingListingSource>(HTTPThreadManager());
  TSearchSettings settings;
  // The number of pages fetched in the sequence is the --pages value (1 to 100).
  settings.SequenceSize = o.Pages;
  // Plain texts for a terminal, whatever the language table holds.
  settings.Text = [](const QString& key, const QVariantList&) { return key; };
  TSearchSession session(source, settings);
  int errors = 0;
  bool timedOut = false;
  // errors counts failed pages and failed detail batches only. Skipped listings and eBay warnings
  // are printed but do not change the exit code.
  QObject::connect(&session, &TSearchSession::PageFailed, [&](int page, const QString& error) {
    ++errors;
    std::fprintf(stderr, "page %d failed: %s\n", page, qPrintable(error));
  });
  QObject::connect(&session, &TSearchSession::DetailsFailed, [&](int count, const QString& error) {
    ++errors;
    std::fprintf(stderr, "details of %d listings failed: %s\n", count, qPrintable(error));
  });
  QObject::connect(&session, &TSearchSession::ItemError, [](const QString& error) {
    std::fprintf(stderr, "listing skipped: %s\n", qPrintable(error));
  });
  QObject::connect(&session, &TSearchSession::Warning, [](const QString& message) {
    std::fprintf(stderr, "warning from eBay: %s\n", qPrintable(message));
  });
  QObject::connect(&session, &TSearchSession::NoResults,
                   [] { std::fprintf(stderr, "no matching listings found\n"); });
  // Whichever comes first ends the event loop: Finished with 0, or the timer with 3 after it sets
  // timedOut.
  QObject::connect(&session, &TSearchSession::Finished, [] { QCoreApplication::exit(0); });
  QTimer::singleShot(o.TimeoutSeconds * 1000, [&] {
    timedOut = true;
    QCoreApplication::exit(3);
  });

  // A refused run exits with 1 before the event loop ever starts.
  if (!session.Run(BuildAction(o))) {
    std::fprintf(stderr, "quarn-cli search: %s\n", qPrintable(session.RefusedReason()));
    return 1;
  }
  // exec blocks until Finished or the timeout. Cancel then stops whatever is still running, as in
  // the timeout case.
  QCoreApplication::exec();
  session.Cancel();

  // Whatever listings were collected are printed, even after a timeout or a partial result.
  const TSimpleItemList& list = session.Items();
  for (int i = 0; i < list.Count(); ++i)
    PrintListing(*list.Items(i), o.Json);
  const TFrameStatus& status = session.Status();
  // The count line goes to stderr, and is left out entirely in JSON mode.
  if (!o.Json)
    std::fprintf(stderr, "%d listings (%d found, %d pages)\n", list.Count(), status.TotalItems,
                 status.TotalPages);
  // A timeout is checked first, so it exits with 3 even when the result is also partial.
  if (timedOut) {
    std::fprintf(stderr, "quarn-cli search: timed out after %d s\n", o.TimeoutSeconds);
    return 3;
  }
  if (session.Partial()) {
    QStringList pages;
    for (int page : session.FailedPages())
      pages << QString::number(page);
    std::fprintf(stderr,
                 "quarn-cli search: partial result: %lld failed pages (%s), %d failed detail "
                 "calls\n",
                 qlonglong(pages.size()), qPrintable(pages.join(QStringLiteral(", "))),
                 session.FailedDetailBatches());
    // 2 when not one listing came back and at least one page or detail call failed; otherwise 4.
    return list.Count() == 0 && errors > 0 ? 2 : 4;
  }
  return 0;
}

const TCliCommand::Registrar kRegistrar(
    {"search", "run a search against a Shopping API endpoint and print the completed listings",
     "--endpoint URL --site N [--keywords TEXT] [--category ID] [--seller NAME] [--pages N]"
     " [--json] [--timeout SECONDS]",
     RunSearch});

}  // namespace
