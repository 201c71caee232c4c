// The run of the program: start-up, the window, the watchdog, a second start,
// a busy port and fatal errors, in-process and with the real executable.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <condition_variable>
#include <regex>
#include <thread>

#include "app.h"
#include "platform.h"
#include "testutil.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace aquor::test {
namespace {

using namespace std::chrono_literals;

// A clock that only moves when the run sleeps.
struct FakeTime {
  // Guards t and sleeps, so that the clock can be read from another thread while the run advances
  // it.
  std::mutex mu;
  Clock::time_point t = Clock::time_point{} + std::chrono::hours(1000);
  std::vector<Clock::duration> sleeps;
  Clock::time_point now() {
    std::lock_guard l(mu);
    return t;
  }
  void advance(Clock::duration d) {
    std::lock_guard l(mu);
    sleeps.push_back(d);
    t += d;
  }
};

// Settings for calling run() inside the test process, with a temporary documents folder, the fake
// clock and folder and file openers that do nothing. The callbacks capture this and s.tree points
// at tree, so an object must stay where it was built. Tests add openWindow and sleep themselves.
struct InProcess {
  TempDir docs;
  PageTree tree{std::vector<TreeFile>{{"index.html", "<html><head></head></html>"}}};
  FakeTime time;
  std::string base;
  Settings s;
  std::string logText() { return slurp(docs.path() / "Aquor Vizizozori/aquor.log"); }

  InProcess() {
    s.documentsDir = docs.str();
    s.tree = &tree;
    s.portText = "0";  // any free port; the fixed one may be in use on this machine
    s.now = [this] { return time.now(); };
    // run() reports its address here; with port "0" this is how a test learns which port was
    // chosen.
    s.ready = [this](const std::string& url) { base = url; };
    s.openFolder = [](const std::string&) {};
    s.openFile = [](const std::string&) {};
  }
};

// Takes the port out of the reported address and expects a 200. A failed ASSERT leaves only this
// function, so the calling test goes on.
void ping(const std::string& base, const std::string& path) {
  std::smatch m;
  ASSERT_TRUE(std::regex_match(base, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) << base;
  httplib::Client cli("127.0.0.1", std::stoi(m[1]));
  auto res = cli.Get(path);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
}

// The sleep callback plays the page. It pings before moving the clock, so the five pings fall at
// 0, 30, 60, 90 and 120 s. After check 10 the clock reads 300 s, and after check 11 it reads 330
// s: 210 s without a ping, which ends the run.
TEST(Run, WatchdogEndsAfterMoreThanThreeMinutesWithoutPings) {
  InProcess p;
  // An empty optional means there is no window to follow, which leaves the run to its watchdog.
  p.s.openWindow = [](const std::string&, Log&) { return std::optional<WindowClosed>(); };
  int checks = 0;
  p.s.sleep = [&](Clock::duration d) {
    ++checks;
    // A page pings at the first five checks (home page and workbench alike),
    // then the window is gone.
    if (checks <= 5) ping(p.base, checks % 2 ? "/api/ping" : "/g/macro/api/ping");
    p.time.advance(d);
  };
  EXPECT_EQ(run(p.s), 0);
  // Last ping at 120 s; at 300 s exactly 180 s have passed, which still waits.
  EXPECT_EQ(checks, 11);
  for (auto d : p.time.sleeps) EXPECT_EQ(d, std::chrono::seconds(30));
  std::string log = p.logText();
  // Escapes the dots of the version for use inside a pattern: "1.2" becomes "1\.2", so a dot
  // matches only a dot.
  const std::string version = std::regex_replace(std::string(kVersion), std::regex(R"(\.)"), R"(\.)");
  std::smatch started;
  EXPECT_TRUE(std::regex_search(log, started,
                                std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Aquor Veroduziri )" + version +
                                           R"( en http://127\.0\.0\.1:\d+/ · datos: )")))
      << log;
  // The folder is compared as plain text after the pattern's match, because a path may hold
  // characters that mean something in a regular expression.
  EXPECT_EQ(started.suffix().str().rfind(below(p.docs.str(), {"Aquor Vizizozori"}) + "\n", 0), 0u) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d:\d\d:\d\d Aquor se cerró\n$)"))) << log;
  for (const auto& g : kGroups) EXPECT_TRUE(fs::is_directory(p.docs.path() / "Aquor Vizizozori" / g.sub)) << g.sub;
}

