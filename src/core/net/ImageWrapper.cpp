#include "core/net/ImageWrapper.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <exception>

#include "core/app/AppCore.h"
#include "core/app/AtomicFile.h"
#include "core/app/CloseDownSequence.h"
#include "core/app/Folders.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"

namespace {

Q_LOGGING_CATEGORY(lcPictures, "quarn.net.pictures")

// Extensions longer than this are taken for part of the name.
constexpr int kMaxExtensionLength = 8;

// Runs a caller's handler: one that throws must not take the cache's
// bookkeeping (or the event loop) with it.
template <typename F>
void RunHandler(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    qCWarning(lcPictures) << what << "handler failed:" << e.what();
  } catch (...) {
    qCWarning(lcPictures) << what << "handler failed with an unknown error";
  }
}

bool IsExtensionCharacter(QChar c) {
  return c.unicode() < 128 && c.isLetterOrNumber();
}

}  // namespace

// --- the scaling task ---

TImageResizeThread::TImageResizeThread(THTTPImageWrapper& cache, QString source, QString target,
                                       int width, int height)
    : FCache(&cache),
      FSource(std::move(source)),
      FTarget(std::move(target)),
      FWidth(width),
      FHeight(height) {
  setAutoDelete(true);
}

void TImageResizeThread::run() {
  FSuccess = ImageScaler::ScaleToFile(FSource, FTarget, FWidth, FHeight, &FError) ==
             ImageScaler::TResult::Ok;
  // The cache waits for its pool before it goes, so it is still there; the call
  // itself is dropped when the cache is gone before the event loop gets to it.
  THTTPImageWrapper* cache = FCache;
  QMetaObject::invokeMethod(
      cache,
      [cache, target = FTarget, success = FSuccess, error = FError] {
        cache->ResizeDone(target, success, error);
      },
      Qt::QueuedConnection);
}

// --- file names ---

