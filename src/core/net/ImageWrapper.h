#pragma once

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/net/HTTPRequestHandle.h"
#include "core/net/ImageScaler.h"

class THTTPImageWrapper;
class THTTPThread;
class THTTPThreadManager;

// What a caller wants of the picture cache: one picture, as it is or scaled to
// a thumbnail, and the handlers that get it. The cache owns the request from
// RequestImage on; the handlers get it back and it is freed after them.
struct THTTPImageRequest {
  // The file in the cache folder: the scaled JPEG when Resize is on, else the original.
  using TFileReadyHandler = std::function<void(THTTPImageWrapper& cache, THTTPImageRequest& request,
                                               const QString& file)>;
  // The decoded picture; the bitmap exists only during the call (see TImageBitmap).
  using TBitmapReadyHandler = std::function<void(
      THTTPImageWrapper& cache, THTTPImageRequest& request, const TImageBitmap& bitmap)>;
  // The picture could not be had: the download failed, the data is no picture
  // (or too large a one), or a file could not be written. The address may be
  // asked for again; that starts a new download.
  using TFailedHandler = std::function<void(THTTPImageWrapper& cache, THTTPImageRequest& request,
                                            const QString& reason)>;

  // The picture's address.
  QString URL;
  // Passed to the scheduler as the download's tag (the callers put the item number).
  QString Tag;
  // On: a Width x Height thumbnail is wanted (white borders, picture centred).
  bool Resize = false;
  qint32 Width = 0;
  qint32 Height = 0;
  // The object the request belongs to: when it is destroyed, or its requests
  // are withdrawn from the scheduler (THTTPThreadManager::CancelOwner), the
  // request goes without any handler call. nullptr: nobody's.
  QObject* Owner = nullptr;
  // Any of the three may be empty; both ready handlers run when both are set,
  // the file first.
  TFileReadyHandler OnFileReady;
  TBitmapReadyHandler OnBitmapReady;
  TFailedHandler OnFailed;
};

// Scales one picture file to a thumbnail file on a thread of the cache's pool,
// then hands the result to the cache on the cache's thread. Frees itself.
class TImageResizeThread : public QRunnable {
 public:
  TImageResizeThread(THTTPImageWrapper& cache, QString source, QString target, int width,
                     int height);

  void run() override;

  const QString& Source() const { return FSource; }
  const QString& Target() const { return FTarget; }
  // On once the target file has been written.
  bool Success() const { return FSuccess; }

 private:
  THTTPImageWrapper* FCache;
  QString FSource;
  QString FTarget;
  int FWidth;
  int FHeight;
  bool FSuccess = false;
  QString FError;
};

// The picture cache. Pictures are downloaded once per address through the
// scheduler (priority 3, 15 s read time-out, queued under the owner of the
// first request that needs them) and kept as files in the cache folder:
//   original:  MD5 of the address text (32 lower-case hex digits) + the
//              extension of the address's last path segment, e.g. ".jpg"
//   scaled:    the same digest + "_" + width + "x" + height + ".jpg"
// Thumbnails are scaled on a thread pool with libvips and kept beside the
// original. A request whose file exists already is served at once, without a
// download or a thread. Requests waiting for the same address share one
// download and are served from it one after another, the first handed over
// first; when the download fails, every one of them fails, and the next
// request for the address starts a new download. Everything but the scaling
// runs on the thread the cache lives on (the GUI thread), handlers included.
// The cache folder is deleted at close (TCloseDownSequence), so the files are
// those of one run.
class THTTPImageWrapper : public QObject {
  Q_OBJECT

 public:
  // The lowest: search pages and detail batches go first.
  static constexpr quint8 kDownloadPriority = 1;
  static constexpr int kReadTimeoutMs = 15000;
  // Larger downloads fail.
  static constexpr qint64 kMaxPictureBytes = 32LL * 1024 * 1024;

  // A cache that downloads through scheduler; SetCacheFolder before the first request.
  explicit THTTPImageWrapper(THTTPThreadManager& scheduler, QObject* parent = nullptr);
  // Closes (see Close).
  ~THTTPImageWrapper() override;

  // Stores the folder (with a trailing "/"); it is made when first needed.
  void SetCacheFolder(const QString& folder);
  // The folder the files go to; the program's cache folder when none was set
  // and the cache follows it (the process-wide one does).
  QString CacheFolder() const;
  void FollowProgramCacheFolder(bool follow) { FFollowsProgram = follow; }

