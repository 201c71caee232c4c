/*
 * Looks a taxon name up at the GBIF species-match service and turns the answer into the record
 * that TaxResp::toJson serialises. taxonLookup drives it: a species query when a species was
 * given, then genus queries kingdom by kingdom until one matches. gbifQuery makes one HTTP request
 * and streams the body through MatchReader, which fills a GbifMatch without building a JSON
 * document; copyClassification then moves those texts into the record's Spanish-named fields.
 * Failures travel as text in a Result and end in errorAnswer. No mutable state outlives a call,
 * and requests run one after another on the caller's thread.
 */
#include "taxon.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "httputil.h"
#include "platform.h"
#include "version.h"

namespace aquor {

namespace {

const std::string kUserAgent = std::string("Aquor/") + kVersion + " (monitoreo ambiental)";
constexpr const char* kMatchPath = "/v1/species/match";
// A real match answer is under 2 KB and its longest text (a name with its
// authorship) under a hundred bytes: anything far beyond that is not an
// answer to show.
constexpr std::size_t kAnswerBytes = 1024 * 1024;
constexpr std::size_t kTextBytes = 1024;

// Compares ASCII characters only, so the result does not depend on the locale and a byte inside a
// multibyte UTF-8 character is not taken for a blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, so that text must outlive the result. A text of blanks
// alone comes back empty, which taxonLookup treats as not given.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// application/x-www-form-urlencoded value: unreserved bytes kept, a blank as
// "+", everything else as %XX.
std::string formEncode(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: each byte becomes three characters.
  out.reserve(s.size() * 3);
  // The bytes must be unsigned: with a signed char, one of 0x80 or above would make c >> 4
  // negative and index before hex. "é" (C3 A9) comes out as "%C3%A9".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

// Keys are written in alphabetical order: kingdom, name, rank.
std::string matchQuery(std::string_view name, bool genus, std::string_view kingdom) {
  // A genus query in one kingdom gives "kingdom=Plantae&name=Navicula&rank=GENUS"; with no kingdom
  // and no genus flag only "name=..." is left.
  std::string q;
  if (!kingdom.empty()) q += "kingdom=" + formEncode(kingdom) + "&";
  q += "name=" + formEncode(name);
  if (genus) q += "&rank=GENUS";
  return q;
}

// Standard reason phrases; a code not listed has none.
const char* reasonPhrase(int code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Empty and not null, because gbifQuery appends the result to a std::string.
    default: return "";
  }
}

// Whole seconds are shown as seconds: 15000 ms gives "15 s", 1500 ms gives "1500 ms".
std::string limitText(std::chrono::milliseconds t) {
  auto ms = t.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// Reads the text members of a match answer as they pass, without building
// the document: what is ignored costs nothing, and every text (a key or a
// value at any depth) is held to kTextBytes.
class MatchReader final : public nlohmann::json::json_sax_t {
 public:
  // Keeps a reference, so the GbifMatch must outlive the reader.
  explicit MatchReader(GbifMatch& m) : m_(m) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& v) override {
    // The size is that of the decoded text; exactly 1024 bytes still passes. Returning false from
    // a callback stops the parser.
    if (v.size() > kTextBytes) return tooLong();
    if (target_) *target_ = std::move(v);
    target_ = nullptr;
    return true;
  }
  bool start_object(std::size_t) override {
    // Only the root can open at depth 0. An answer such as [{"genus":"X"}] opens an array there,
    // so object_ stays false and problem() refuses it.
    if (depth_ == 0) object_ = true;
    return open();
  }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    // Cleared before the size check, so that an overlong key is not reported under the name of the
    // member before it.
    key_.clear();
    if (k.size() > kTextBytes) return tooLong();
    // Depth 1 is inside the root object. A "genus" within a nested object or a list of
    // alternatives sits deeper and must not overwrite the main match.
    target_ = depth_ == 1 ? member(k) : nullptr;
    key_ = depth_ == 1 ? k : std::string();
    return true;
  }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
    // The first problem found is the one reported.
    if (problem_.empty()) problem_ = "respuesta de GBIF ilegible: JSON no válido cerca del byte " + std::to_string(at);
    return false;
  }

  // What is wrong with the answer read, or "".
  std::string problem() const {
    // Checked before object_, so an empty or broken body is reported as invalid JSON and not as a
    // wrong kind of root.
    if (!problem_.empty()) return problem_;
    if (!object_) return "respuesta de GBIF ilegible: no es un objeto JSON";
    return {};
  }

 private:
  // Where the value of key k is to be stored, or null for a key that is ignored. If a key repeats,
  // its last text wins.
  std::string* member(const std::string& k) {
    const std::pair<const char*, std::string*> members[] = {{"matchType", &m_.matchType},
                                                            {"canonicalName", &m_.canonicalName},
                                                            {"scientificName", &m_.scientificName},
                                                            {"status", &m_.status},
                                                            {"kingdom", &m_.kingdom},
                                                            {"phylum", &m_.phylum},
                                                            {"class", &m_.klass},
                                                            {"order", &m_.order},
                                                            {"family", &m_.family},
                                                            {"genus", &m_.genus}};
    for (auto [name, field] : members)
      if (k == name) return field;
    return nullptr;
  }
  // A member that is not a text reads as empty.
  bool scalar() {
    target_ = nullptr;
    return true;
  }
  bool open() {
    // Without this, the first text inside a list would be taken as the member's own value:
    // "genus": ["Navicula"] leaves genus empty.
    target_ = nullptr;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool tooLong() {
    problem_ = "respuesta de GBIF ilegible: un texto" + (key_.empty() ? std::string() : " de \"" + key_ + "\"") +
               " pasa de " + std::to_string(kTextBytes) + " bytes";
    return false;
  }

  GbifMatch& m_;
  // Set by key() for a wanted member and cleared by whatever value follows, so it covers one value
  // at most.
  std::string* target_ = nullptr;
  std::string key_;
  int depth_ = 0;
  bool object_ = false;
  std::string problem_;
};

// Fills only the classification; nombre, fuente and match stay as the caller set them.
void copyClassification(const GbifMatch& m, TaxResp& r) {
  r.aceptado = m.canonicalName;
  r.autor = m.scientificName;
  r.estado = m.status;
  r.reino = m.kingdom;
  r.division = m.phylum;
  r.clase = m.klass;
  r.orden = m.order;
  r.familia = m.family;
  r.genero = m.genus;
}

// The other fields stay empty, nombre and fuente included, and toJson still writes them as "".
TaxResp errorAnswer(std::string message) {
  TaxResp r;
  r.error = true;
  r.mensaje = std::move(message);
  return r;
}

}  // namespace

