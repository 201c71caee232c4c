// Everything the program asks of the operating system, behind one small layer
// so that each system gets a file of its own (linux.cpp now, windows.cpp later).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace aquor::platform {

// A snapshot of the process environment, taken once by main.
struct Env {
  std::map<std::string, std::string> vars;
  std::string get(const std::string& name) const;
  static Env fromProcess();
};

// The user's Documents folder (the data folder is created inside it).
std::string documentsDir(const Env& env);

// The folder the application window's browser keeps its profile in.
std::string windowProfileDir(const Env& env);

// Full paths of the browsers that can show the application window, in the
// order they are tried.
std::vector<std::string> browserCandidates(const Env& env);

// A started child process.
struct Child {
  long id = -1;
};

// Starts `exe` with `args` (not including the program name).
Result<Child> start(const std::string& exe, const std::vector<std::string>& args);

// Blocks until the child has exited.
void waitExit(Child child);

// Opens a folder in the desktop's file manager; does not wait, ignores failures.
void openFolder(const Env& env, const std::string& path);
// Opens a file or an address with the program the desktop associates with it;
// does not wait, ignores failures except the start itself (false).
bool openWithDesktop(const Env& env, const std::string& pathOrUrl);

// Shows a fatal start-up message to the person: on standard error, and in a
// desktop dialog when one can be shown. Returns once the dialog is closed.
void showFatal(const Env& env, const std::string& title, const std::string& message);

// Options for the server's listening socket: the port is taken by one process
// only (so a second start finds the first), and the socket is not inherited
// by the programs the server starts.
void prepareListeningSocket(long long socket);

// A peer that closes its connection early must not end the process.
void ignoreBrokenPipes();

// True when standard error is a terminal (the program was started from one).
bool stderrIsTerminal();

// Hands a writer the pieces of a file's content in order. `Put` gives false
// when the piece could not be written; the producer then stops, and its own
// errors (a content it cannot make) are its result.
using Put = std::function<bool(std::string_view)>;
using Producer = std::function<Status(const Put& put)>;

// Writes a new file at `path` (rw-r--r--) from the pieces `produce` gives,
// flushed to the disk. The file must not exist yet: an existing file or a
// symbolic link at `path` is never opened (error kind `exists`).
Status writeFlushed(const std::string& path, const Producer& produce);

// Renames `from` to `to`, replacing `to` (a symbolic link at `to` is replaced,
// never followed), then flushes the folder so the new name survives a power
// cut.
Status renameReplacing(const std::string& from, const std::string& to);

// Renames `from` to `to` only when `to` does not exist (error kind `exists`).
// Flushes the folder like renameReplacing.
Status renameNoReplace(const std::string& from, const std::string& to);

// What is at a path, without following a symbolic link there.
enum class Entry { missing, file, other };
Entry entryAt(const std::string& path);

// Removes a file (a link itself, never its target); false when nothing was removed.
bool removeFile(const std::string& path);

// The names of the plain files directly inside a folder (no links, no folders).
std::vector<std::string> plainFiles(const std::string& dir);

// Holds a folder for this process alone while the returned lock lives; a
// second process asking for the same folder gets nothing. Ends with the
// process, however it ends.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(long long handle) : handle_(handle) {}
  FolderLock(FolderLock&& o) noexcept : handle_(o.handle_) { o.handle_ = -1; }
  FolderLock& operator=(FolderLock&& o) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return handle_ >= 0; }

 private:
  long long handle_ = -1;
};
FolderLock lockFolder(const std::string& dir);

// ---- time

// A moment as the clock on the wall shows it where the program runs.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  long utcOffset = 0;  // seconds east of UTC
};
LocalTime localTime(std::time_t t);

// ---- memory

// Large blocks go straight back to the system when freed, so that a few big
// saves do not leave the heap at their peak.
void tuneHeap();
// Hands the free parts of the heap back to the system.
void releaseMemory();
// Asks the system to back a large buffer with big pages (2 MiB on Linux):
// faulting a big output in 4 KiB at a time costs more than writing it, above
// all in virtual machines. Only the big pages wholly inside [data, data +
// size) are advised; a hint, so nothing is reported when it is not taken.
// (linux_pages.cpp, windows_pages.cpp)
void adviseLargePages(void* data, std::size_t size);

// ---- connections of the local server (a socket is passed as its number)

// Waits until the socket has something to read (or is closed by the peer);
// false after `ms` milliseconds.
bool waitReadable(long long sock, int ms);
bool waitWritable(long long sock, int ms);
// One receive or send without waiting: the count moved, 0 at the end of the
// peer's data (receive only), -1 on an error, -2 when it would have to wait.
long long receiveNow(long long sock, char* buf, std::size_t size);
long long sendNow(long long sock, const char* buf, std::size_t size);
// Lets a listening socket hold up to `connections` not yet accepted.
void widenListenQueue(long long sock, int connections);
// A second descriptor of the same socket (not inherited by started
// programs), -1 when none can be had; it keeps the socket open until closed.
long long duplicateSocket(long long sock);
// Ends the reading side: whatever waits to read on the socket wakes and fails.
void endReading(long long sock);
void closeSocket(long long sock);
// Tells the peer nothing more will be sent (the reading side stays open).
void endSending(long long sock);
// Ends both directions and closes the socket.
void closeConnection(long long sock);
// The address and port of each end of a connection.
void connectionEnds(long long sock, std::string& remoteIp, int& remotePort, std::string& localIp, int& localPort);

// Creates a folder with its missing parents (rwxr-xr-x).
Status makeDirs(const std::string& path);

// ---- paths: UTF-8 inside the program, the system's own form at its edge

// The separator the system writes between a folder and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

std::filesystem::path fsPath(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& p);

// Opens a file for appending (created when missing); null when it cannot be.
std::FILE* openAppend(const std::string& path);

// ---- digests

// SHA-256 of a content handed over in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void add(std::string_view piece);
  std::array<unsigned char, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---- outgoing requests (the taxon lookup)

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// One GET of `target` from `base` ("https://host[:port]" or "http://..."),
// redirects not followed, the server's certificate checked against the
// system's trust store, the whole request (connecting, sending, reading)
// bounded by `timeout`, and the answer's body, as it is once decompressed,
// bounded by `maxBody` bytes: reading stops as soon as it is passed. Errors:
// kind `invalid` for an address that cannot be used, `timeout` when the time
// ran out, `tooLarge` for a body over the limit, `io` with the cause in
// Spanish.
Result<HttpAnswer> httpGet(const std::string& base, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           std::chrono::milliseconds timeout, std::size_t maxBody);

}  // namespace aquor::platform