// The silence counts from the start here: six checks reach exactly 180 s, which still waits, and
// the seventh ends the run.
TEST(Run, WatchdogWithoutAnyPing) {
  InProcess p;
  p.s.openWindow = [](const std::string&, Log&) { return std::optional<WindowClosed>(); };
  p.s.sleep = [&](Clock::duration d) { p.time.advance(d); };
  EXPECT_EQ(run(p.s), 0);
  EXPECT_EQ(p.time.sleeps.size(), 7u);  // 210 s is the first check past 180 s
}

// Temporary files of a write that a crash cut short are removed at start,
// unless another run holds the data folder (it may be writing them).
TEST(Run, StaleTemporaryFilesAreRemovedAtStart) {
  for (bool otherRunHoldsTheFolder : {false, true}) {
    InProcess p;
    const fs::path data = p.docs.path() / "Aquor Vizizozori";
    const std::vector<fs::path> stale = {data / "Macroinvertebrados/datos-macroinvertebrados.json.a1b2c3-4.tmp",
                                         data / "Peces/datos-ictiologia.respaldo.json.ff-9.tmp",
                                         data / "idioma.txt.1-1.tmp"};
    // Ends in .tmp but lacks the "hex-number" part that the stale names carry, such as "a1b2c3-4".
    // It must survive both rounds, since it stands for a user's own file.
    const fs::path mine = data / "Peces/mis notas.tmp";
    for (const auto& f : stale) spit(f, "a medias");
    spit(mine, "del usuario");
    platform::FolderLock other;
    if (otherRunHoldsTheFolder) {
      // The lock is taken by the test itself and lives until the end of this round, so it is held
      // during the whole of run().
      other = platform::lockFolder(data.string());
      ASSERT_TRUE(other.held());
    }
    p.s.openWindow = [](const std::string&, Log&) { return std::optional<WindowClosed>(); };
    p.s.sleep = [&](Clock::duration d) { p.time.advance(d); };
    EXPECT_EQ(run(p.s), 0);
    // The stale files must be gone in the first round and still there in the second; the log line
    // with the count of 3 follows the same split.
    for (const auto& f : stale) EXPECT_EQ(fs::exists(f), otherRunHoldsTheFolder) << f;
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_EQ(p.logText().find("archivos temporales de una escritura interrumpida borrados: 3") != std::string::npos,
              !otherRunHoldsTheFolder)
        << p.logText();
  }
}

// The returned future stands for the browser's life. run() must block on it without sleeping, then
// sleep once the window has closed and return 0.
TEST(Run, WindowModeEndsWhenTheWindowCloses) {
  InProcess p;
  std::promise<void> closed;
  std::string openedOn;
  // A promise gives out its future once, so a second call to openWindow would throw.
  p.s.openWindow = [&](const std::string& url, Log&) {
    openedOn = url;
    return std::optional<WindowClosed>(closed.get_future().share());
  };
  // Atomic because the run's thread writes it while the closer thread reads it.
  std::atomic<bool> slept{false};
  p.s.sleep = [&](Clock::duration d) {
    EXPECT_EQ(d, std::chrono::milliseconds(1200));
    slept = true;
  };
  // The 100 ms give a run that does not wait for the window time to show itself: slept would then
  // be true before the promise is set.
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(slept);
    closed.set_value();
  });
  EXPECT_EQ(run(p.s), 0);
  closer.join();
  EXPECT_TRUE(slept);
  EXPECT_EQ(openedOn, p.base);
}

