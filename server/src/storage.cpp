#include "storage.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "jsonfmt.h"
#include "platform.h"
#include "utf8.h"

namespace aquor {

namespace fs = std::filesystem;

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/' && out.back() != platform::kPathSeparator) out += platform::kPathSeparator;
  out += name;
  return out;
}

namespace {

// A temporary name of its own for every write, so that two writes of the same
// file never share one.
std::string tempName(const std::string& path) {
  static const unsigned long long token = std::random_device{}();
  static std::atomic<unsigned long long> counter{0};
  std::ostringstream name;
  name << path << '.' << std::hex << (token & 0xffffff) << '-' << std::dec << ++counter << ".tmp";
  return name.str();
}

// Writes a new temporary file next to `path`; gives its name. A name that is
// taken (a file left by an earlier run, or planted) is never written through:
// the next name is tried.
Result<std::string> writeTemporary(const std::string& path, const platform::Producer& produce) {
  for (int attempt = 0;; ++attempt) {
    std::string tmp = tempName(path);
    Status written = platform::writeFlushed(tmp, produce);
    if (written) return tmp;
    if (!written.failedWith(ErrorKind::exists) || attempt == 7) {
      if (!written.failedWith(ErrorKind::exists)) platform::removeFile(tmp);
      return written.error();
    }
  }
}

platform::Producer whole(std::string_view bytes) {
  return [bytes](const platform::Put& put) -> Status {
    if (!put(bytes)) return fail(ErrorKind::io, "");  // the writer knows why
    return {};
  };
}

}  // namespace

Status writeAtomic(const std::string& path, const platform::Producer& produce) {
  auto tmp = writeTemporary(path, produce);
  if (!tmp) return tmp.error();
  Status renamed = platform::renameReplacing(*tmp, path);
  if (!renamed) platform::removeFile(*tmp);
  return renamed;
}

Status writeAtomic(const std::string& path, std::string_view bytes) { return writeAtomic(path, whole(bytes)); }

Status writeAtomicNew(const std::string& path, std::string_view bytes) {
  auto tmp = writeTemporary(path, whole(bytes));
  if (!tmp) return tmp.error().kind == ErrorKind::exists ? fail(ErrorKind::io, tmp.error().text) : tmp.error();
  Status renamed = platform::renameNoReplace(*tmp, path);
  platform::removeFile(*tmp);  // left only when the rename did not happen
  return renamed;
}

std::string writeFailureText(const Error& e, std::string_view path) {
  auto cut = path.find_last_of(platform::kPathSeparator == '/' ? "/" : "/\\");
  std::string_view folder = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string where = "No se pudo guardar " + std::string(name) + " en la carpeta " + std::string(folder) + ": ";
  switch (e.cause) {
    case WriteCause::denied:
      return where + "el archivo está abierto en otro programa o no se puede escribir en esa carpeta";
    case WriteCause::full: return where + "no queda espacio en el disco";
    case WriteCause::other: break;
  }
  return where + "el sistema no dejó escribir el archivo";
}

