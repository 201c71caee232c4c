// The run of the program: start-up, the application window, and the end.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "pagetree.h"
#include "result.h"
#include "server.h"
#include "taxon.h"

namespace aquor {

// Fires once, when the window's browser process has exited.
using WindowClosed = std::shared_future<void>;

// What the run needs from outside; main fills it from the environment, tests
// fill it with fakes.
struct Settings {
  std::string portText = "47860";
  std::string documentsDir;
  const PageTree* tree = nullptr;
  GbifSettings gbif;
  bool echoLog = false;  // copy log lines to standard error

  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(Clock::duration)> sleep;
  // Opens the application window on an address; gives the closed signal when
  // the window's own process can be followed.
  std::function<std::optional<WindowClosed>(const std::string& url, Log& log)> openWindow;
  std::function<void(const std::string& folder)> openFolder;
  std::function<void(const std::string& file)> openFile;
  std::function<void(const std::string& message)> showFatal;
  // Called once serving has started, with the base address.
  std::function<void(const std::string& baseUrl)> ready;

  std::chrono::seconds watchdogEvery{30};
  std::chrono::seconds pingSilence{180};
  std::chrono::milliseconds afterWindow{1200};
};

// Runs the program; gives the process exit code.
int run(const Settings& s);

// True when this program answers on the loopback port.
bool aquorRunning(int port);

// What opening the window needs from the system.
struct WindowLauncher {
  std::vector<std::string> browsers;  // full paths, in the order tried
  std::string profileDir;
  std::function<Result<long>(const std::string& exe, const std::vector<std::string>& args)>
      start;                                            // gives a process id
  std::function<void(long)> waitExit;                   // blocks until that process has exited
  std::function<void(const std::string&)> openDefault;  // the default browser
  std::chrono::milliseconds settle{5000};               // how long a window's process must live
};

// Starts the first browser that starts, in application mode; gives the closed
// signal when that process was still running after `settle`.
std::optional<WindowClosed> openWindow(const WindowLauncher& w, const std::string& url, Log& log);

// The browser arguments of the application window.
std::vector<std::string> windowArgs(const std::string& url, const std::string& profileDir);

}  // namespace aquor
