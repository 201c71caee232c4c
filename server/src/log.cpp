#include "log.h"

#include <cstdio>
#include <ctime>

#include "platform.h"

namespace aquor {

Log::~Log() { closeFile(); }

bool Log::openFile(const std::string& path) {
  std::FILE* f = platform::openAppend(path);
  if (!f) return false;
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

void Log::closeFile() {
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Log::write(const std::string& msg) {
  const platform::LocalTime t = platform::localTime(std::time(nullptr));
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::string text = stamp + msg + "\n";
  std::lock_guard lock(mu_);
  if (file_) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
    if (!echo_) return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace aquor