bool isTemporaryName(std::string_view name) {
  // <name>.<1 to 6 hex digits>-<digits>.tmp
  const std::string_view ext = ".tmp";
  if (name.size() <= ext.size() || name.substr(name.size() - ext.size()) != ext) return false;
  name.remove_suffix(ext.size());
  auto dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return false;
  for (char c : name.substr(dash + 1))
    if (c < '0' || c > '9') return false;
  auto dot = name.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view token = name.substr(dot + 1, dash - dot - 1);
  if (token.empty() || token.size() > 6) return false;
  return std::all_of(token.begin(), token.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int removeStaleTemporaries(const std::string& dir) {
  int removed = 0;
  for (const auto& name : platform::plainFiles(dir))
    if (isTemporaryName(name) && platform::removeFile(joinPath(dir, name))) ++removed;
  return removed;
}

namespace {

// The revision of a content handed over in pieces: the first 16 bytes of its
// SHA-256, in hexadecimal.
class Digest {
 public:
  void add(std::string_view piece) { sha_.add(piece); }
  std::string revision() {
    auto digest = sha_.finish();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < 16; ++i) {
      out += hex[digest[i] >> 4];
      out += hex[digest[i] & 15];
    }
    return out;
  }

 private:
  platform::Sha256 sha_;
};

}  // namespace

std::string revisionOf(std::string_view bytes) {
  Digest d;
  d.add(bytes);
  return d.revision();
}

namespace {

// Why a file could not be read, in words a user can act on.
std::string readReason(const std::error_code& ec) {
  using E = std::errc;
  if (ec == E::permission_denied || ec == E::operation_not_permitted)
    return "no hay permiso para leerlo, o lo tiene abierto otro programa "
           "(copia de seguridad, sincronización, antivirus)";
  if (ec == E::device_or_resource_busy || ec == E::text_file_busy) return "lo tiene abierto otro programa";
  if (ec == E::too_many_symbolic_link_levels) return "es un enlace que no lleva a ningún archivo";
  if (ec == E::is_a_directory) return "es una carpeta";
  if (ec == E::io_error) return "el disco dio un error al leerlo";
  if (ec == E::not_a_directory) return "una parte de su ruta no es una carpeta";
  return "el sistema no dejó leerlo (" + ec.message() + ")";
}

}  // namespace

Result<std::string> readFile(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(platform::fsPath(path), ec);
  if (ec || !fs::exists(status)) {
    if (status.type() == fs::file_type::not_found) return fail(ErrorKind::missing, path + ": no existe");
    return fail(ErrorKind::io, path + ": " + (ec ? readReason(ec) : std::string("no existe")));
  }
  if (fs::is_directory(status))
    return fail(ErrorKind::io, path + ": " + readReason(std::make_error_code(std::errc::is_a_directory)));
  errno = 0;
  std::ifstream in(platform::fsPath(path), std::ios::binary);
  if (!in) {
    int why = errno;
    return fail(ErrorKind::io, path + ": " +
                                   (why ? readReason(std::error_code(why, std::generic_category()))
                                        : std::string("no se pudo abrir")));
  }
  std::string data;
  auto size = fs::file_size(platform::fsPath(path), ec);
  if (!ec && size > 0) {
    data.resize(static_cast<std::size_t>(size));
    in.read(data.data(), static_cast<std::streamsize>(size));
    data.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whatever is left (a file that grew, or one whose size is not known).
  std::ostringstream rest;
  rest << in.rdbuf();
  data += rest.str();
  if (in.bad()) return fail(ErrorKind::io, path + ": " + readReason(std::make_error_code(std::errc::io_error)));
  return data;
}

std::string nestingText(std::size_t offset) {
  return "anidamiento demasiado profundo para guardarlo con sangría (byte " + std::to_string(offset) + ")";
}

Group::Group(const GroupInfo& info, std::string dataDir, Log* log)
    : info_(info), dataDir_(std::move(dataDir)), log_(log) {}

std::string Group::dir() const { return joinPath(dataDir_, info_.sub); }
std::string Group::file() const { return joinPath(dir(), info_.dataName); }

std::string Group::backupFile() const {
  std::string name = info_.dataName;
  const std::string ext = ".json";
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  return joinPath(dir(), name + ".respaldo.json");
}

Group::Stamp Group::stamp() const {
  std::error_code ec;
  fs::path path = platform::fsPath(file());
  Stamp s;
  s.size = fs::file_size(path, ec);
  if (ec) return {};
  auto when = fs::last_write_time(path, ec);
  if (ec) return {};
  s.exists = true;
  s.modified = when.time_since_epoch().count();
  return s;
}

// The backup is written like every other file: a crash leaves the earlier
// backup whole. Anything but a plain file at its name (a link, a folder) is
// left alone. A failed backup never stops the save.
void Group::backUp(const std::string& old) {
  std::string path = backupFile();
  if (platform::entryAt(path) == platform::Entry::other) {
    if (log_) log_->line("respaldo no escrito:", path, "no es un archivo común");
    return;
  }
  if (auto written = writeAtomic(path, old); !written && log_) log_->line("respaldo no escrito:", written.error().text);
}

Result<std::string> Group::save(std::string_view json, std::optional<std::string_view> expected) {
  std::lock_guard lock(mu_);
  const bool known = revision_ && stamp() == stamp_;
  if (!backedUp_ || (expected && !known)) {
    auto old = readFile(file());
    if (old || old.failedWith(ErrorKind::missing)) {
      revision_ = revisionOf(old ? *old : std::string());
      stamp_ = stamp();
    } else {
      revision_.reset();
    }
    if (expected) {
      if (!revision_) return old.error();
      if (*expected != *revision_) return fail(ErrorKind::conflict, "los datos cambiaron en otra ventana");
    }
    if (!backedUp_) {
      if (old && !old->empty()) backUp(*old);
      backedUp_ = true;
    }
  } else if (expected && *expected != *revision_) {
    return fail(ErrorKind::conflict, "los datos cambiaron en otra ventana");
  }
  // The indented text goes to the file as it is made: a large state never
  // needs a second, larger copy in memory.
  Digest digest;
  Status written = writeAtomic(file(), [&](const platform::Put& put) -> Status {
    auto out = [&](std::string_view piece) {
      digest.add(piece);
      return put(piece);
    };
    json::Error why;
    if (json::indentTo(json, out, &why)) return {};
    // The text itself (its nesting) is the cause, or else the writer, which
    // knows why.
    if (why.cause == json::Error::Cause::nesting) return fail(ErrorKind::invalid, nestingText(why.offset));
    if (why.cause == json::Error::Cause::syntax) return fail(ErrorKind::invalid, why.message);
    return fail(ErrorKind::io, "no se pudo escribir " + file());
  });
  if (!written) {
    revision_.reset();
    return written.error();
  }
  revision_ = digest.revision();
  stamp_ = stamp();
  return *revision_;
}

void importLegacy(const std::string& documentsDir, const Group& group, Log& log) {
  const GroupInfo& g = group.info();
  if (g.legacy[0] == '\0') return;
  std::error_code ec;
  if (fs::exists(platform::fsPath(group.file()), ec) && !ec) return;
  std::string source = joinPath(joinPath(documentsDir, g.legacy), g.dataName);
  auto old = readFile(source);
  if (!old || old->empty() || !json::valid(*old)) return;
  if (auto written = writeAtomic(group.file(), *old); !written)
    log.line("importar", source, written.error().text);
  else
    log.line("datos importados de", source);
}

std::string idioma(const std::string& dataDir) {
  auto file = readFile(joinPath(dataDir, kLanguageFile));
  if (!file) return {};
  const char* ws = " \t\n\r\f\v";
  auto b = file->find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = file->find_last_not_of(ws);
  std::string v = file->substr(b, e - b + 1);
  return (v == "en" || v == "es" || v == "pt") ? v : std::string();
}

Status setIdioma(const std::string& dataDir, std::string_view lang) {
  std::string text(lang);
  text += '\n';
  return writeAtomic(joinPath(dataDir, kLanguageFile), text);
}

namespace {

// Invalid UTF-8 bytes become U+FFFD, which the pattern then treats like any
// other character outside the safe set.
std::string validUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto n = static_cast<std::size_t>(utf8::sequenceAt(s, i).size);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

class UnsafeRuns {
 public:
  UnsafeRuns() {
    int err = 0;
    PCRE2_SIZE off = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(R"([^\p{L}\p{N} ._()-]+)"), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP, &err, &off, nullptr);
  }
  ~UnsafeRuns() { pcre2_code_free(code_); }
  // Every run of characters outside the safe set becomes one blank.
  std::string blank(const std::string& s) const {
    std::string out(s.size() + 16, '\0');
    for (;;) {
      PCRE2_SIZE len = out.size();
      int rc = pcre2_substitute(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0,
                                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
                                reinterpret_cast<PCRE2_SPTR>(" "), 1, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
      if (rc == PCRE2_ERROR_NOMEMORY) {
        out.resize(len + 1);
        continue;
      }
      if (rc < 0) return {};
      out.resize(len);
      return out;
    }
  }

 private:
  pcre2_code* code_ = nullptr;
};

}  // namespace

std::string safeName(std::string_view name) {
  static const UnsafeRuns unsafe;
  std::string s = unsafe.blank(validUtf8(name));
  // Only the ASCII blank is left as white space: fold its runs and trim.
  std::string folded;
  folded.reserve(s.size());
  for (char c : s) {
    if (c == ' ' && (folded.empty() || folded.back() == ' ')) continue;
    folded += c;
  }
  std::size_t b = folded.find_first_not_of(" .");
  if (b == std::string::npos) return {};
  std::size_t e = folded.find_last_not_of(" .");
  std::string out = folded.substr(b, e - b + 1);
  if (out.size() > 120) {
    std::size_t cut = 120;
    // Never leave half a character: step back to the start of the one cut.
    while (cut > 0 && utf8::isContinuation(static_cast<unsigned char>(out[cut]))) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

}  // namespace aquor