// The documents folder is set to a regular file, so no folder can be created below it. The run
// must show the message, open no window and return 1.
TEST(Run, FatalWhenTheDataFolderCannotBeMade) {
  InProcess p;
  spit(p.docs.path() / "blocked", "a file, not a folder");
  p.s.documentsDir = (p.docs.path() / "blocked").string();
  std::string shown;
  p.s.showFatal = [&](const std::string& m) { shown = m; };
  p.s.openWindow = [](const std::string&, Log&) -> std::optional<WindowClosed> {
    ADD_FAILURE() << "no window after a fatal error";
    return std::nullopt;
  };
  EXPECT_EQ(run(p.s), 1);
  // Only the start is compared, up to the blank line; what follows it is left open.
  EXPECT_EQ(shown.rfind(
                "No se pudo crear la carpeta de datos:\n" + below(p.s.documentsDir, {"Aquor Vizizozori"}) + "\n\n", 0),
            0u)
      << shown;
}

// ---- the window launcher with a fake system

struct FakeSystem {
  // Guards the three containers below. Launcher callbacks can run on another thread, such as one
  // blocked in waitExit while the test calls exit().
  std::mutex mu;
  std::condition_variable cv;
  std::set<long> exited;
  std::vector<std::string> started;
  std::vector<std::string> defaults;
  void exit(long pid) {
    std::lock_guard l(mu);
    exited.insert(pid);
    cv.notify_all();
  }
  // Builds a launcher whose callbacks use this object, so it must outlive them. Executables in
  // failing cannot be started; exitAt 0 makes a started process end at once, and -1 leaves it
  // running until exit() is called.
  WindowLauncher launcher(std::vector<std::string> browsers, std::set<std::string> failing, long exitAt) {
    WindowLauncher w;
    w.browsers = std::move(browsers);
    w.profileDir = "/perfil";
    w.settle = 300ms;
    w.start = [this, failing, exitAt](const std::string& exe, const std::vector<std::string>& args) -> Result<long> {
      std::lock_guard l(mu);
      std::string line = exe;
      for (auto& a : args) line += " " + a;
      // Recorded before the failure check, so attempts that fail are listed too and also use up a
      // number.
      started.push_back(line);
      if (failing.count(exe)) return fail(ErrorKind::io, "permiso denegado");
      // The pid is the position in started, counted from 1: after a failed first browser, the
      // second one gets pid 2.
      long pid = static_cast<long>(started.size());
      if (exitAt == 0) exited.insert(pid);
      return pid;
    };
    w.waitExit = [this](long pid) {
      std::unique_lock l(mu);
      cv.wait(l, [&] { return exited.count(pid) > 0; });
    };
    w.openDefault = [this](const std::string& url) {
      std::lock_guard l(mu);
      defaults.push_back(url);
    };
    return w;
  }
};