std::string TaxResp::toJson() const {
  // ordered_json keeps the order of insertion; the plain json type would sort the keys.
  nlohmann::ordered_json j;
  j["nombre"] = nombre;
  j["fuente"] = fuente;
  j["match"] = match;
  j["aceptado"] = aceptado;
  j["autor"] = autor;
  j["estado"] = estado;
  j["reino"] = reino;
  j["division"] = division;
  j["clase"] = clase;
  j["orden"] = orden;
  j["familia"] = familia;
  j["genero"] = genero;
  if (error) {
    j["error"] = true;
    j["mensaje"] = mensaje;
  }
  // nombre repeats what the caller sent, which may not be valid UTF-8. With the replace handler
  // such bytes become U+FFFD, where the default handler would throw.
  return htmlSafe(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Result<GbifMatch> gbifQuery(const GbifSettings& s, std::string_view name, bool genus, std::string_view kingdom) {
  // Whatever the HTTP error kind was, callers get kind io and tell causes apart by the text alone.
  auto failure = [](std::string text) { return fail(ErrorKind::io, std::move(text)); };
  const std::string target = std::string(kMatchPath) + "?" + matchQuery(name, genus, kingdom);
  const std::string request = "GET " + s.base + target;

  auto res = platform::httpGet(s.base, target, {{"User-Agent", kUserAgent}}, s.timeout, kAnswerBytes);
  if (!res) {
    if (res.failedWith(ErrorKind::invalid)) return failure(request + ": dirección de GBIF no válida");
    if (res.failedWith(ErrorKind::timeout))
      return failure(request + ": tiempo de espera agotado (" + limitText(s.timeout) + ")");
    if (res.failedWith(ErrorKind::tooLarge))
      return failure("respuesta de GBIF demasiado grande: pasa de " + std::to_string(kAnswerBytes / 1024 / 1024) +
                     " MiB");
    return failure(request + ": " + res.error().text);
  }
  if (res->status != 200) return failure(std::string("GBIF respondió ") + reasonPhrase(res->status));

  GbifMatch match;
  MatchReader reader(match);
  // The return value is not needed: each callback that returns false has left its reason in
  // problem().
  nlohmann::json::sax_parse(res->body, &reader);
  if (std::string problem = reader.problem(); !problem.empty()) return failure(problem);
  // An answer that matched nothing is still a success here; callers decide with counts().
  return match;
}

TaxResp taxonLookup(const GbifSettings& s, std::string_view nombre, std::string_view genero, std::string_view especie,
                    std::string_view reino) {
  const std::string_view name = trim(nombre);
  if (name.empty()) return errorAnswer("consulta vacía");

  TaxResp base;
  base.nombre = std::string(name);
  base.fuente = "gbif";
  base.match = "ninguna";

  // especie only switches this step on. The query sends the whole name, and a failed request ends
  // the lookup here, while an answer that does not count falls through to the genus step.
  if (!trim(especie).empty()) {
    auto m = gbifQuery(s, name, false, reino);
    if (!m) return errorAnswer(m.error().text);
    if (m->counts()) {
      TaxResp r = base;
      copyClassification(*m, r);
      r.match = "exacta";
      return r;
    }
  }

  // Without a genus, the first word of the name serves: "Navicula radiosa" gives "Navicula". name
  // is trimmed and not empty, so the word has at least one character.
  std::string_view genusName = trim(genero);
  if (genusName.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !isBlank(name[end])) ++end;
    genusName = name.substr(0, end);
  }

  // The order is a priority: the first kingdom with a counted match ends the search. With the
  // species step, one lookup can make five requests, each with its own s.timeout.
  static constexpr std::string_view kKingdoms[] = {"Chromista", "Plantae", "Bacteria", "Protozoa"};
  std::vector<std::string_view> kingdoms;
  if (!reino.empty())
    kingdoms.push_back(reino);
  else
    kingdoms.assign(std::begin(kKingdoms), std::end(kKingdoms));

  // A failure in one kingdom does not stop the others, and a later match discards it.
  std::string lastError;
  for (std::string_view k : kingdoms) {
    auto g = gbifQuery(s, genusName, true, k);
    if (!g) {
      lastError = g.error().text;
      continue;
    }
    // An answer can count and still name no genus; it is then passed over.
    if (g->counts() && !g->genus.empty()) {
      TaxResp r = base;
      copyClassification(*g, r);
      r.match = "genero";
      return r;
    }
  }
  // With a kingdom unanswered, "ninguna" would claim more than is known, so the last error is
  // returned instead.
  if (!lastError.empty()) return errorAnswer(lastError);
  return base;
}

}  // namespace aquor
