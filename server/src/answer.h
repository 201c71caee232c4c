// Helpers shared by every JSON answer the server writes.
#pragma once

#include <string>
#include <string_view>

namespace aquor {

// Writes "<", ">" and "&" as \u003c, \u003e and \u0026. In compact JSON these
// characters can only occur inside strings, so applying this to the whole text
// of a compact JSON value is exact.
std::string htmlSafe(std::string_view compactJson);

}  // namespace aquor
