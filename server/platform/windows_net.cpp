// Windows side of the outgoing requests and digests: WinHTTP, which checks
// certificates against the system's own store, and the system's SHA-256.
#include <windows.h>
// after windows.h
#include <bcrypt.h>
#include <winhttp.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform.h"

namespace aquor::platform {

namespace {

std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HINTERNET h = nullptr) {
    if (h_) WinHttpCloseHandle(h_);
    h_ = h;
  }
  // Forgets a handle closed elsewhere.
  void release() { h_ = nullptr; }

 private:
  HINTERNET h_;
};

const char* causeOf(DWORD err) {
  switch (err) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "no se pudo conectar";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "error al leer la respuesta";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED: return "certificado del servidor no válido";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "error al leer la respuesta";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "solicitud cancelada";
    default: return "error desconocido";
  }
}

// Closes the request at its deadline: WinHTTP limits each step on its own,
// and a server that trickles its answer must not hold a request for ever.
class Deadline {
 public:
  Deadline(HINTERNET request, std::chrono::milliseconds limit)
      : request_(request), thread_([this, limit] { run(limit); }) {}
  ~Deadline() {
    finish();
    thread_.join();
  }
  void finish() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
  }
  bool fired() {
    std::lock_guard lock(m_);
    return fired_;
  }

 private:
  void run(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
    fired_ = true;
    // Cancels whatever the request waits on; the handle is closed again,
    // harmlessly, by its owner.
    WinHttpSetStatusCallback(request_, nullptr, 0, 0);
    WinHttpCloseHandle(request_);
  }

  HINTERNET request_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

namespace {

// The algorithm provider is opened once and kept for the life of the process.
BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE alg = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    return h;
  }();
  return alg;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  BCryptCreateHash(sha256Provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}
Sha256::~Sha256() = default;

void Sha256::add(std::string_view piece) {
  while (!piece.empty()) {
    ULONG n = static_cast<ULONG>(std::min<std::size_t>(piece.size(), 1u << 30));
    BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())), n, 0);
    piece.remove_prefix(n);
  }
}

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> out{};
  BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
  return out;
}

Result<HttpAnswer> httpGet(const std::string& base, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           std::chrono::milliseconds timeout) {
  std::wstring url = wide(base);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256];
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.dwSchemeLength = 1;
  parts.dwUrlPathLength = 1;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP) ||
      parts.dwUrlPathLength > 1 || (parts.dwUrlPathLength == 1 && parts.lpszUrlPath[0] != L'/'))
    return fail(ErrorKind::invalid, "dirección no válida");
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  std::wstring agent;
  for (const auto& [k, v] : headers)
    if (k == "User-Agent") agent = wide(v);
  Handle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return fail(ErrorKind::io, "error desconocido");
  const int ms = static_cast<int>(timeout.count());
  WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);

  Handle connection(WinHttpConnect(session.get(), std::wstring(host, parts.dwHostNameLength).c_str(), parts.nPort, 0));
  if (!connection) return fail(ErrorKind::io, causeOf(GetLastError()));
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", wide(target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return fail(ErrorKind::io, causeOf(GetLastError()));
  DWORD noRedirect = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirect, sizeof noRedirect);

  std::wstring extra;
  for (const auto& [k, v] : headers)
    if (k != "User-Agent") extra += wide(k) + L": " + wide(v) + L"\r\n";

  HttpAnswer answer;
  DWORD err = 0;
  bool timedOut = false;
  {
    const auto start = std::chrono::steady_clock::now();
    Deadline deadline(request.get(), timeout);
    bool ok = WinHttpSendRequest(request.get(), extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                                 static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
              WinHttpReceiveResponse(request.get(), nullptr);
    if (ok) {
      DWORD status = 0, size = sizeof status;
      ok = WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
      answer.status = static_cast<int>(status);
    }
    while (ok) {
      char buf[16384];
      DWORD got = 0;
      ok = WinHttpReadData(request.get(), buf, sizeof buf, &got);
      if (!ok || got == 0) break;
      answer.body.append(buf, got);
    }
    if (!ok) err = GetLastError();
    deadline.finish();
    timedOut = deadline.fired() || std::chrono::steady_clock::now() - start >= timeout;
    if (deadline.fired()) request.release();  // closed by the deadline
  }
  if (!err) return answer;
  if (timedOut || err == ERROR_WINHTTP_TIMEOUT) return fail(ErrorKind::timeout, "tiempo de espera agotado");
  return fail(ErrorKind::io, causeOf(err));
}

}  // namespace aquor::platform