QString THTTPImageWrapper::Digest(const QString& url) {
  return QString::fromLatin1(
      QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString THTTPImageWrapper::Extension(const QString& url) {
  QStringView path(url);
  if (const qsizetype end = path.indexOf(QLatin1Char('#')); end >= 0) path = path.left(end);
  if (const qsizetype end = path.indexOf(QLatin1Char('?')); end >= 0) path = path.left(end);
  // The host is no path segment: "http://example.com" has no extension.
  if (const qsizetype scheme = path.indexOf(QLatin1String("://")); scheme >= 0) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'), scheme + 3);
    if (slash < 0) return QString();
    path = path.mid(slash);
  }
  const QStringView segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const QStringView extension = segment.mid(dot + 1);
  if (extension.isEmpty() || extension.size() > kMaxExtensionLength) return QString();
  for (QChar c : extension)
    if (!IsExtensionCharacter(c)) return QString();
  return QLatin1Char('.') + extension.toString();
}

QString THTTPImageWrapper::OriginalFileName(const QString& url) {
  return Digest(url) + Extension(url);
}

QString THTTPImageWrapper::ScaledFileName(const QString& url, int width, int height) {
  return QStringLiteral("%1_%2x%3.jpg").arg(Digest(url)).arg(width).arg(height);
}

QString THTTPImageWrapper::OriginalPath(const QString& url) const {
  return CacheFolder() + OriginalFileName(url);
}

QString THTTPImageWrapper::ScaledPath(const QString& url, int width, int height) const {
  return CacheFolder() + ScaledFileName(url, width, height);
}

// --- the cache ---

THTTPImageWrapper::THTTPImageWrapper(THTTPThreadManager& scheduler, QObject* parent)
    : QObject(parent), FScheduler(&scheduler) {
  connect(&scheduler, &THTTPThreadManager::OwnerCancelled, this,
          [this](QObject* owner) { Withdraw(owner, true); });
}

THTTPImageWrapper::~THTTPImageWrapper() {
  Close();
}

void THTTPImageWrapper::SetCacheFolder(const QString& folder) {
  FCacheFolder = folder.isEmpty() ? QString() : WithTrailingSlash(folder);
}

QString THTTPImageWrapper::CacheFolder() const {
  if (!FCacheFolder.isEmpty() || !FFollowsProgram) return FCacheFolder;
  const QString& program = AppCore().Folders.CacheFolder;
  return program.isEmpty() ? QString() : WithTrailingSlash(program);
}

int THTTPImageWrapper::PendingRequests() const {
  size_t count = 0;
  for (const auto& [url, entries] : FWaiting)
    count += entries.size();
  for (const auto& [id, chain] : FChains)
    count += chain.Entries.size();
  return int(count);
}

void THTTPImageWrapper::RequestImage(THTTPImageRequest request) {
  if (FClosed) return;
  TEntry entry;
  entry.Request = std::move(request);
  entry.Guard = entry.Request.Owner;
  const THTTPImageRequest& r = entry.Request;
  const QString folder = CacheFolder();
  QString unusable;
  if (r.URL.isEmpty())
    unusable = QStringLiteral("The picture has no address.");
  else if (r.Resize && (r.Width < 1 || r.Height < 1 || r.Width > ImageScaler::kMaxCanvasSide ||
                        r.Height > ImageScaler::kMaxCanvasSide))
    unusable = QStringLiteral("No thumbnail of %1 x %2.").arg(r.Width).arg(r.Height);
  else if (folder.isEmpty())
    unusable = QStringLiteral("The picture cache has no folder.");
  else if (!FScheduler)
    unusable = QStringLiteral("The picture cache has no scheduler.");
  if (!unusable.isEmpty()) {
    Fail(entry, unusable);
    return;
  }
  WatchOwner(r.Owner);
  const QString url = r.URL;
  const bool ready = (r.Resize && QFileInfo::exists(ScaledPath(url, r.Width, r.Height))) ||
                     QFileInfo::exists(OriginalPath(url));
  if (ready) {
    std::deque<TEntry> single;
    single.push_back(std::move(entry));
    Process(NewChain(std::move(single)));
    return;
  }
  const QString tag = r.Tag;
  QObject* owner = r.Owner;
  FWaiting[url].push_back(std::move(entry));
  if (!FDownloads.contains(url)) StartDownload(url, owner, tag);
}

void THTTPImageWrapper::CancelOwner(QObject* owner) {
  Withdraw(owner, false);
}

void THTTPImageWrapper::Close() {
  if (FClosed) return;
  FClosed = true;
  for (auto& [url, download] : FDownloads)
    download.Handle.Cancel();
  FDownloads.clear();
  FWaiting.clear();
  FChains.clear();
  for (TEntry* entry : FDelivering)
    entry->Withdrawn = true;
  FPool.clear();
  FPool.waitForDone();
  FScaling.clear();
}

bool THTTPImageWrapper::Alive(const TEntry& entry) const {
  return !FClosed && !entry.Withdrawn && (!entry.Request.Owner || entry.Guard);
}

void THTTPImageWrapper::WatchOwner(QObject* owner) {
  if (!owner || FWatchedOwners.contains(owner)) return;
  FWatchedOwners.insert(owner);
  // Emitted from QObject's destructor: compare the pointer, never use it.
  connect(
      owner, &QObject::destroyed, this,
      [this](QObject* gone) {
        FWatchedOwners.remove(gone);
        Withdraw(gone, true);
      },
      Qt::DirectConnection);
}

void THTTPImageWrapper::Withdraw(QObject* owner, bool byScheduler) {
  if (!owner) return;
  // The scheduler withdraws the downloads queued under the owner itself (all
  // at once; one by one costs a pass over its queue each).
  auto cancel = [this, owner, byScheduler](TDownload& download) {
    if (!byScheduler || download.Owner != owner) download.Handle.Cancel();
  };
  for (TEntry* entry : FDelivering)
    if (entry->Request.Owner == owner) entry->Withdrawn = true;

  // Requests waiting for a download. A download queued under this owner is
  // withdrawn (the scheduler may have done so already); the others waiting for
  // the address get a new one under the next owner in line.
  std::vector<QString> urls;
  for (const auto& [url, entries] : FWaiting)
    urls.push_back(url);
  for (const QString& url : urls) {
    auto waiting = FWaiting.find(url);
    std::erase_if(waiting->second,
                  [owner](const TEntry& entry) { return entry.Request.Owner == owner; });
    const auto download = FDownloads.find(url);
    const bool orphaned = download != FDownloads.end() && download->second.Owner == owner;
    if (waiting->second.empty()) {
      // Nobody wants the picture any more.
      if (download != FDownloads.end()) {
        cancel(download->second);
        FDownloads.erase(download);
      }
      FWaiting.erase(waiting);
    } else if (orphaned || download == FDownloads.end()) {
      if (download != FDownloads.end()) {
        cancel(download->second);
        FDownloads.erase(download);
      }
      const THTTPImageRequest& next = waiting->second.front().Request;
      StartDownload(url, next.Owner, next.Tag);
    }
  }

  // Requests being served. The chains go on later: handlers must not run from
  // here, which may be the owner's destructor.
  bool changed = false;
  for (auto it = FChains.begin(); it != FChains.end();) {
    TChain& chain = it->second;
    const bool frontGoes = !chain.Entries.empty() && chain.Entries.front().Request.Owner == owner;
    const size_t before = chain.Entries.size();
    std::erase_if(chain.Entries,
                  [owner](const TEntry& entry) { return entry.Request.Owner == owner; });
    if (chain.Entries.size() != before) changed = true;
    if (frontGoes) chain.AwaitedTarget.clear();
    if (chain.Entries.empty() && chain.AwaitedTarget.isEmpty())
      it = FChains.erase(it);
    else
      ++it;
  }
  if (changed) PostProcessing();
}

void THTTPImageWrapper::StartDownload(const QString& url, QObject* owner, const QString& tag) {
  const quint64 serial = FNextSerial++;
  FDownloads[url] = TDownload{THTTPRequestHandle(), owner, serial};
  THTTPThreadData data;
  data.URL = url;
  data.Tag = tag;
  data.KeepBinary = true;
  data.Priority = kDownloadPriority;
  data.Owner = owner;
  data.OnPrepare = [](THTTPThreadManager&, THTTPThread& worker) {
    THTTPClient& client = worker.Client();
    client.ReadTimeoutMs = kReadTimeoutMs;
    client.FollowRedirects = true;
    client.MaxBodyBytes = kMaxPictureBytes;
  };
  data.OnDone = [this, url, serial](THTTPThread& worker) { DownloadDone(url, serial, worker); };
  // Enqueue may start the transfer at once, but its end comes through the event loop.
  const THTTPRequestHandle handle = FScheduler->Enqueue(std::move(data));
  if (auto it = FDownloads.find(url); it != FDownloads.end() && it->second.Serial == serial)
    it->second.Handle = handle;
}

void THTTPImageWrapper::DownloadDone(const QString& url, quint64 serial, THTTPThread& worker) {
  const auto download = FDownloads.find(url);
  if (download == FDownloads.end() || download->second.Serial != serial) return;
  FDownloads.erase(download);
  std::deque<TEntry> entries;
  if (auto waiting = FWaiting.find(url); waiting != FWaiting.end()) {
    entries = std::move(waiting->second);
    FWaiting.erase(waiting);
  }

  QString reason;
  const QString original = OriginalPath(url);
  if (!worker.Completed()) {
    reason =
        worker.ErrorText().isEmpty() ? QStringLiteral("The download failed.") : worker.ErrorText();
  } else {
    // The content type says little (servers send pictures as text/plain and
    // error pages as image/jpeg): the bytes decide, before anything is written.
    ImageScaler::THeader header;
    QString error;
    if (ImageScaler::ReadHeader(worker.ResponseStream(), header, &error) !=
        ImageScaler::TResult::Ok) {
      reason = error;
    } else if (!QFileInfo::exists(original)) {
      // Written whole or not at all: a file of this name is always a whole picture.
      QDir().mkpath(CacheFolder());
      if (!AtomicFile::Write(original, worker.ResponseStream(), &error))
        reason = QStringLiteral("Cannot write %1: %2").arg(original, error);
    }
  }
  if (!reason.isEmpty()) {
    qCDebug(lcPictures) << "picture" << url << "failed:" << reason;
    for (TEntry& entry : entries)
      Fail(entry, reason);
    return;
  }
  if (!entries.empty()) Process(NewChain(std::move(entries)));
}

quint64 THTTPImageWrapper::NewChain(std::deque<TEntry> entries) {
  const quint64 id = FNextSerial++;
  FChains[id].Entries = std::move(entries);
  return id;
}

void THTTPImageWrapper::Process(quint64 id) {
  for (;;) {
    const auto it = FChains.find(id);
    if (it == FChains.end()) return;
    TChain& chain = it->second;
    if (!chain.AwaitedTarget.isEmpty()) return;
    if (chain.Entries.empty()) {
      FChains.erase(it);
      return;
    }
    TEntry& front = chain.Entries.front();
    const THTTPImageRequest& r = front.Request;
    QString file = OriginalPath(r.URL);
    if (r.Resize) {
      const QString target = ScaledPath(r.URL, r.Width, r.Height);
      if (!QFileInfo::exists(target)) {
        if (!QFileInfo::exists(file)) {
          TEntry entry = std::move(front);
          chain.Entries.pop_front();
          Fail(entry, QStringLiteral("The picture is no longer in the cache."));
          continue;
        }
        // One job per thumbnail: the others that need it wait for the same one.
        chain.AwaitedTarget = target;
        auto [job, started] = FScaling.try_emplace(target);
        job->second.push_back(id);
        if (started) FPool.start(new TImageResizeThread(*this, file, target, r.Width, r.Height));
        return;
      }
      file = target;
    }
    // Out of the chain before the handlers run: they may hand over requests,
    // withdraw owners or close the cache.
    TEntry entry = std::move(front);
    chain.Entries.pop_front();
    Deliver(entry, file);
  }
}

void THTTPImageWrapper::PostProcessing() {
  if (FProcessingPosted) return;
  FProcessingPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FProcessingPosted = false;
        std::vector<quint64> ids;
        for (const auto& [id, chain] : FChains)
          ids.push_back(id);
        for (quint64 id : ids)
          Process(id);
      },
      Qt::QueuedConnection);
}

