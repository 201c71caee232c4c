// Everything the program asks of the operating system, behind one small layer
// so that each system gets a file of its own (linux.cpp now, windows.cpp later).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Starts `exe` with `args` (not including the program name). On failure
// returns nothing and sets `error`.
std::optional<Child> start(const std::string& exe, const std::vector<std::string>& args,
                           std::string& error);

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

// Hands a writer the pieces of a file's content in order; false stops.
using Put = std::function<bool(std::string_view)>;
using Producer = std::function<bool(const Put& put)>;

// Writes a new file at `path` (created or truncated, rw-r--r--) from the
// pieces `produce` gives, flushed to the disk before it returns true. On
// failure sets `error` (left empty when `produce` itself gave up).
bool writeFlushed(const std::string& path, const Producer& produce, std::string& error);
bool writeFlushed(const std::string& path, std::string_view bytes, std::string& error);

// Renames `from` to `to`, replacing `to`. On failure sets `error`.
bool renameReplacing(const std::string& from, const std::string& to, std::string& error);

// Renames `from` to `to` only when `to` does not exist; `exists` tells that case.
bool renameNoReplace(const std::string& from, const std::string& to, bool& exists,
                     std::string& error);

// Creates a folder with its missing parents (rwxr-xr-x). On failure sets `error`.
bool makeDirs(const std::string& path, std::string& error);

}  // namespace aquor::platform
