// The program's log: one line per event, "YYYY/MM/DD HH:MM:SS message".
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace aquor {

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Appends to `path` from now on; false (logging stays on standard error)
  // when the file cannot be opened.
  bool openFile(const std::string& path);
  void closeFile();
  // Also copy every line to standard error while a file is open.
  void setEcho(bool on) { echo_ = on; }

  // Joins the operands with single blanks and writes one line.
  template <typename... Parts>
  void line(const Parts&... parts) {
    std::string msg;
    ((append(msg, parts)), ...);
    write(msg);
  }

 private:
  static void append(std::string& msg, std::string_view part) {
    if (!msg.empty()) msg += ' ';
    msg += part;
  }
  void write(const std::string& msg);

  std::mutex mu_;
  std::FILE* file_ = nullptr;
  bool echo_ = false;
};

}  // namespace aquor
