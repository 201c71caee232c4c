// Linux side of the platform layer: XDG folders, browsers found on PATH,
// xdg-open for folders and files, and a desktop dialog for fatal errors.
#include "platform.h"
#include "socket_ends.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace aquor::platform {

namespace {

std::string homeDir(const Env& env) {
  std::string home = env.get("HOME");
  if (!home.empty()) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The full path of a program found on PATH, or "".
std::string findOnPath(const Env& env, const std::string& name) {
  std::stringstream dirs(env.get("PATH"));
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

std::string errnoText(int err) { return std::strerror(err); }

// A failed write, with what the error number tells of its cause.
Error writeError(int err, std::string text) {
  WriteCause cause = WriteCause::other;
  if (err == EACCES || err == EPERM || err == EROFS || err == EBUSY || err == ETXTBSY) cause = WriteCause::denied;
  if (err == ENOSPC || err == EDQUOT) cause = WriteCause::full;
  return failWrite(cause, std::move(text) + ": " + errnoText(err));
}

// Starts a child with stdin, stdout and stderr on /dev/null and no descriptor
// of ours beyond them (the listening socket must not outlive this process in a
// browser that keeps running).
Result<Child> spawnQuiet(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> argvStore;
  argvStore.reserve(args.size() + 1);
  argvStore.push_back(exe);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return fail(ErrorKind::io, errnoText(rc));
  return Child{pid};
}

// Starts a program that is never waited for; a thread reaps it when it ends.
bool startDetached(const std::string& exe, const std::vector<std::string>& args) {
  auto child = spawnQuiet(exe, args);
  if (!child) return false;
  std::thread([c = *child] { waitExit(c); }).detach();
  return true;
}

}  // namespace

std::string Env::get(const std::string& name) const {
  auto it = vars.find(name);
  return it == vars.end() ? std::string() : it->second;
}

Env Env::fromProcess() {
  Env env;
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    env.vars.emplace(kv.substr(0, eq), kv.substr(eq + 1));
  }
  return env;
}

std::string documentsDir(const Env& env) {
  std::string home = homeDir(env);
  // The XDG user-dirs file names the Documents folder in the user's language.
  std::string config = env.get("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (in && std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    auto p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, key.size(), key) != 0) continue;
    std::string v = line.substr(p + key.size());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    // "$HOME/" alone means the folder is switched off.
    if (!v.empty() && v[0] == '/' && v != home) return v;
  }
  return home + "/Documents";
}

std::string windowProfileDir(const Env& env) {
  std::string base = env.get("XDG_DATA_HOME");
  if (base.empty()) {
    std::string home = homeDir(env);
    if (!home.empty()) base = home + "/.local/share";
  }
  if (base.empty()) {
    base = env.get("TMPDIR");
    if (base.empty()) base = "/tmp";
  }
  return base + "/Aquor Vizizozori/ventana";
}

std::vector<std::string> browserCandidates(const Env& env) {
  std::vector<std::string> out;
  for (const char* name :
       {"chromium", "google-chrome", "google-chrome-stable", "microsoft-edge", "microsoft-edge-stable"}) {
    std::string path = findOnPath(env, name);
    if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  }
  return out;
}

Result<Child> start(const std::string& exe, const std::vector<std::string>& args) { return spawnQuiet(exe, args); }

void waitExit(Child child) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(child.id), &status, 0) < 0 && errno == EINTR) {
  }
}

void openFolder(const Env& env, const std::string& path) { openWithDesktop(env, path); }

bool openWithDesktop(const Env& env, const std::string& pathOrUrl) {
  std::string opener = findOnPath(env, "xdg-open");
  if (opener.empty()) return false;
  return startDetached(opener, {pathOrUrl});
}

void showFatal(const Env& env, const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  if (env.get("DISPLAY").empty() && env.get("WAYLAND_DISPLAY").empty()) return;
  struct Dialog {
    const char* program;
    std::vector<std::string> args;
  };
  const Dialog dialogs[] = {
      {"zenity", {"--error", "--title=" + title, "--text=" + message, "--no-markup"}},
      {"kdialog", {"--title", title, "--error", message}},
      {"xmessage", {"-center", title + "\n\n" + message}},
  };
  for (const auto& d : dialogs) {
    std::string path = findOnPath(env, d.program);
    if (path.empty()) continue;
    if (auto child = spawnQuiet(path, d.args)) {
      waitExit(*child);
      return;
    }
  }
}

