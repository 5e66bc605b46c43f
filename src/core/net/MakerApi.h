#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

#include "core/net/HTTPValueList.h"

class THTTPThreadManager;

// The program's side of its maker's API server: the log-on at start-up and
// what its answer steers (token, server address, news, the newer program and
// category versions, scraping patterns, the two script modules, the URL
// schema and partner links), the token refresh every minute while the
// program runs, and the log-off at close. Blocking calls (log-on, modules,
// schema, log-off) run on the calling thread; the refresh goes through the
// scheduler. What the user is told or asked goes through the hooks, so the
// rules run without a window.
class TMakerApi : public QObject {
  Q_OBJECT
 public:
  // Who is logging on; read when a call is made.
  struct TIdentity {
    QString VersionString;  // e.g. "2.230"
    double VersionNumber = 0;
    QString Token;
    QString EBayUserName;
    int DefaultSiteID = 77;
    QString LocalCatVersion;  // empty: no category check
    QString ModuleUserAgent;  // "Quarn-Client " + VersionString
  };
  // The pattern that finds the page count on a result page when the server gives none.
  static constexpr const char* kDefaultPageCountPattern = R"(>\s*Seite\b.*?[\d\.]+.*?([\d\.]+))";
  static constexpr int kTokenRefreshMs = 60000;
  // The script modules, in the order they are checked.
  static const QStringList& ModuleNames();
  // Largest module file accepted.
  static constexpr qint64 kMaxModuleBytes = 4 * 1024 * 1024;

  TMakerApi(THTTPThreadManager& scheduler, QString apiBaseUrl, QObject* parent = nullptr);

  TIdentity Identity;
  // Where the modules are kept (ending in "/"): the common folder of a
  // program folder, the user's data folder of an installed program.
  QString ModulesFolder;

  // --- hooks (unset: nothing is shown; questions answer No) ---
  std::function<void(const QString& text)> OnStatus;
  std::function<void(const QString& text)> ShowInformation;
  std::function<void(const QString& text)> ShowError;
  std::function<bool(const QString& caption, const QString& text)> AskYesNo;

  // --- start-up ---
  // Logs on; the answer becomes ValueList(). False: no answer, or no pair in it.
  bool LogOn();
  // Token, server address, message, update and category checks. Returns
  // whether the user asked for the update.
  bool ApplyLogOnAnswer();
  // The page-count pattern's default when the answer has none; the server's
  // patterns are checked (one that does not compile is reported in the log).
  void SupplyDefaults();
  // Fetches each module whose file is missing or differs from the announced
  // checksum. A download that fails or does not match the checksum leaves
  // the module file as it was and tells the user.
  void DownloadModules();
  void LoadUrlSchema();

  // --- while running ---
  // Queues one token refresh (the main window's timer does this every
  // minute, and waits for TokenRefreshed before it runs again).
  void RefreshToken();
  // A listing was viewed for the first time: counted for the next refresh.
  void CountViewed() { ++FViewedCount; }
  quint32 ViewedCount() const { return FViewedCount; }
  // The last step of the close-down.
  void LogOff();

  // --- what the answer says ---
  // Takes an answer as if the log-on or the schema download had brought it
  // (a replayed answer, tests).
  void TakeLogOnAnswer(THTTPValueList answer) { FValueList = std::move(answer); }
  void TakeUrlSchema(QHash<QString, QString> schema) { FUrlSchema = std::move(schema); }
  const THTTPValueList& ValueList() const { return FValueList; }
  QString GetValue(const QString& key) const { return FValueList.GetValue(key); }
  const QString& Token() const { return Identity.Token; }
  const QString& ApiBaseUrl() const { return FApiBaseUrl; }
  // The newer program version (its text as sent) and where to fetch it;
  // empty when the server announced none.
  const QString& LatestVersion() const { return FLatestVersion; }
  const QString& UpdateFile() const { return FUpdateFile; }
  qint64 UpdateFileSize() const { return FUpdateFileSize; }  // -1: not announced
  const QString& UpdateFileMd5() const { return FUpdateFileMd5; }
  const QString& LatestCategoryVersion() const { return FKatVersion; }
  const QHash<QString, QString>& UrlSchema() const { return FUrlSchema; }

  // The address of link kind `kind` built from the schema; empty without one.
  QString ExpandUrlSchema(const QString& kind,
                          const QList<QPair<QString, QString>>& parameters) const;
  // The address passed through the partner prefix of the site (or the
  // general one); unchanged without a prefix.
  QString PartnerLink(const QString& address, int siteID) const;

  // Query encoding of schema values and form encoding of partner links.
  static QByteArray QueryEncode(const QString& value);
  static QByteArray FormEncode(const QString& value);
  // A version text as a number ("2.240" -> 2.24); nullopt when it is not one.
  static std::optional<double> VersionValue(const QString& text);

 Q_SIGNALS:
  // A token refresh came back (ok: the transfer completed).
  void TokenRefreshed(bool ok);

 private:
  QString Address(const char* page, const QString& query) const;
  bool DownloadModule(const QString& name, class THTTPDownload& download);
  void Status(const QString& key, const QString& argument = QString());

  THTTPThreadManager& FScheduler;
  QString FApiBaseUrl;
  THTTPValueList FValueList;
  QHash<QString, QString> FUrlSchema;
  QString FLatestVersion, FUpdateFile, FUpdateFileMd5, FKatVersion;
  qint64 FUpdateFileSize = -1;
  quint32 FViewedCount = 0;
};
