/*
 * Talks to the maker's API server. LogOn loads the logon.php answer into FValueList, and
 * ApplyLogOnAnswer, SupplyDefaults, DownloadModules, LoadUrlSchema and PartnerLink all read it
 * through GetValue, so LogOn (or TakeLogOnAnswer) must come first. Address builds every server
 * call from FApiBaseUrl, the version text and the token, so a token or api_server taken from the
 * answer changes every later call, refresh and log-off included. Modules are checked against
 * announced MD5 digests before they are written. The URL schema is a second value list that
 * ExpandUrlSchema turns into links.
 */
#include "core/net/MakerApi.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>

#include "core/app/AtomicFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Pcre.h"
#include "core/app/VersionInfo.h"
#include "core/net/HTTPDownload.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"

namespace {

// The keys whose values are patterns that the program runs against pages.
bool IsPatternKey(const QString& key) {
  // Keys such as "page_count_fetch" count as patterns; SupplyDefaults compiles only these.
  return key.endsWith(QLatin1String("_fetch"));
}

}  // namespace

const QStringList& TMakerApi::ModuleNames() {
  // A function-local static, built once on first call; its order is the order in which
  // DownloadModules checks and fetches.
  static const QStringList names{QStringLiteral("AttributeWorker"), QStringLiteral("EBayCommon")};
  return names;
}

TMakerApi::TMakerApi(THTTPThreadManager& scheduler, QString apiBaseUrl, QObject* parent)
    : QObject(parent), FScheduler(scheduler), FApiBaseUrl(std::move(apiBaseUrl)) {}

void TMakerApi::Status(const QString& key, const QString& argument) {
  if (!OnStatus) return;
  // A null argument selects plain Translate; any non-null one, even an empty string, goes through
  // TranslateFormat as its single argument.
  OnStatus(argument.isNull() ? Translate(key) : TranslateFormat(key, {argument}));
}

QString TMakerApi::Address(const char* page, const QString& query) const {
  // The query opens with "?&", so the caller's query is appended raw and must start with "&", e.g.
  // Address("logon.php", "&user=x") gives base + "logon.php?&version=2.230&token=…&user=x".
  return FApiBaseUrl + QLatin1String(page) + QStringLiteral("?&version=") + Identity.VersionString +
         QStringLiteral("&token=") + Identity.Token + query;
}