void prepareListeningSocket(long long socket) {
  int fd = static_cast<int>(socket);
  int yes = 1;
  // SO_REUSEADDR only lets a new server take a port left in TIME_WAIT; unlike
  // SO_REUSEPORT it never lets two servers listen on one port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

bool stderrIsTerminal() { return isatty(2) == 1; }

Status writeFlushed(const std::string& path, const Producer& produce) {
  // A new file only: an existing file, or a link planted at the name, is
  // never opened and written through.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) return fail(ErrorKind::exists, "open " + path + ": " + errnoText(err));
    return writeError(err, "open " + path);
  }
  std::optional<Error> failedPut;
  auto put = [&](std::string_view piece) {
    const char* p = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        failedPut = writeError(errno, "write " + path);
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  };
  Status produced = produce(put);
  if (failedPut || !produced) {
    ::close(fd);
    if (failedPut) return *failedPut;
    return produced;
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return writeError(err, "sync " + path);
  }
  if (::close(fd) != 0) return writeError(errno, "close " + path);
  return {};
}

namespace {

// Flushes a folder's entries (a rename inside it) to the disk.
Status syncFolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return writeError(errno, "open " + dir);
  Status out;
  if (::fsync(fd) != 0) out = writeError(errno, "sync " + dir);
  ::close(fd);
  return out;
}

}  // namespace

Status renameReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return writeError(errno, "rename " + from + " " + to);
  return syncFolderOf(to);
}

Status renameNoReplace(const std::string& from, const std::string& to) {
  // A hard link fails with EEXIST instead of replacing; then the temporary
  // name is dropped. Works on every local file system the data folder lives on.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return syncFolderOf(to);
  }
  int err = errno;
  if (err == EEXIST) return fail(ErrorKind::exists, "link " + to + ": " + errnoText(err));
  return writeError(err, "link " + from + " " + to);
}

Entry entryAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Entry::missing : Entry::other;
  return S_ISREG(st.st_mode) ? Entry::file : Entry::other;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> plainFiles(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (entryAt(dir + "/" + name) == Entry::file) out.push_back(name);
  }
  ::closedir(d);
  return out;
}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = o.handle_;
    o.handle_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

FolderLock lockFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return {};
  }
  return FolderLock(fd);
}

LocalTime localTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_gmtoff};
}

void tuneHeap() {
  // A fixed threshold also stops glibc from raising it after the first large
  // block is freed, which would keep every later large block in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void releaseMemory() { malloc_trim(0); }

bool waitReadable(long long sock, int ms) {
  pollfd p{static_cast<int>(sock), POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

bool waitWritable(long long sock, int ms) {
  pollfd p{static_cast<int>(sock), POLLOUT, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
  }
}

long long receiveNow(long long sock, char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::recv(static_cast<int>(sock), buf, size, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
  }
}

long long sendNow(long long sock, const char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::send(static_cast<int>(sock), buf, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
  }
}

void widenListenQueue(long long sock, int connections) {
  // Listening again on a listening socket only changes its queue.
  ::listen(static_cast<int>(sock), connections);
}

long long duplicateSocket(long long sock) { return ::fcntl(static_cast<int>(sock), F_DUPFD_CLOEXEC, 0); }

void endReading(long long sock) { ::shutdown(static_cast<int>(sock), SHUT_RD); }

void closeSocket(long long sock) { ::close(static_cast<int>(sock)); }

void endSending(long long sock) { ::shutdown(static_cast<int>(sock), SHUT_WR); }

void closeConnection(long long sock) {
  ::shutdown(static_cast<int>(sock), SHUT_RDWR);
  ::close(static_cast<int>(sock));
}

using detail::endOf;

void connectionEnds(long long sock, std::string& remoteIp, int& remotePort, std::string& localIp, int& localPort) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getpeername(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&a), &len) == 0) endOf(a, remoteIp, remotePort);
  a = {};
  len = sizeof a;
  if (::getsockname(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&a), &len) == 0) endOf(a, localIp, localPort);
}

Status makeDirs(const std::string& path) {
  if (path.empty()) return fail(ErrorKind::invalid, "ruta vacía");
  std::string cur;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    cur = path.substr(0, j);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST)
      return fail(ErrorKind::io, "mkdir " + cur + ": " + errnoText(errno));
    i = j + 1;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(ErrorKind::io, "mkdir " + path + ": " + errnoText(errno));
  if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::io, "mkdir " + path + ": " + errnoText(ENOTDIR));
  return {};
}

}  // namespace aquor::platform

namespace aquor::platform {

std::FILE* openAppend(const std::string& path) { return std::fopen(path.c_str(), "ae"); }

}  // namespace aquor::platform
