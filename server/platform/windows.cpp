// Windows side of the platform layer: the known Documents folder, Edge or
// Chrome from their usual places and the App Paths keys, the shell for folders
// and files, and a message box for fatal errors. Text is UTF-8 inside the
// program and UTF-16 at every call into the system.
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <windows.h>
// after windows.h
#include <io.h>
#include <knownfolders.h>
#include <malloc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <mutex>
#include <thread>

#include "platform.h"
#include "socket_ends.h"
#include "windows_text.h"

namespace aquor::platform {

namespace {

using win::narrow;
using win::wide;

std::string errorText(DWORD err) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n && text ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(err);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

std::string lastErrorText() { return errorText(GetLastError()); }

// A failed write, with what the error code tells of its cause.
Error writeError(DWORD err, std::string text) {
  WriteCause cause = WriteCause::other;
  if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
      err == ERROR_WRITE_PROTECT || err == ERROR_USER_MAPPED_FILE)
    cause = WriteCause::denied;
  if (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) cause = WriteCause::full;
  return failWrite(cause, std::move(text) + ": " + errorText(err));
}

// A path for the wide calls: forward slashes (the program joins with "/")
// become backslashes, which every call accepts.
std::wstring sysPath(const std::string& path) {
  std::wstring w = wide(path);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

bool isFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One argument of a command line as the C runtime and CommandLineToArgvW read
// it back: quoted when needed, backslashes doubled only before a quote.
void appendArg(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == arg.size()) {
      line.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(slashes * 2 + 1, L'\\');
      line += L'"';
    } else {
      line.append(slashes, L'\\');
      line += arg[i];
    }
  }
  line += L'"';
}

// The default value of an App Paths key: the full path of a browser that
// registered itself there.
std::string appPath(const wchar_t* exe) {
  std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t buf[MAX_PATH * 2];
    DWORD size = sizeof buf;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS) {
      std::wstring v(buf);
      if (v.size() >= 2 && v.front() == L'"' && v.back() == L'"') v = v.substr(1, v.size() - 2);
      if (!v.empty()) return narrow(v);
    }
  }
  return {};
}

bool shellOpen(const std::string& target, const wchar_t* verb) {
  std::wstring w = sysPath(target);
  // Addresses keep their slashes.
  if (target.find("://") != std::string::npos) w = wide(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = w.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

struct WinsockStart {
  WinsockStart() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
const WinsockStart winsock;

SOCKET sockOf(long long s) { return static_cast<SOCKET>(s); }

}  // namespace

std::string Env::get(const std::string& name) const {
  // Windows compares variable names without regard to case.
  for (const auto& [k, v] : vars)
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::towlower(static_cast<unsigned char>(a)) == std::towlower(static_cast<unsigned char>(b));
        }))
      return v;
  return {};
}

Env Env::fromProcess() {
  Env env;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1) {
    std::wstring_view kv(e);
    // Entries such as "=C:=C:\work" hold the current folder of each drive.
    auto eq = kv.find(L'=', 1);
    if (kv.front() == L'=' || eq == std::wstring_view::npos) continue;
    env.vars.emplace(narrow(kv.substr(0, eq)), narrow(kv.substr(eq + 1)));
  }
  if (block) FreeEnvironmentStringsW(block);
  return env;
}

std::string documentsDir(const Env& env) {
  wchar_t* path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = narrow(path);
  CoTaskMemFree(path);
  if (!out.empty()) return out;
  std::string home = env.get("USERPROFILE");
  return home.empty() ? std::string() : home + "\\Documents";
}

std::string windowProfileDir(const Env& env) {
  std::string base = env.get("LOCALAPPDATA");
  if (base.empty()) {
    wchar_t tmp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
    base = narrow(std::wstring_view(tmp, n));
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  }
  return base + "\\Aquor Vizizozori\\ventana";
}