std::optional<double> TMakerApi::VersionValue(const QString& text) {
  bool ok = false;
  // A fixed English locale makes "." the decimal point whatever the user's locale; trimming allows
  // surrounding blanks.
  const double value =
      QLocale(QLocale::English, QLocale::UnitedStates).toDouble(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

// --- start-up ---

bool TMakerApi::LogOn() {
  // The values go in as they are: the server expects them unencoded.
  const QString address =
      Address("logon.php", QStringLiteral("&user=") + Identity.EBayUserName +
                               QStringLiteral("&dsid=") + QString::number(Identity.DefaultSiteID));
  // Replaces any earlier answer; Loaded() is the only success test.
  FValueList = THTTPValueList(address, FScheduler, Identity.ModuleUserAgent);
  if (!FValueList.Loaded())
    qWarning("Log-on at the Quarn server failed: %s", qPrintable(FValueList.ErrorText()));
  return FValueList.Loaded();
}

bool TMakerApi::ApplyLogOnAnswer() {
  const QString token = GetValue(QStringLiteral("token"));
  // Each value overrides only when present, so an answer without a token keeps the current one.
  if (!token.isEmpty()) Identity.Token = token;
  const QString server = GetValue(QStringLiteral("api_server"));
  if (!server.isEmpty()) FApiBaseUrl = server;
  const QString message = GetValue(QStringLiteral("message"));
  if (!message.isEmpty() && ShowInformation) ShowInformation(message);

  bool updateWanted = false;
  const QString latest = GetValue(QStringLiteral("latest_version"));
  if (!latest.isEmpty()) {
    // A version the program cannot read is no reason to stop: it is taken
    // for no newer version.
    const std::optional<double> value = VersionValue(latest);
    if (!value) {
      qWarning("The Quarn server announced an unreadable version: %s", qPrintable(latest));
    } else if (*value > Identity.VersionNumber) {
      FLatestVersion = latest;
      FUpdateFile = GetValue(QStringLiteral("update_file"));
      bool sizeOk = false;
      const qint64 size = GetValue(QStringLiteral("update_file_size")).toLongLong(&sizeOk);
      // A size that is missing, unreadable or not positive is kept as -1.
      FUpdateFileSize = sizeOk && size > 0 ? size : -1;
      // Lower-cased and trimmed so it compares with a lower-case hex digest.
      FUpdateFileMd5 = GetValue(QStringLiteral("update_file_md5")).trimmed().toLower();
      const QString beta = TVersionInfo{latest}.BetaText();
      const QString text =
          TranslateFormat(QStringLiteral("UCL_MSG_NEW_QUARN_VERSION"), {*value, beta});
      // Without an AskYesNo hook the answer is No, but the update fields above stay set.
      updateWanted = AskYesNo && AskYesNo(Translate(QStringLiteral("UCL_TITLE")), text);
    }
  }
  const QString katVersion = GetValue(QStringLiteral("kat_version"));
  if (!katVersion.isEmpty()) {
    FKatVersion = katVersion;
    bool localOk = false, newOk = false;
    const qint64 local = Identity.LocalCatVersion.trimmed().toLongLong(&localOk);
    const qint64 newest = katVersion.trimmed().toLongLong(&newOk);
    // Asks only when the local version is set, both texts are whole numbers and the local one is
    // smaller, e.g. "12" against "13". The answer does not change the result.
    if (!Identity.LocalCatVersion.isEmpty() && localOk && newOk && local < newest && AskYesNo)
      AskYesNo(Translate(QStringLiteral("UCL_TITLE")),
               Translate(QStringLiteral("UCL_MSG_NEW_CAT_VERSION")));
  }
  return updateWanted;
}

void TMakerApi::SupplyDefaults() {
  // The default goes into the value list itself, so later readers of page_count_fetch find it, and
  // the check below compiles it too.
  if (GetValue(QStringLiteral("page_count_fetch")).isEmpty())
    FValueList.SetValue(QStringLiteral("page_count_fetch"),
                        QString::fromLatin1(kDefaultPageCountPattern));
  // The patterns are the server's: one that does not compile is noted here,
  // and its readers find nothing with it.
  const QHash<QString, QString> values = FValueList.CopyValues();
  // Iterates a copy of the values; a pattern that fails only gets a log line and stays in the
  // list.
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (!IsPatternKey(it.key())) continue;
    TPcre check;
    if (!check.Compile(it.value().toUtf8(), unsigned(TPcre::TOption::Utf)))
      qWarning("The Quarn server's pattern %s does not compile: %s", qPrintable(it.key()),
               qPrintable(check.ErrorText()));
  }
}

bool TMakerApi::DownloadModule(const QString& name, THTTPDownload& download) {
  // e.g. "mod_AttributeWorker_source" and "mod_AttributeWorker_hash".
  const QString source = GetValue(QStringLiteral("mod_") + name + QStringLiteral("_source"));
  const QString hash = GetValue(QStringLiteral("mod_") + name + QStringLiteral("_hash")).toLower();
  // No announced source: false without a download, which DownloadModules reports as a failed load.
  if (source.isEmpty()) return false;
  if (!download.Get(source)) {
    qWarning("Module %s: %s", qPrintable(name), qPrintable(download.ErrorText()));
    return false;
  }
  // A module that is not the announced one (cut short, or changed on the
  // way) would run code nobody meant to ship: the old file stays.
  const QByteArray digest =
      QCryptographicHash::hash(download.Body(), QCryptographicHash::Md5).toHex();
  // toHex gives lower-case digits, hence the lower-cased hash above; an empty or missing hash
  // never matches, so the file is not written.
  if (QString::fromLatin1(digest) != hash) {
    qWarning("Module %s: the download does not match its checksum", qPrintable(name));
    return false;
  }
  QString error;
  if (!AtomicFile::Write(ModulesFolder + name + QStringLiteral(".mod"), download.Body(), &error)) {
    qWarning("Module %s: %s", qPrintable(name), qPrintable(error));
    return false;
  }
  return true;
}

void TMakerApi::DownloadModules() {
  // Made only when a module actually needs fetching, then reused for the rest.
  std::unique_ptr<THTTPDownload> download;
  for (const QString& name : ModuleNames()) {
    const QString file = ModulesFolder + name + QStringLiteral(".mod");
    const QString hash = GetValue(QStringLiteral("mod_") + name + QStringLiteral("_hash"));
    QFile existing(file);
    // A missing or unreadable file skips the comparison and is fetched.
    if (existing.open(QIODevice::ReadOnly)) {
      const QByteArray digest =
          QCryptographicHash::hash(existing.readAll(), QCryptographicHash::Md5).toHex();
      // An empty announced hash never counts as a match.
      if (!hash.isEmpty() && QString::fromLatin1(digest) == hash) continue;
    }
    Status(QStringLiteral("NAG_MODULE"), name);
    if (!download) {
      download = std::make_unique<THTTPDownload>(FScheduler);
      download->Client().UserAgent = Identity.ModuleUserAgent;
      // Bodies over 4 MiB are cut off by the client, which then fails the checksum or the
      // download.
      download->Client().MaxBodyBytes = kMaxModuleBytes;
    }
    // A failed module is reported and the loop goes on with the next one.
    if (!DownloadModule(name, *download) && ShowError)
      ShowError(TranslateFormat(QStringLiteral("MSG_MODULE_LOAD_FAILED"), {name}));
  }
}

void TMakerApi::LoadUrlSchema() {
  // Cleared first, so after a failed load ExpandUrlSchema returns empty for every kind.
  FUrlSchema.clear();
  const QString address = GetValue(QStringLiteral("urldef_file"));
  if (address.isEmpty()) {
    if (ShowError) ShowError(Translate(QStringLiteral("MSG_URL_SCHEMA_UNDEFINED")));
    return;
  }
  // Fetched from the answer's address as given, without Address's version and token.
  const THTTPValueList schema(address, FScheduler, Identity.ModuleUserAgent);
  if (!schema.Loaded()) {
    if (ShowError)
      ShowError(TranslateFormat(QStringLiteral("MSG_URL_SCHEMA_LOAD_FAILED"), {address}));
    return;
  }
  FUrlSchema = schema.CopyValues();
}

// --- while running ---

void TMakerApi::RefreshToken() {
  THTTPThreadData call;
  // cl carries the listings counted by CountViewed since the last successful refresh.
  call.URL = Address("token_refresh.php", QStringLiteral("&cl=") + QString::number(FViewedCount));
  call.OnPrepare = &THTTPThreadManager::ConfigurePing;
  call.KeepBinary = false;
  call.Priority = 1;
  call.Owner = this;
  call.OnDone = [this](THTTPThread& worker) {
    const bool ok = worker.Completed();
    // The count is reset only on success, so after a failed refresh it goes with the next one.
    if (ok) FViewedCount = 0;
    // Emitted on success and failure alike.
    Q_EMIT TokenRefreshed(ok);
  };
  FScheduler.Enqueue(std::move(call));
}

void TMakerApi::LogOff() {
  THTTPDownload download(FScheduler);
  download.Client().UserAgent = Identity.ModuleUserAgent;
  // A server that does not answer must not hold the program open for long.
  download.Client().ConnectTimeoutMs = 5000;
  download.Client().ReadTimeoutMs = 5000;
  // The result is ignored: nothing follows the log-off at close.
  download.Get(Address("logoff.php", QStringLiteral("&cl=") + QString::number(FViewedCount)));
}

// --- links ---

QByteArray TMakerApi::QueryEncode(const QString& value) {
  // Every printable character but "*#%<> []" stays as it is: the server's
  // address schema expects its values that way.
  static const QByteArray kept = [] {
    QByteArray printable;
    // Printable ASCII from "!" to "~" minus the seven listed; a space is outside the range and
    // becomes "%20", e.g. "a b[1]" gives "a%20b%5B1%5D".
    for (char c = 33; c <= 126; ++c)
      if (!QByteArrayView("*#%<>[]").contains(c)) printable += c;
    return printable;
  }();
  // UTF-8 first, so a non-ASCII character becomes byte escapes, e.g. "ä" gives "%C3%A4".
  return value.toUtf8().toPercentEncoding(kept);
}

QByteArray TMakerApi::FormEncode(const QString& value) {
  // A form's encoding: letters, digits and "*-.@_" stay, a space is "+"
  // (a "%" of the value itself is "%25", so no "%20" is the value's own).
  return value.toUtf8().toPercentEncoding("*@", "~").replace("%20", "+");
}

QString TMakerApi::ExpandUrlSchema(const QString& kind,
                                   const QList<QPair<QString, QString>>& parameters) const {
  const QString base = QStringLiteral("BASE_") + kind;
  // A kind without BASE_ gives empty without a warning.
  if (!FUrlSchema.contains(base)) return QString();
  const auto part = [&](const char* suffix) -> std::optional<QString> {
    const QString key = base + QLatin1String(suffix);
    if (!FUrlSchema.contains(key)) return std::nullopt;
    return FUrlSchema.value(key);
  };
  // The three parts must exist, but each may be an empty string.
  const std::optional<QString> first = part("_FIRST"), assign = part("_ASS"), amp = part("_AMP");
  if (!first || !assign || !amp) {
    // The server's schema is incomplete: no address rather than a wrong one.
    qWarning("The address schema lacks a part of %s", qPrintable(base));
    return QString();
  }
  QString result = FUrlSchema.value(base) + *first;
  result.replace(QLatin1String("%%API_SERVER%%"), FApiBaseUrl);
  bool appended = false;
  for (const auto& [name, given] : parameters) {
    const QString paramKey = QStringLiteral("PARAM_") + kind + QLatin1Char('_') + name;
    // Parameters the schema does not name are skipped silently.
    if (!FUrlSchema.contains(paramKey)) continue;
    QString value = given;
    const QString valueKey =
        QStringLiteral("VALUE_") + kind + QLatin1Char('_') + name + QLatin1Char('-') + given;
    // A VALUE_ entry maps the given value to the schema's own, which is encoded as well.
    if (FUrlSchema.contains(valueKey)) value = FUrlSchema.value(valueKey);
    result += FUrlSchema.value(paramKey) + *assign + QString::fromLatin1(QueryEncode(value)) + *amp;
    appended = true;
  }
  // Chopped only after a parameter, so a first part that ends like the separator stays whole.
  if (appended && !amp->isEmpty() && result.endsWith(*amp)) result.chop(amp->size());
  return result;
}

QString TMakerApi::PartnerLink(const QString& address, int siteID) const {
  // The site's prefix, e.g. "partner_link_77", wins over the general one.
  QString prefix = GetValue(QStringLiteral("partner_link_") + QString::number(siteID));
  if (prefix.isEmpty()) prefix = GetValue(QStringLiteral("partner_link"));
  if (prefix.isEmpty()) return address;
  // The whole address is form-encoded, so its own "?" and "&" do not mix with the prefix's query.
  return prefix + QString::fromLatin1(FormEncode(address));
}
