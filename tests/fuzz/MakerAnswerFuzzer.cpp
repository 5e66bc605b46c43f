// Fuzzes what the program reads from its maker's server: the input is the body
// of a key="value" answer. It is parsed as the log-on answer and steers the
// log-on's checks (token, server, message, the newer version and categories,
// the patterns), its page patterns read a result page as an attribute search
// does, and it is parsed as the URL schema whose addresses are built for every
// kind it names, and its partner links are made. Every sanitizer report and
// every exception is a finding.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/app/VersionInfo.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/HTTPValueList.h"
#include "core/net/MakerApi.h"
#include "core/search/WebResultPage.h"
#include "core/shopping/ListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Fuzz::Fail;

// Kinds and parameters built per input at most.
constexpr qsizetype kMaxKinds = 16;

// A result page as quarn-sandbox serves an attribute search: listings, then
// the page counter and the page's foot.
constexpr char kResultPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stehlampe | eBay</title></head><body>
<ul class="results">
<li><a class="item" href="/itm?item=110000000001">Stehlampe Messing</a> EUR 49,00</li>
<li><a class="item" href="/itm?site=77&amp;item=110000000002">Tischlampe gr&uuml;n</a></li>
<li><a class="item" href="/itm?item=110000000001">Stehlampe Messing</a> (noch einmal)</li>
</ul>
<div class="pager"><span class="pages">Seite 1 von 1.234</span>
<a href="/sch/attr?page=2">Weiter</a></div>
<a class="item" href="/itm?item=990000000009">&Auml;hnliche Artikel</a>
</body></html>
)";

THTTPThreadManager& Scheduler() {
  static THTTPThreadManager scheduler(0);
  return scheduler;
}

TMakerApi::TIdentity Identity() {
  TMakerApi::TIdentity identity;
  identity.VersionString = QStringLiteral("2.230");
  identity.VersionNumber = 2.23;
  identity.Token = QStringLiteral("token");
  identity.LocalCatVersion = QStringLiteral("200901");
  identity.ModuleUserAgent = QStringLiteral("Quarn-Client 2.230");
  return identity;
}

void CheckEncodings(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  const QByteArray query = TMakerApi::QueryEncode(value);
  const QByteArray form = TMakerApi::FormEncode(value);
  for (const char c : query + form)
    if (uchar(c) < 33 || uchar(c) > 126) Fail("an encoded value that is not printable ASCII");
  if (QByteArray::fromPercentEncoding(query) != utf8) Fail("a query-encoded value decodes wrong");
  QByteArray plus = form;
  plus.replace('+', ' ');
  if (QByteArray::fromPercentEncoding(plus) != utf8) Fail("a form-encoded value decodes wrong");
}

void ApplyLogOn(const THTTPValueList& answer) {
  TMakerApi api(Scheduler(), QStringLiteral("http://127.0.0.1:8870/"));
  api.Identity = Identity();
  api.ModulesFolder = Fuzz::ScratchFolder();
  // The user is told everything and agrees to every question.
  api.ShowInformation = [](const QString&) {};
  api.ShowError = [](const QString&) {};
  api.AskYesNo = [](const QString&, const QString&) { return true; };
  api.TakeLogOnAnswer(answer);
  (void)api.ApplyLogOnAnswer();
  api.SupplyDefaults();
  if (api.GetValue(QStringLiteral("page_count_fetch")).isEmpty())
    Fail("no page counter pattern after the defaults");
  if (api.UpdateFileSize() == 0 || api.UpdateFileSize() < -1) Fail("an update of no size");
  if (!api.LatestVersion().isEmpty()) {
    const TVersionInfo version{api.LatestVersion()};
    (void)version.BetaText().size();
    (void)version.DisplayedVersion().size();
    (void)version.VersionNumber();
  }
  (void)TMakerApi::VersionValue(api.GetValue(QStringLiteral("latest_version")));

  // The answer's patterns over a result page, as a search session reads it.
  const TWebResultReader reader(api.GetValue(QStringLiteral("page_count_fetch")),
                                api.GetValue(QStringLiteral("item_number_from_list_fetch")));
  TListingPage page;
  reader.Read(QByteArray(kResultPage), page);
  const QSet<QByteArray> unique(page.ItemIDs.begin(), page.ItemIDs.end());
  if (unique.size() != page.ItemIDs.size()) Fail("a result page names a listing twice");
  if (!reader.ItemPatternProblem().isEmpty() && !page.ItemIDs.isEmpty())
    Fail("listings read with an unusable pattern");

  // Partner links of the sites the answer names, and of others.
  QList<int> sites{-1, 0, 77};
  for (const QString& key : answer.CopyValues().keys()) {
    if (!key.startsWith(QLatin1String("partner_link_"))) continue;
    bool ok = false;
    const int site = key.mid(13).toInt(&ok);
    if (ok && sites.size() < kMaxKinds) sites << site;
  }
  for (const int site : sites)
    (void)api.PartnerLink(QStringLiteral("http://127.0.0.1:8870/itm?item=1&x=a b"), site).size();
}

// The answer as the URL schema: an address of every kind it names, with every
// parameter it knows for that kind and values of its own list.
void ExpandSchema(const THTTPValueList& answer) {
  TMakerApi api(Scheduler(), QStringLiteral("http://127.0.0.1:8870/"));
  const QHash<QString, QString> schema = answer.CopyValues();
  api.TakeUrlSchema(schema);
  QStringList kinds{QStringLiteral("BEWERTUNG"), QStringLiteral("SELLER")};
  for (auto it = schema.cbegin(); it != schema.cend(); ++it)
    if (it.key().startsWith(QLatin1String("BASE_")) && kinds.size() < kMaxKinds)
      kinds << it.key().mid(5);
  const QStringList given{QStringLiteral("200"), QStringLiteral("Grüße & mehr"),
                          QStringLiteral("a b#c%d")};
  for (const QString& kind : kinds) {
    QList<QPair<QString, QString>> parameters;
    const QString prefix = QStringLiteral("PARAM_") + kind + QLatin1Char('_');
    for (auto it = schema.cbegin(); it != schema.cend() && parameters.size() < kMaxKinds; ++it)
      if (it.key().startsWith(prefix))
        parameters.append({it.key().mid(prefix.size()), given[parameters.size() % given.size()]});
    const QString address = api.ExpandUrlSchema(kind, parameters);
    if (!address.isEmpty() && !schema.contains(QStringLiteral("BASE_") + kind))
      Fail("an address of a kind the schema does not name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::Setup();
  Fuzz::LoadProgramTexts();
  Fuzz::ScratchFolder();
  Scheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  THTTPValueList answer;
  const bool loaded = answer.Parse(body);
  if (loaded != answer.Loaded() || loaded != (answer.Count() > 0))
    Fail("an answer is loaded without pairs or has pairs without being loaded");
  if (!loaded && answer.ErrorText().isEmpty()) Fail("an answer without pairs and without error");
  const QHash<QString, QString> values = answer.CopyValues();
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (it.key().isEmpty()) Fail("a pair without a key");
    if (answer.GetValue(it.key()) != it.value()) Fail("a key's value differs from the copy's");
  }
  for (const QString& value : values.values().mid(0, kMaxKinds))
    CheckEncodings(value);
  CheckEncodings(QString::fromUtf8(body.left(256)));
  ApplyLogOn(answer);
  ExpandSchema(answer);
  return 0;
}