// Edge fails to start, Chromium stays up, and Chrome must then not be tried, which the exact list
// of started lines proves.
TEST(OpenWindow, FirstBrowserThatStartsAndStaysIsFollowed) {
  TempDir dir;
  Log log;
  log.openFile(dir.str() + "/aquor.log");
  FakeSystem sys;
  auto w = sys.launcher({"/usr/bin/edge", "/usr/bin/chromium", "/usr/bin/chrome"}, {"/usr/bin/edge"}, -1);
  auto signal = openWindow(w, "http://127.0.0.1:5/", log);
  ASSERT_TRUE(signal);
  // A wait of zero only asks for the state: the browser still runs, so the future is not ready.
  EXPECT_EQ(signal->wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(sys.started, (std::vector<std::string>{
                             "/usr/bin/edge --app=http://127.0.0.1:5/ --user-data-dir=/perfil --no-first-run "
                             "--no-default-browser-check --disable-sync --window-size=1366,900",
                             "/usr/bin/chromium --app=http://127.0.0.1:5/ --user-data-dir=/perfil --no-first-run "
                             "--no-default-browser-check --disable-sync --window-size=1366,900"}));
  // Chromium was the second attempt, hence pid 2. Its end must make the future ready.
  sys.exit(2);
  EXPECT_EQ(signal->wait_for(2s), std::future_status::ready);
  log.closeFile();
  std::string text = slurp(dir.str() + "/aquor.log");
  EXPECT_NE(text.find(" no se pudo abrir /usr/bin/edge permiso denegado\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ventana abierta con /usr/bin/chromium\n"), std::string::npos) << text;
  EXPECT_TRUE(sys.defaults.empty());
}

TEST(OpenWindow, BrowserHandingOverOrMissingMeansWatchdog) {
  TempDir dir;
  Log log;
  log.openFile(dir.str() + "/aquor.log");
  {
    FakeSystem sys;  // the browser exits at once: an instance with that profile was running
    auto w = sys.launcher({"/usr/bin/chromium"}, {}, 0);
    auto t0 = Clock::now();
    EXPECT_FALSE(openWindow(w, "http://127.0.0.1:5/", log));
    // Below the 300 ms of settle: an early exit has to be noticed when it happens, not after the
    // settling time has run out.
    EXPECT_LT(Clock::now() - t0, 250ms);
    // The running browser already shows the address, so the default browser must stay out of it.
    EXPECT_TRUE(sys.defaults.empty());
  }
  {
    FakeSystem sys;
    // With no browser able to start, the address goes once to the default one, and there is no
    // window to follow either.
    auto w = sys.launcher({"/a", "/b"}, {"/a", "/b"}, -1);
    EXPECT_FALSE(openWindow(w, "http://127.0.0.1:6/", log));
    EXPECT_EQ(sys.defaults, std::vector<std::string>{"http://127.0.0.1:6/"});
  }
  log.closeFile();
  std::string text = slurp(dir.str() + "/aquor.log");
  EXPECT_NE(text.find(" sin Edge ni Chrome: se usa el navegador predeterminado\n"), std::string::npos) << text;
}

// ---- the real executable (on Windows the cross build's own check runs it
// under Wine, scripts/win-smoke.py)
#ifndef _WIN32

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Owns one child process. pid is -1 before the start and after the child has been collected, so
// the destructor ends and collects only a child that is still ours.
struct Process {
  pid_t pid = -1;
  std::string errFile;
  ~Process() {
    // Signal 0 sends nothing and only tests that the process exists.
    if (pid > 0 && ::kill(pid, 0) == 0) {
      ::kill(pid, SIGTERM);
      wait();
    }
  }
  int wait() {
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    // Once collected, the number may be given to another process, so it is forgotten at once.
    pid = -1;
    // An end by signal has no exit code and reads as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Exit code, or -2 when it has not ended within the time.
  int waitFor(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      // WNOHANG makes the call return 0 while the child runs. On a timeout pid is kept, so the
      // destructor can still end the child.
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -2;
  }
};

// Starts the program with a clean environment of our own.
void startProgram(Process& p, const std::map<std::string, std::string>& env, const std::string& errFile) {
  std::vector<std::string> store;
  for (auto& [k, v] : env) store.push_back(k + "=" + v);
  // The pointers are taken only once store is complete: growing the vector moves its strings, and
  // pointers to short ones would be left dangling.
  std::vector<char*> envp;
  for (auto& e : store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = AQUOR_EXE;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Standard error goes to a file, where the fatal error test reads it; standard input is empty.
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(posix_spawn(&p.pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  p.errFile = errFile;
}

// Looks every 20 ms until the text appears or the limit passes. The file may not exist yet, as the
// program creates it while the test waits.
bool waitForText(const fs::path& log, const std::string& needle, std::chrono::milliseconds limit = 10s) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (fs::exists(log) && slurp(log).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Folders, port and environment for one test of the executable. log and windows are built from
// home, so home must be declared before them.
struct ProgramEnv {
  TempDir home, bin;
  int port = freePort();
  fs::path log = home.path() / "Documents/Aquor Vizizozori/aquor.log";
  fs::path windows = home.path() / "ventanas.txt";
  ProgramEnv() {
    // A stand-in browser that notes its arguments and ends at once, as a
    // browser does when it hands the address to one already running.
    spit(bin.path() / "chromium", "#!/bin/sh\necho \"$@\" >> '" + windows.string() + "'\n");
    fs::permissions(bin.path() / "chromium", fs::perms::owner_all);
  }
  std::map<std::string, std::string> vars() const {
    return {{"HOME", home.str()},
            {"PATH", bin.str() + ":/usr/bin:/bin"},
            {"AQUOR_PORT", std::to_string(port)},
            {"XDG_CONFIG_HOME", home.str() + "/.config"},
            {"XDG_DATA_HOME", home.str() + "/.local/share"}};
  }
};

// Both starts share one environment, and so one port and one data folder. The second must find the
// first, open a window on its address and exit with 0. The start-up line is counted by the byte
// B7, the second byte of "·" in UTF-8 (C2 B7).
TEST(Program, SecondStartOpensAWindowOnTheFirst) {
  ProgramEnv e;
  Process first, second;
  startProgram(first, e.vars(), e.home.str() + "/err1.txt");
  ASSERT_TRUE(waitForText(e.log, "http://127.0.0.1:" + std::to_string(e.port) + "/ · datos:")) << slurp(e.log);
  // Waiting for the first window fixes the order of the lines in the file and keeps the second
  // start from overtaking it.
  ASSERT_TRUE(waitForText(e.windows, "--app"));
  startProgram(second, e.vars(), e.home.str() + "/err2.txt");
  EXPECT_EQ(second.waitFor(10s), 0);
  std::string log = slurp(e.log);
  EXPECT_NE(log.find(" Aquor ya estaba abierto; se abre otra ventana\n"), std::string::npos) << log;
  std::string windows = slurp(e.windows);
  std::string want = "--app=http://127.0.0.1:" + std::to_string(e.port) + "/ --user-data-dir=" + e.home.str() +
                     "/.local/share/Aquor Vizizozori/ventana --no-first-run --no-default-browser-check "
                     "--disable-sync --window-size=1366,900\n";
  EXPECT_EQ(windows, want + want) << windows;  // the first start's window, then the second's
  // Only one server started: one start-up line in the log.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\xb7'), 1) << log;
  // -2 says it was still running after 100 ms; the destructor then ends it.
  EXPECT_EQ(first.waitFor(100ms), -2);  // the first goes on serving
}

TEST(Program, BusyPortMovesToAnotherPort) {
  ProgramEnv e;
  // Another program holds the port and answers something else.
  httplib::Server other;
  other.Get("/api/info", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"app\":\"otra\"}", "application/json");
  });
  // Bound here and not in the thread, so that the port is already taken when the program starts.
  ASSERT_TRUE(other.bind_to_port("127.0.0.1", e.port));
  std::thread t([&] { other.listen_after_bind(); });
  Process p;
  startProgram(p, e.vars(), e.home.str() + "/err.txt");
  ASSERT_TRUE(waitForText(e.log, " · datos:")) << slurp(e.log);
  std::smatch m;
  std::string log = slurp(e.log);
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(en http://127\.0\.0\.1:(\d+)/ · datos:)"))) << log;
  // The port the program really uses is known only from its log, so the later checks read it from
  // there.
  int moved = std::stoi(m[1]);
  EXPECT_NE(moved, e.port);
  httplib::Client cli("127.0.0.1", moved);
  auto res = cli.Get("/api/info");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("\"app\":\"aquor-vizizozori\""), std::string::npos);
  EXPECT_TRUE(waitForText(e.windows, "--app=http://127.0.0.1:" + std::to_string(moved) + "/"));
  // listen_after_bind blocks its thread until stop(), so stopping must come before the join.
  other.stop();
  t.join();
}

// A regular file named Documents stands in the way of the data folder. The real program must print
// the message on standard error and exit with 1 within the ten seconds.
TEST(Program, FatalErrorExitsWithCodeOne) {
  ProgramEnv e;
  spit(e.home.path() / "Documents", "a file where the folder should be");
  Process p;
  startProgram(p, e.vars(), e.home.str() + "/err.txt");
  EXPECT_EQ(p.waitFor(10s), 1);
  std::string err = slurp(e.home.path() / "err.txt");
  EXPECT_NE(err.find("No se pudo crear la carpeta de datos:\n" + e.home.str() + "/Documents/Aquor Vizizozori"),
            std::string::npos)
      << err;
}

#endif  // _WIN32

}  // namespace
}  // namespace aquor::test
