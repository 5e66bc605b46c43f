/*
 * Runs one synchronous HTTP GET or POST on a libcurl easy handle that a client owns or adopts.
 * Each Perform clears the previous results, resets the handle and applies the setting fields
 * again. It then hands curl four static callbacks that share one TTransferState on the stack:
 * WriteBody stores the body within MaxBodyBytes, WriteHeader keeps the headers of the last
 * response only, Progress enforces Abort, the read time-out and OnProgress, and OpenSocket lets
 * the connection cache admit new connections. After the transfer, the flags the callbacks set
 * become one ErrorText, and a failed Perform leaves the body empty.
 */
#include "core/net/HTTPClient.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <mutex>

#include "core/net/ConnectionCache.h"

namespace {

// Header names match without regard to case, so "content-type" finds "Content-Type".
bool SameName(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// What the curl callbacks of one Perform need.
struct THTTPClient::TTransferState {
  THTTPClient* Client = nullptr;
  CURL* Handle = nullptr;
  QByteArray* Body = nullptr;
  // These flags record why a callback stopped curl, since curl itself reports only a write error
  // or an abort by callback.
  bool BodyTooLarge = false;
  bool HttpError = false;
  bool ReadTimedOut = false;
  bool CancelledByCallback = false;
  bool Connected = false;
  // Starting at -1 makes the first progress call, which reports 0 bytes, count as new data and
  // restart SinceData.
  curl_off_t LastDown = -1;
  curl_off_t LastUp = -1;
  QElapsedTimer SinceData;
};

void THTTPClient::InitialiseCurl() {
  // call_once runs curl_global_init a single time even when the first clients are built on several
  // threads at once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THTTPClient::THTTPClient() {
  InitialiseCurl();
  FHandle = curl_easy_init();
}

THTTPClient::THTTPClient(void* curlHandle) {
  InitialiseCurl();
  // With no handle to adopt, a fresh one is made.
  FHandle = curlHandle ? curlHandle : curl_easy_init();
}

void* THTTPClient::ReleaseHandle() {
  // After this the destructor frees nothing and Perform fails with "no HTTP client".
  void* handle = FHandle;
  FHandle = nullptr;
  return handle;
}

void THTTPClient::FreeHandle(void* curlHandle) {
  if (curlHandle) curl_easy_cleanup(static_cast<CURL*>(curlHandle));
}

THTTPClient::~THTTPClient() {
  if (FHandle) curl_easy_cleanup(static_cast<CURL*>(FHandle));
}

void THTTPClient::SetRequestHeader(const QByteArray& name, const QByteArray& value) {
  // The first matching header keeps its place and spelling and gets the new value, so no duplicate
  // is added.
  for (auto& header : RequestHeaders) {
    if (SameName(header.first, name)) {
      header.second = value;
      return;
    }
  }
  RequestHeaders.append({name, value});
}

QByteArray THTTPClient::RequestHeader(const QByteArray& name) const {
  for (const auto& header : RequestHeaders)
    if (SameName(header.first, name)) return header.second;
  return {};
}

QByteArray THTTPClient::ResponseHeader(const QByteArray& name) const {
  for (const auto& header : FResponseHeaders)
    if (SameName(header.first, name)) return header.second;
  return {};
}

void THTTPClient::Abort() {
  FAborted = true;
}

size_t THTTPClient::WriteBody(char* data, size_t size, size_t count, void* statePtr) {
  auto& state = *static_cast<TTransferState*>(statePtr);
  const size_t bytes = size * count;
  long code = 0;
  curl_easy_getinfo(state.Handle, CURLINFO_RESPONSE_CODE, &code);
  // Returning fewer bytes than given makes curl stop with a write error, and HttpError lets
  // Perform report the status instead.
  if (code >= 400) {
    // An error status fails the transfer; its body is of no use to anyone.
    state.HttpError = true;
    return 0;
  }
  const qint64 limit = state.Client->MaxBodyBytes;
  // On the first chunk the announced Content-Length is checked: with a 64 MiB limit, an announced
  // 100 MiB fails before any byte is stored, while -1 (unknown) passes and reserves nothing.
  if (state.Body->isEmpty()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(state.Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > limit) {
      state.BodyTooLarge = true;
      return 0;
    }
    if (announced > 0) state.Body->reserve(qsizetype(announced));
  }
  // This check on every chunk also covers bodies with no length given: with a limit of 1000, 900
  // stored plus 200 arriving makes 1100 and stops the transfer.
  if (qint64(state.Body->size()) + qint64(bytes) > limit) {
    state.BodyTooLarge = true;
    return 0;
  }
  state.Body->append(data, qsizetype(bytes));
  return bytes;
}

size_t THTTPClient::WriteHeader(char* data, size_t size, size_t count, void* statePtr) {
  auto& state = *static_cast<TTransferState*>(statePtr);
  const size_t bytes = size * count;
  // Curl passes one header line per call with its line end, which is cut off here.
  QByteArray line(data, qsizetype(bytes));
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  if (line.startsWith("HTTP/")) {
    // A new response begins (redirect, 100 Continue, proxy answer): only the last one counts.
    state.Client->FResponseHeaders.clear();
  } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
    state.Client->FResponseHeaders.append(
        {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  // Returning any other count would make curl abort the transfer.
  return bytes;
}

int THTTPClient::Progress(void* statePtr, qint64 dlTotal, qint64 dlNow, qint64, qint64 ulNow) {
  auto& state = *static_cast<TTransferState*>(statePtr);
  THTTPClient& client = *state.Client;
  // Checked first, so Abort outranks every other cause.
  if (client.FAborted) return 1;
  if (!state.Connected) {
    curl_off_t connectTime = 0;
    curl_easy_getinfo(state.Handle, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (connectTime > 0) {
      // The read time-out counts from the connection, not from the name lookup.
      state.Connected = true;
      state.SinceData.restart();
    }
  }
  // Bytes moving either way restart the clock; with ReadTimeoutMs 60000 the transfer fails only
  // after 60 s with both counters unchanged.
  if (dlNow != state.LastDown || ulNow != state.LastUp) {
    state.LastDown = dlNow;
    state.LastUp = ulNow;
    state.SinceData.restart();
  } else if (state.Connected && client.ReadTimeoutMs > 0 &&
             state.SinceData.elapsed() > client.ReadTimeoutMs) {
    state.ReadTimedOut = true;
    return 1;
  }
  if (client.OnProgress && !client.OnProgress(dlNow, dlTotal)) {
    state.CancelledByCallback = true;
    return 1;
  }
  return 0;
}

int THTTPClient::OpenSocket(void* statePtr, int purpose, void* addressPtr) {
  auto& state = *static_cast<TTransferState*>(statePtr);
  THTTPClient& client = *state.Client;
  const auto* address = static_cast<const curl_sockaddr*>(addressPtr);
  // Every new connection passes the cache's limit; this thread waits for room.
  if (purpose == CURLSOCKTYPE_IPCXN && client.ConnectionCache &&
      !client.ConnectionCache->Admit(client.ConnectionPlace, client.FAborted))
    return CURL_SOCKET_BAD;
  // SOCK_CLOEXEC keeps the socket out of processes started by exec.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool THTTPClient::Perform(const QString& url, const std::optional<QByteArray>& postData,
                          QByteArray& body) {
  // Results of the previous Perform are cleared first, so the early returns below leave no stale
  // status.
  body.clear();
  FResponseCode = 0;
  FResponseHeaders.clear();
  FEffectiveUrl.clear();
  FErrorText.clear();
  FConnectionKept = false;
  auto* curl = static_cast<CURL*>(FHandle);
  if (!curl) {
    FErrorText = QStringLiteral("no HTTP client");
    return false;
  }
  // Nothing here resets FAborted, so once Abort has been called, every later Perform of this
  // client fails at once.
  if (FAborted) {
    FErrorText = QStringLiteral("aborted");
    return false;
  }
  // curl_easy_reset forgets the list of cookie files without freeing it
  // (libcurl 7.88) and keeps the cookies: both go first.
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
  curl_easy_reset(curl);

  // The state lives on this stack frame; curl holds its address for all callbacks, which is valid
  // because curl_easy_perform returns before the frame ends.
  TTransferState state;
  state.Client = this;
  state.Handle = curl;
  state.Body = &body;
  state.SinceData.start();
  char errorBuffer[CURL_ERROR_SIZE] = {};

  const QByteArray urlBytes = url.toUtf8();
  const QByteArray agent = UserAgent.toUtf8();
  const QByteArray proxyHost = ProxyServer.toUtf8();
  const QByteArray proxyUser = ProxyUser.toUtf8();
  const QByteArray proxyPassword = ProxyPassword.toUtf8();

  curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  // Only web addresses, also after a redirect: a server must not send us to file: or worse.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THTTPClient::WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &THTTPClient::WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  // A lambda without captures converts to a plain function pointer with curl's signature,
  // forwarding to Progress.
  curl_xferinfo_callback progress = [](void* s, curl_off_t dlTotal, curl_off_t dlNow,
                                       curl_off_t ulTotal, curl_off_t ulNow) -> int {
    return Progress(s, dlTotal, dlNow, ulTotal, ulNow);
  };
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  // A negative time-out becomes 0, which curl takes as its own default.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(0, ConnectTimeoutMs)));
  // This lets curl itself refuse a body over the limit, which surfaces as CURLE_FILESIZE_EXCEEDED.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, Disconnect ? 1L : 0L);
  // A handle keeps its cache through curl_easy_reset: set it (or none) every time.
  curl_easy_setopt(curl, CURLOPT_SHARE,
                   ConnectionCache ? static_cast<CURLSH*>(ConnectionCache->Handle()) : nullptr);
  // curl keeps at most this many connections in the cache after a transfer,
  // counting the busy ones of the other clients too: with its default of 5, a
  // transfer ending among many running ones would close its connection.
  if (ConnectionCache)
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, long(ConnectionCache->MaxConnections()));
  curl_opensocket_callback openSocket = [](void* s, curlsocktype purpose,
                                           curl_sockaddr* address) -> curl_socket_t {
    return OpenSocket(s, int(purpose), address);
  };
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &state);
  if (!agent.isEmpty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());

  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, FollowRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(MaxRedirects));
  if (AcceptCookies) {
    // An in-memory cookie jar, emptied first: cookies live through the redirects of
    // this one transfer and no longer.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    // "ALL" erases every cookie the handle still holds.
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
  }

  if (UseProxy && !proxyHost.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(ProxyPort));
    if (ProxyBasicAuth) {
      curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  } else {
    // No proxy means none: the environment's proxy variables are not ours to follow.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  if (postData) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The explicit size sends binary bodies with NUL bytes whole; curl reads POSTFIELDS from
    // postData during the transfer without copying it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postData->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData->constData());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  curl_slist* headers = nullptr;
  bool expectGiven = false;
  QList<QByteArray> headerLines;
  for (const auto& [name, value] : RequestHeaders) {
    // Headers without a name are skipped.
    if (name.isEmpty()) continue;
    expectGiven = expectGiven || SameName(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value.
    headerLines.append(value.isEmpty() ? name + ';' : name + ": " + value);
  }
  // The body goes at once; waiting for "100 Continue" only costs a round trip.
  if (postData && !expectGiven) headerLines.append("Expect:");
  for (const QByteArray& line : headerLines)
    headers = curl_slist_append(headers, line.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode rc = curl_easy_perform(curl);
  // Curl reads the list only during the transfer, so it is freed right after.
  curl_slist_free_all(headers);

  long code = 0;
  // The code stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  FResponseCode = int(code);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    FEffectiveUrl = QString::fromUtf8(effective);
  // The buffer is local to this call while the handle outlives it, so curl must forget it here.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));

  // The first matching cause wins: a 404 whose body made WriteBody stop reports "HTTP status 404",
  // not curl's write error.
  if (FAborted)
    FErrorText = QStringLiteral("aborted");
  else if (state.HttpError || (rc == CURLE_OK && code >= 400))
    FErrorText = QStringLiteral("HTTP status %1").arg(code);
  else if (state.BodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED)
    FErrorText = QStringLiteral("body exceeds %1 bytes").arg(MaxBodyBytes);
  else if (state.ReadTimedOut)
    FErrorText = QStringLiteral("read time-out after %1 ms").arg(ReadTimeoutMs);
  else if (state.CancelledByCallback)
    FErrorText = QStringLiteral("cancelled");
  else if (rc != CURLE_OK)
    FErrorText = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));

  if (ConnectionCache && ConnectionPlace != 0) {
    // It took an idle connection after all: the place is free again.
    ConnectionCache->Unreserve(ConnectionPlace);
    ConnectionPlace = 0;
  }
  // A 404 with an empty body still ends with CURLE_OK and can keep its connection, but one that
  // WriteBody stopped cannot.
  FConnectionKept = !Disconnect && rc == CURLE_OK && !FAborted &&
                    !SameName(ResponseHeader("Connection"), "close");

  // On failure any partial body is dropped and squeeze releases its memory.
  if (!FErrorText.isEmpty()) {
    body.clear();
    body.squeeze();
    return false;
  }
  return true;
}