void THTTPImageWrapper::ResizeDone(const QString& target, bool success, const QString& error) {
  const auto job = FScaling.find(target);
  if (job == FScaling.end()) return;
  const std::vector<quint64> waiters = std::move(job->second);
  FScaling.erase(job);
  if (!success) qCDebug(lcPictures) << "thumbnail" << target << "failed:" << error;
  for (quint64 id : waiters) {
    const auto it = FChains.find(id);
    if (it == FChains.end() || it->second.AwaitedTarget != target) continue;
    TChain& chain = it->second;
    chain.AwaitedTarget.clear();
    if (!success && !chain.Entries.empty()) {
      TEntry entry = std::move(chain.Entries.front());
      chain.Entries.pop_front();
      Fail(entry, error);
    }
    Process(id);
  }
}

void THTTPImageWrapper::Deliver(TEntry& entry, const QString& file) {
  THTTPImageRequest& r = entry.Request;
  if (!Alive(entry)) return;
  TImageBitmap bitmap;
  if (r.OnBitmapReady) {
    QString error;
    if (ImageScaler::LoadBitmap(file, bitmap, &error) != ImageScaler::TResult::Ok) {
      Fail(entry, error);
      return;
    }
  }
  FDelivering.push_back(&entry);
  if (r.OnFileReady && Alive(entry))
    RunHandler("OnFileReady", [&] { r.OnFileReady(*this, r, file); });
  if (r.OnBitmapReady && Alive(entry))
    RunHandler("OnBitmapReady", [&] { r.OnBitmapReady(*this, r, bitmap); });
  FDelivering.pop_back();
}

void THTTPImageWrapper::Fail(TEntry& entry, const QString& reason) {
  THTTPImageRequest& r = entry.Request;
  if (!r.OnFailed || !Alive(entry)) return;
  FDelivering.push_back(&entry);
  RunHandler("OnFailed", [&] { r.OnFailed(*this, r, reason); });
  FDelivering.pop_back();
}

// --- the process-wide instance ---

namespace {
THTTPImageWrapper* gWrapper = nullptr;
}

THTTPImageWrapper& HTTPImageWrapper() {
  if (!gWrapper) {
    gWrapper = new THTTPImageWrapper(HTTPThreadManager());
    gWrapper->FollowProgramCacheFolder(true);
    static bool registered = false;
    if (!registered) {
      registered = true;
      // The close-down deletes the folder right after this: nothing may be
      // written into it any more.
      TCloseDownSequence::AddCacheFolderWriter([] {
        if (gWrapper) gWrapper->Close();
      });
    }
    // Freed with the application object, before the scheduler it downloads through.
    qAddPostRoutine([] {
      delete gWrapper;
      gWrapper = nullptr;
    });
  }
  return *gWrapper;
}
