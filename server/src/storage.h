// The data folder: the group registry, the stored files and the rules by which
// they are written.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "log.h"
#include "platform.h"
#include "result.h"

namespace aquor {

inline constexpr const char* kDataFolderName = "Aquor Vizizozori";
inline constexpr const char* kLogName = "aquor.log";
inline constexpr const char* kLanguageFile = "idioma.txt";

// The fixed description of one biological group.
struct GroupInfo {
  const char* id;        // URL identifier: /g/<id>/
  const char* nombre;    // display name
  const char* appID;     // identity of the group's page
  const char* sub;       // folder inside the data folder
  const char* dataName;  // data file inside the group's folder
  const char* legacy;    // folder of an earlier edition in Documents, or ""
};

inline constexpr std::array<GroupInfo, 5> kGroups{{
    {"macro", "Macroinvertebrados", "aquor-macroinvertebrados", "Macroinvertebrados", "datos-macroinvertebrados.json",
     "Aquor Macroinvertebrados"},
    {"fitoplancton", "Fitoplancton", "aquor-fitoplancton", "Fitoplancton", "datos-fitoplancton.json", ""},
    {"fitobentos", "Fitobentos", "aquor-fitobentos", "Fitobentos", "datos-fitobentos.json", ""},
    {"zooplancton", "Zooplancton", "aquor-zooplancton", "Zooplancton", "datos-zooplancton.json", "Aquor Zooplancton"},
    {"peces", "Peces", "aquor-ictiologico", "Peces", "datos-ictiologia.json", "Aquor Ictiologico"},
}};

// The shared reference files, by kind.
struct RefFile {
  const char* kind;
  const char* file;
};
inline constexpr std::array<RefFile, 2> kRefFiles{{
    {"dic", "referencia-omnidia.json"},
    {"ibd", "referencia-ibd.json"},
}};

std::string joinPath(std::string_view dir, std::string_view name);

// Writes through a temporary file of its own (flushed to disk) and a rename
// over `path`.
Status writeAtomic(const std::string& path, std::string_view bytes);
// The same with the content given in pieces; the producer's own error is the
// result when it gives up.
Status writeAtomic(const std::string& path, const platform::Producer& produce);

// Like writeAtomic, but never replaces an existing file (error kind `exists`).
Status writeAtomicNew(const std::string& path, std::string_view bytes);

// What a person is told when writing the file at `path` failed: which file,
// in which folder, and what kept it from being written, in the program's own
// words (the system's text, which names the temporary file, is for the log).
std::string writeFailureText(const Error& e, std::string_view path);

// A whole file read at once; error kind `missing` when it surely does not
// exist, `io` for any other failure.
Result<std::string> readFile(const std::string& path);

// The revision of a stored content: a short digest of its bytes. A missing
// file has the revision of an empty one.
std::string revisionOf(std::string_view bytes);

// True for the name of a temporary file this program writes
// ("<name>.<token>-<n>.tmp"); such a file outlives only a crash.
bool isTemporaryName(std::string_view name);
// Removes this program's temporary files from a folder; gives how many.
int removeStaleTemporaries(const std::string& dir);

// Names nesting too deep to store, found at a byte offset of a state.
std::string nestingText(std::size_t offset);

// One group with its run-time state.
class Group {
 public:
  Group(const GroupInfo& info, std::string dataDir, Log* log = nullptr);
  const GroupInfo& info() const { return info_; }
  std::string dir() const;
  std::string file() const;
  std::string backupFile() const;

  // Saves a state already known to be JSON: backup of the previous file
  // before the first save of the run, then the state indented with two
  // blanks straight into the new file, then atomic replacement. When
  // `expected` is given and the file's revision is no longer that one,
  // nothing is written (conflict). Gives the new revision.
  Result<std::string> save(std::string_view json, std::optional<std::string_view> expected = std::nullopt);

 private:
  struct Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stamp() const;
  void backUp(const std::string& old);

  const GroupInfo& info_;
  std::string dataDir_;
  Log* log_;
  std::mutex mu_;
  bool backedUp_ = false;
  // The revision of the file as this program last wrote or read it, with the
  // size and time it had then; a file changed by someone else is read again.
  std::optional<std::string> revision_;
  Stamp stamp_;
};

// Copies an earlier edition's data file once, when the group has none yet.
void importLegacy(const std::string& documentsDir, const Group& group, Log& log);

// The stored interface language ("en", "es" or "pt"), or "".
std::string idioma(const std::string& dataDir);
Status setIdioma(const std::string& dataDir, std::string_view lang);

// A safe file-name stem made from a user-given name; may be empty.
std::string safeName(std::string_view name);

}  // namespace aquor
