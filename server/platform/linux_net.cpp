// Linux side of the outgoing requests and digests: the HTTP library with
// OpenSSL, and OpenSSL's SHA-256.
#include <httplib.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform.h"

namespace aquor::platform {

namespace {

constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

const char* transportCause(httplib::Error e) {
  using E = httplib::Error;
  switch (e) {
    case E::Connection: return "no se pudo conectar";
    case E::BindIPAddress: return "no se pudo usar la dirección local";
    case E::Read: return "error al leer la respuesta";
    case E::Write: return "error al enviar la solicitud";
    case E::ExceedRedirectCount: return "demasiadas redirecciones";
    case E::Canceled: return "solicitud cancelada";
    case E::SSLConnection: return "falló la conexión segura";
    case E::SSLLoadingCerts: return "no se pudieron cargar los certificados de confianza";
    case E::SSLServerVerification: return "certificado del servidor no válido";
    case E::Compression: return "respuesta comprimida ilegible";
    default: return "error desconocido";
  }
}

// Cuts a request off at its deadline. httplib only limits each connect, read
// and write on its own, so a server that trickles its answer could hold a
// request for ever. Every socket the client opens is registered here through
// a duplicate descriptor; at the deadline the watchdog shuts down the reading
// side, which wakes whatever the client is waiting on (connect, handshake,
// read) and makes it fail. The duplicates keep the sockets alive until the
// request is over, so a descriptor number is never reused behind our back.
// Only the reading side is shut: the client may still write a TLS
// close_notify afterwards and must not meet a broken pipe.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::steady_clock::time_point deadline) : deadline_(deadline), thread_([this] { run(); }) {}

  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
    for (long long fd : fds_) closeSocket(fd);
  }

  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Called by the client for each socket it creates, before connecting.
  void watch(long long sock) {
    long long dup = duplicateSocket(sock);
    if (dup < 0) return;
    std::lock_guard<std::mutex> lock(m_);
    fds_.push_back(dup);
    // Past the deadline already: the connection is refused its answer as soon
    // as it is made.
    if (fired_) endReading(dup);
  }

  // Stops the watchdog; afterwards fired() no longer changes.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
  }

  bool fired() {
    std::lock_guard<std::mutex> lock(m_);
    return fired_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    if (cv_.wait_until(lock, deadline_, [this] { return done_; })) return;
    fired_ = true;
    for (long long fd : fds_) endReading(fd);
  }

  std::chrono::steady_clock::time_point deadline_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  std::vector<long long> fds_;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;
void Sha256::add(std::string_view piece) { EVP_DigestUpdate(state_->ctx, piece.data(), piece.size()); }
std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> out{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(state_->ctx, out.data(), &len);
  return out;
}

Result<HttpAnswer> httpGet(const std::string& base, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           std::chrono::milliseconds timeout, std::size_t maxBody) {
  const auto start = std::chrono::steady_clock::now();
  httplib::Result res{nullptr, httplib::Error::Unknown};
  bool timedOut = false;
  bool tooLarge = false;
  std::string body;
  try {
    httplib::Client cli(base);
    if (!cli.is_valid()) return fail(ErrorKind::invalid, "dirección no válida");
    cli.set_connection_timeout(timeout);
    cli.set_read_timeout(timeout);
    cli.set_write_timeout(timeout);
    cli.set_keep_alive(false);
    cli.set_follow_location(false);
    // The target comes encoded; the library would encode it again and turn
    // every "+" into "%2B".
    cli.set_url_encode(false);
    cli.enable_server_certificate_verification(true);
    // Without a path the library falls back to OpenSSL's default locations;
    // naming the system bundle keeps the trust store explicit.
    std::error_code ec;
    if (std::filesystem::is_regular_file(kCaBundle, ec)) cli.set_ca_cert_path(kCaBundle);

    Watchdog dog(start + timeout);
    cli.set_socket_options([&dog](socket_t sock) { dog.watch(sock); });
    httplib::Headers h(headers.begin(), headers.end());
    // The body is taken piece by piece, after decompression, so neither a
    // long answer nor a small compressed one that inflates to a huge one
    // is ever held beyond the limit. An announced length over it is refused
    // before anything of the body is read.
    auto announced = [&](const httplib::Response& r) {
      if (!r.has_header("Content-Length")) return true;
      const std::string& length = r.get_header_value("Content-Length");
      if (!length.empty() && length.size() < 20 && length.find_first_not_of("0123456789") == std::string::npos &&
          std::stoull(length) <= maxBody)
        return true;
      tooLarge = true;
      return false;
    };
    auto piece = [&](const char* data, std::size_t len) {
      if (len > maxBody - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, len);
      return true;
    };
    res = cli.Get(target, h, announced, piece);
    dog.finish();
    timedOut = dog.fired();
  } catch (const std::exception&) {
    return fail(ErrorKind::invalid, "dirección no válida");
  }
  if (tooLarge) return fail(ErrorKind::tooLarge, "respuesta demasiado grande");
  if (!res) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (timedOut || elapsed >= timeout || res.error() == httplib::Error::ConnectionTimeout)
      return fail(ErrorKind::timeout, "tiempo de espera agotado");
    return fail(ErrorKind::io, transportCause(res.error()));
  }
  return HttpAnswer{res->status, std::move(body)};
}

}  // namespace aquor::platform
