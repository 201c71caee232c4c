// Gathers the settings from the environment and runs the program.
#include <thread>

#include "app.h"
#include "platform.h"

int main() {
  using namespace aquor;
  const platform::Env env = platform::Env::fromProcess();
  platform::ignoreBrokenPipes();
  platform::tuneHeap();

  WindowLauncher window;
  window.browsers = platform::browserCandidates(env);
  window.profileDir = platform::windowProfileDir(env);
  window.start = [](const std::string& exe, const std::vector<std::string>& args) -> Result<long> {
    auto child = platform::start(exe, args);
    if (!child) return child.error();
    return child->id;
  };
  window.waitExit = [](long id) { platform::waitExit(platform::Child{id}); };
  window.openDefault = [&env](const std::string& url) { platform::openWithDesktop(env, url); };

  Settings s;
  // The port is fixed; tests and a second copy side by side may ask for another.
  if (std::string port = env.get("AQUOR_PORT"); !port.empty()) s.portText = port;
  s.documentsDir = platform::documentsDir(env);
  s.tree = &embeddedTree();
  s.gbif.base = env.get("AQUOR_GBIF_URL");
  if (s.gbif.base.empty()) s.gbif.base = "https://api.gbif.org";
  while (s.gbif.base.size() > 1 && s.gbif.base.back() == '/') s.gbif.base.pop_back();
  s.echoLog = platform::stderrIsTerminal();
  s.sleep = [](Clock::duration d) { std::this_thread::sleep_for(d); };
  s.openWindow = [&window](const std::string& url, Log& log) { return openWindow(window, url, log); };
  s.openFolder = [&env](const std::string& folder) { platform::openFolder(env, folder); };
  s.openFile = [&env](const std::string& file) { platform::openWithDesktop(env, file); };
  s.showFatal = [&env](const std::string& message) { platform::showFatal(env, kDisplayName, message); };
  return run(s);
}