  // Hands a request over (see THTTPImageRequest). Its handlers run later, or
  // before this returns when its file exists already (or the request is unusable:
  // no address, no or too large a size).
  void RequestImage(THTTPImageRequest request);
  // Withdraws the owner's requests without any handler call, and its picture
  // downloads that nobody else waits for. Withdrawing the owner's requests
  // from the scheduler, or destroying the owner, does the same.
  void CancelOwner(QObject* owner);
  // Stops for good: withdraws every request and download without handler calls
  // and waits for the scaling under way. Later requests are dropped. Run by the
  // close-down before the cache folder goes.
  void Close();
  bool IsClosed() const { return FClosed; }
  // Takes requests again after Close: the program's window opens anew in the
  // same process (a new run of the start-up).
  void Open() { FClosed = false; }

  // --- file names ---
  // MD5 of the address text as 32 lower-case hexadecimal digits.
  static QString Digest(const QString& url);
  // ".ext" of the address's last path segment (no query, no fragment; case
  // kept), or empty: no extension, or one that is no file name extension (more
  // than 8 characters, or others than ASCII letters and digits).
  static QString Extension(const QString& url);
  static QString OriginalFileName(const QString& url);
  static QString ScaledFileName(const QString& url, int width, int height);
  // The same with the cache folder in front.
  QString OriginalPath(const QString& url) const;
  QString ScaledPath(const QString& url, int width, int height) const;

  // --- state ---
  // Requests handed over and not yet served, failed or withdrawn.
  int PendingRequests() const;
  // Downloads queued or running.
  int PendingDownloads() const { return int(FDownloads.size()); }
  // Thumbnails being scaled.
  int ScalingJobs() const { return int(FScaling.size()); }
  // Waits until no thumbnail is being scaled (the results still arrive through the event loop).
  bool WaitForScaling(int ms = -1) { return FPool.waitForDone(ms); }

 private:
  friend class TImageResizeThread;

  struct TEntry {
    THTTPImageRequest Request;
    QPointer<QObject> Guard;  // the owner while it lives
    bool Withdrawn = false;   // withdrawn while its handlers run
  };
  struct TDownload {
    THTTPRequestHandle Handle;
    QObject* Owner = nullptr;
    quint64 Serial = 0;
  };
  // Requests of one address whose original is there, served one after another.
  struct TChain {
    std::deque<TEntry> Entries;
    QString AwaitedTarget;  // the thumbnail the first entry waits for; empty: none
  };

  void WatchOwner(QObject* owner);
  // byScheduler: the owner is being withdrawn from the scheduler (or destroyed) as well.
  void Withdraw(QObject* owner, bool byScheduler);
  void StartDownload(const QString& url, QObject* owner, const QString& tag);
  void DownloadDone(const QString& url, quint64 serial, THTTPThread& worker);
  void ResizeDone(const QString& target, bool success, const QString& error);
  quint64 NewChain(std::deque<TEntry> entries);
  void Process(quint64 chain);
  void PostProcessing();
  void Deliver(TEntry& entry, const QString& file);
  void Fail(TEntry& entry, const QString& reason);
  bool Alive(const TEntry& entry) const;

  QPointer<THTTPThreadManager> FScheduler;
  QString FCacheFolder;
  bool FFollowsProgram = false;
  bool FClosed = false;
  // Requests waiting for their address's download, in hand-over order.
  std::unordered_map<QString, std::deque<TEntry>> FWaiting;
  std::unordered_map<QString, TDownload> FDownloads;
  std::map<quint64, TChain> FChains;
  // Thumbnails being scaled, and the chains waiting for each.
  std::unordered_map<QString, std::vector<quint64>> FScaling;
  // Entries whose handlers run now (innermost last).
  std::vector<TEntry*> FDelivering;
  QSet<QObject*> FWatchedOwners;
  quint64 FNextSerial = 1;
  bool FProcessingPosted = false;
  QThreadPool FPool;
};

// The process-wide picture cache, created on first use (on the GUI thread,
// after the application object exists): downloads through HTTPThreadManager(),
// keeps its files in the program's cache folder and closes when the close-down
// deletes that folder.
THTTPImageWrapper& HTTPImageWrapper();
