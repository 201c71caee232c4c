// Taxon lookup through the GBIF species-match service.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "result.h"

namespace aquor {

struct GbifSettings {
  // Scheme, host and optional port, without a final slash:
  // "https://api.gbif.org" by default; tests point it at a fake on loopback.
  std::string base;
  // Overall limit for one request: connecting, sending and reading the answer.
  std::chrono::milliseconds timeout{15000};
};

// The members read from one species-match answer; a missing member reads as "".
struct GbifMatch {
  std::string matchType, canonicalName, scientificName, status, kingdom, phylum, klass, order, family, genus;
  bool counts() const { return matchType == "EXACT" || matchType == "FUZZY"; }
};

// The record the taxon endpoint answers, serialised in declaration order.
struct TaxResp {
  std::string nombre, fuente, match, aceptado, autor, estado, reino, division, clase, orden, familia, genero;
  bool error = false;   // serialised (as true) only in an error answer
  std::string mensaje;  // serialised only in an error answer
  // Compact JSON in declaration order with <, > and & escaped, no line feed.
  std::string toJson() const;
};

// One request to the service: the match, or an error (kind `io`) whose text
// names the request and the cause ("GBIF respondió Service Unavailable" for a
// 503).
Result<GbifMatch> gbifQuery(const GbifSettings& s, std::string_view name, bool genus, std::string_view kingdom);

// Species step, then genus step over the kingdom list. `reino` must already be
// one of the accepted kingdoms or empty.
TaxResp taxonLookup(const GbifSettings& s, std::string_view nombre, std::string_view genero, std::string_view especie,
                    std::string_view reino);

}  // namespace aquor
