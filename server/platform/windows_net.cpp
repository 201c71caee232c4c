// Windows side of the outgoing requests and digests: WinHTTP, which checks
// certificates against the system's own store, and the system's SHA-256.
#include <windows.h>
// after windows.h
#include <bcrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform.h"
#include "windows_text.h"

namespace aquor::platform {

namespace {

using win::narrow;
using win::wide;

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

namespace {

Result<HttpAnswer> exchange(const std::string& base, const std::string& target,
                            const std::vector<std::pair<std::string, std::string>>& headers,
                            std::chrono::milliseconds timeout, std::size_t maxBody) {
  std::wstring url = wide(base);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256];
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.dwSchemeLength = 1;
  parts.dwUrlPathLength = 1;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP) || parts.dwUrlPathLength > 1 ||
      (parts.dwUrlPathLength == 1 && parts.lpszUrlPath[0] != L'/'))
    return fail(ErrorKind::invalid, "dirección no válida");
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  std::wstring agent;
  for (const auto& [k, v] : headers)
    if (k == "User-Agent") agent = wide(v);
  const std::wstring hostName(host, parts.dwHostNameLength);
  // The loopback is never reached through a proxy; elsewhere the system's
  // own proxy settings apply.
  const bool loopback = hostName == L"127.0.0.1" || hostName == L"localhost" || hostName == L"[::1]";
  Handle session(loopback ? nullptr
                          : WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session)
    session.reset(WinHttpOpen(agent.c_str(),
                              loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return fail(ErrorKind::io, "error desconocido");

  // One deadline for the whole exchange: every step may wait only for what
  // is left of it, so a server that trickles its answer cannot hold the
  // request longer than the limit.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, ms.count()));
  };
  auto arm = [&](HINTERNET h) {
    const int ms = std::max(1, left());
    return WinHttpSetTimeouts(h, ms, ms, ms, ms);
  };
  arm(session.get());

  Handle connection(WinHttpConnect(session.get(), hostName.c_str(), parts.nPort, 0));
  if (!connection) return fail(ErrorKind::io, causeOf(GetLastError()));
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", wide(target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return fail(ErrorKind::io, causeOf(GetLastError()));
  // No redirects, as on Linux; and each request on a connection of its own,
  // closed after it, so no connection outlives its request in a pool.
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

  std::wstring extra;
  for (const auto& [k, v] : headers)
    if (k != "User-Agent") extra += wide(k) + L": " + wide(v) + L"\r\n";

  HttpAnswer answer;
  bool ok = arm(request.get()) &&
            WinHttpSendRequest(request.get(), extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                               static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
            arm(request.get()) && WinHttpReceiveResponse(request.get(), nullptr);
  if (ok) {
    DWORD status = 0, size = sizeof status;
    ok = WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    answer.status = static_cast<int>(status);
  }
  // An announced length over the limit is refused before any of the body
  // is read. (WinHTTP hands the body over as it came: nothing is inflated
  // here unless asked for.)
  if (ok) {
    wchar_t length[32];
    DWORD size = sizeof length;
    if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      std::wstring_view digits(length, size / sizeof(wchar_t));
      if (digits.empty() || digits.size() >= 20 || digits.find_first_not_of(L"0123456789") != std::wstring_view::npos ||
          std::stoull(std::wstring(digits)) > maxBody)
        return fail(ErrorKind::tooLarge, "respuesta demasiado grande");
    }
  }
  bool late = false;
  while (ok) {
    if (left() == 0) {
      late = true;
      break;
    }
    DWORD ready = 0;
    ok = arm(request.get()) && WinHttpQueryDataAvailable(request.get(), &ready);
    if (!ok || ready == 0) break;
    char buf[16384];
    DWORD got = 0;
    ok = WinHttpReadData(request.get(), buf, std::min<DWORD>(ready, sizeof buf), &got);
    if (!ok || got == 0) break;
    if (got > maxBody - answer.body.size()) return fail(ErrorKind::tooLarge, "respuesta demasiado grande");
    answer.body.append(buf, got);
  }
  const DWORD err = ok ? 0 : GetLastError();
  if (!ok && !late && err != ERROR_WINHTTP_TIMEOUT && left() > 0) return fail(ErrorKind::io, causeOf(err));
  if (!ok || late) return fail(ErrorKind::timeout, "tiempo de espera agotado");
  return answer;
}

// What a request on its own thread hands back.
struct Outcome {
  std::mutex m;
  std::condition_variable cv;
  std::optional<Result<HttpAnswer>> result;
};

}  // namespace

// The exchange runs on a thread of its own and the caller waits for it only
// until the deadline. Each step of the exchange is bounded by what is left of
// the deadline, so the thread ends soon after it too; but a synchronous
// WinHTTP call does not always keep to its time limit (Wine's does not while
// it waits for the answer's head), and the caller is never held past it.
Result<HttpAnswer> httpGet(const std::string& base, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           std::chrono::milliseconds timeout, std::size_t maxBody) {
  auto outcome = std::make_shared<Outcome>();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  try {
    std::thread([outcome, base, target, headers, timeout, maxBody] {
      auto r = exchange(base, target, headers, timeout, maxBody);
      std::lock_guard lock(outcome->m);
      outcome->result.emplace(std::move(r));
      outcome->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return exchange(base, target, headers, timeout, maxBody);
  }
  std::unique_lock lock(outcome->m);
  if (!outcome->cv.wait_until(lock, deadline, [&] { return outcome->result.has_value(); }))
    return fail(ErrorKind::timeout, "tiempo de espera agotado");
  return std::move(*outcome->result);
}

}  // namespace aquor::platform