std::vector<std::string> browserCandidates(const Env& env) {
  struct Place {
    const char* var;
    const char* rel;
  };
  const Place places[] = {
      {"ProgramFiles(x86)", "\\Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "\\Microsoft\\Edge\\Application\\msedge.exe"},
      {"LOCALAPPDATA", "\\Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "\\Google\\Chrome\\Application\\chrome.exe"},
      {"ProgramFiles(x86)", "\\Google\\Chrome\\Application\\chrome.exe"},
      {"LOCALAPPDATA", "\\Google\\Chrome\\Application\\chrome.exe"},
  };
  std::vector<std::string> out;
  auto add = [&](const std::string& path) {
    if (path.empty() || !isFile(sysPath(path))) return;
    std::wstring w = sysPath(path);
    for (const auto& known : out)
      if (CompareStringOrdinal(sysPath(known).c_str(), -1, w.c_str(), -1, TRUE) == CSTR_EQUAL) return;
    out.push_back(path);
  };
  for (const auto& p : places) {
    std::string base = env.get(p.var);
    if (!base.empty()) add(base + p.rel);
  }
  // Installed elsewhere: the browser's own registration.
  add(appPath(L"msedge.exe"));
  add(appPath(L"chrome.exe"));
  return out;
}

Result<Child> start(const std::string& exe, const std::vector<std::string>& args) {
  std::wstring app = sysPath(exe);
  std::wstring line;
  appendArg(line, app);
  for (const auto& a : args) appendArg(line, wide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No handle of ours is inherited: the listening socket must not outlive
  // this process in a browser that keeps running.
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                      &si, &pi))
    return fail(ErrorKind::io, lastErrorText());
  CloseHandle(pi.hThread);
  // A process handle has 32 significant bits on 64-bit Windows.
  return Child{static_cast<long>(reinterpret_cast<intptr_t>(pi.hProcess))};
}

void waitExit(Child child) {
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(child.id));
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

void openFolder(const Env&, const std::string& path) { shellOpen(path, L"explore"); }

bool openWithDesktop(const Env&, const std::string& pathOrUrl) { return shellOpen(pathOrUrl, L"open"); }

void showFatal(const Env& env, const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  // Tests and unattended runs ask for no dialog.
  if (!env.get("AQUOR_NO_DIALOG").empty()) return;
  MessageBoxW(nullptr, wide(message).c_str(), wide(title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void prepareListeningSocket(long long socket) {
  SOCKET s = sockOf(socket);
  BOOL yes = TRUE;
  // The port belongs to this socket alone: no second server can bind it.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

void ignoreBrokenPipes() {
  // Sending to a closed connection gives an error on Windows, never a signal.
}

bool stderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Status writeFlushed(const std::string& path, const Producer& produce) {
  std::wstring w = sysPath(path);
  // A new file only (CREATE_NEW also refuses a link planted at the name);
  // written through the cache and flushed before it is closed.
  HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
      return fail(ErrorKind::exists, "open " + path + ": " + errorText(err));
    return writeError(err, "open " + path);
  }
  std::optional<Error> failedPut;
  auto put = [&](std::string_view piece) {
    const char* p = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
      DWORD n = 0;
      if (!WriteFile(h, p, chunk, &n, nullptr)) {
        failedPut = writeError(GetLastError(), "write " + path);
        return false;
      }
      p += n;
      left -= n;
    }
    return true;
  };
  Status produced = produce(put);
  if (failedPut || !produced) {
    CloseHandle(h);
    if (failedPut) return *failedPut;
    return produced;
  }
  if (!FlushFileBuffers(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    return writeError(err, "sync " + path);
  }
  if (!CloseHandle(h)) return writeError(GetLastError(), "close " + path);
  return {};
}

Status renameReplacing(const std::string& from, const std::string& to) {
  // One step on the same volume; a link at `to` is replaced, never followed.
  // While another writer replaces the same name, or a reader has the file
  // open, the system refuses for a moment: the replace is tried again for up
  // to two seconds before it counts as failed.
  const std::wstring src = sysPath(from), dst = sysPath(to);
  DWORD err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    err = GetLastError();
    if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) break;
    Sleep(20);
  }
  return writeError(err, "rename " + from + " " + to);
}

Status renameNoReplace(const std::string& from, const std::string& to) {
  if (MoveFileExW(sysPath(from).c_str(), sysPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
    return fail(ErrorKind::exists, "rename " + to + ": " + errorText(err));
  return writeError(err, "rename " + from + " " + to);
}

Entry entryAt(const std::string& path) {
  DWORD a = GetFileAttributesW(sysPath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? Entry::missing : Entry::other;
  }
  if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return Entry::other;
  return Entry::file;
}

bool removeFile(const std::string& path) { return DeleteFileW(sysPath(path).c_str()) != 0; }

std::vector<std::string> plainFiles(const std::string& dir) {
  std::vector<std::string> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((sysPath(dir) + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    out.push_back(narrow(fd.cFileName));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// The folder lock is a named mutex: its name is made from the folder's full
// path (case folded), and the system releases it when the process ends. A
// mutex already belongs to the thread that owns it, so the locks this process
// holds are also kept in a list of its own: a second lock of the same folder
// is refused here as it is by another process.
namespace {

std::mutex heldMutex;
std::map<long long, std::wstring>& heldLocks() {
  static std::map<long long, std::wstring> held;
  return held;
}

void unlock(long long handle) {
  if (handle < 0) return;
  {
    std::lock_guard lock(heldMutex);
    heldLocks().erase(handle);
  }
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  ReleaseMutex(h);
  CloseHandle(h);
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    unlock(handle_);
    handle_ = o.handle_;
    o.handle_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() { unlock(handle_); }

FolderLock lockFolder(const std::string& dir) {
  std::wstring w = sysPath(dir);
  wchar_t full[32768];
  DWORD n = GetFullPathNameW(w.c_str(), 32768, full, nullptr);
  if (n == 0 || n >= 32768) return {};
  std::wstring path(full, n);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  Sha256 sha;
  std::string utf8 = narrow(path);
  sha.add(utf8);
  auto digest = sha.finish();
  static const char* hex = "0123456789abcdef";
  std::wstring name = L"Local\\Aquor-carpeta-";
  for (int i = 0; i < 16; ++i) {
    name += static_cast<wchar_t>(hex[digest[i] >> 4]);
    name += static_cast<wchar_t>(hex[digest[i] & 15]);
  }
  std::lock_guard lock(heldMutex);
  for (const auto& [h, held] : heldLocks())
    if (held == name) return {};
  HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!h) return {};
  DWORD got = WaitForSingleObject(h, 0);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
    CloseHandle(h);
    return {};
  }
  const auto handle = static_cast<long long>(reinterpret_cast<intptr_t>(h));
  heldLocks().emplace(handle, name);
  return FolderLock(handle);
}

LocalTime localTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  std::tm copy = tm;
  long offset = static_cast<long>(_mkgmtime(&copy) - t);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset};
}

void tuneHeap() {
  // The Windows heap hands large blocks back to the system on its own.
}

void releaseMemory() { _heapmin(); }

bool waitReadable(long long sock, int ms) {
  WSAPOLLFD p{sockOf(sock), POLLRDNORM, 0};
  return WSAPoll(&p, 1, ms) > 0;
}

bool waitWritable(long long sock, int ms) {
  WSAPOLLFD p{sockOf(sock), POLLWRNORM, 0};
  return WSAPoll(&p, 1, ms) > 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
}

namespace {

// Windows has no per-call "don't wait" flag: the socket is made non-blocking
// for the one call and blocking again after it.
template <typename Call>
long long withoutWaiting(long long sock, Call call) {
  SOCKET s = sockOf(sock);
  u_long on = 1, off = 0;
  ioctlsocket(s, FIONBIO, &on);
  int n = call(s);
  int err = n < 0 ? WSAGetLastError() : 0;
  ioctlsocket(s, FIONBIO, &off);
  if (n >= 0) return n;
  return err == WSAEWOULDBLOCK ? -2 : -1;
}

}  // namespace

long long receiveNow(long long sock, char* buf, std::size_t size) {
  int len = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
  return withoutWaiting(sock, [&](SOCKET s) { return ::recv(s, buf, len, 0); });
}

long long sendNow(long long sock, const char* buf, std::size_t size) {
  int len = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
  return withoutWaiting(sock, [&](SOCKET s) { return ::send(s, buf, len, 0); });
}

void widenListenQueue(long long sock, int connections) { ::listen(sockOf(sock), connections); }

long long duplicateSocket(long long sock) {
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(sockOf(sock), GetCurrentProcessId(), &info) != 0) return -1;
  SOCKET d = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return d == INVALID_SOCKET ? -1 : static_cast<long long>(d);
}

void endReading(long long sock) { ::shutdown(sockOf(sock), SD_RECEIVE); }

void closeSocket(long long sock) { ::closesocket(sockOf(sock)); }

void endSending(long long sock) { ::shutdown(sockOf(sock), SD_SEND); }

void closeConnection(long long sock) {
  ::shutdown(sockOf(sock), SD_BOTH);
  ::closesocket(sockOf(sock));
}

using detail::endOf;

void connectionEnds(long long sock, std::string& remoteIp, int& remotePort, std::string& localIp, int& localPort) {
  sockaddr_storage a{};
  int len = sizeof a;
  if (::getpeername(sockOf(sock), reinterpret_cast<sockaddr*>(&a), &len) == 0) endOf(a, remoteIp, remotePort);
  a = {};
  len = sizeof a;
  if (::getsockname(sockOf(sock), reinterpret_cast<sockaddr*>(&a), &len) == 0) endOf(a, localIp, localPort);
}

Status makeDirs(const std::string& path) {
  if (path.empty()) return fail(ErrorKind::invalid, "ruta vacía");
  std::wstring w = sysPath(path);
  // Each prefix that ends before a separator, skipping a drive ("C:") or the
  // server and share of a network path.
  std::size_t i = 0;
  if (w.size() >= 2 && w[1] == L':') i = 2;
  if (w.rfind(L"\\\\", 0) == 0) {
    i = w.find(L'\\', 2);
    i = i == std::wstring::npos ? w.size() : w.find(L'\\', i + 1);
    if (i == std::wstring::npos) i = w.size();
  }
  while (i <= w.size()) {
    std::size_t j = w.find(L'\\', i + 1);
    if (j == std::wstring::npos) j = w.size();
    std::wstring cur = w.substr(0, j);
    if (!cur.empty() && cur.back() != L':' && cur.back() != L'\\' && !CreateDirectoryW(cur.c_str(), nullptr)) {
      DWORD err = GetLastError();
      if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED)
        return fail(ErrorKind::io, "mkdir " + narrow(cur) + ": " + errorText(err));
    }
    if (j == w.size()) break;
    i = j;
  }
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return fail(ErrorKind::io, "mkdir " + path + ": " + lastErrorText());
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return fail(ErrorKind::io, "mkdir " + path + ": no es una carpeta");
  return {};
}

std::FILE* openAppend(const std::string& path) { return _wfopen(sysPath(path).c_str(), L"abN"); }

}  // namespace aquor::platform
