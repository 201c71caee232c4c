// Throughput of the JSON scanner on one data file: validate, indent and
// compact, each run several times; prints the median in MB/s (10^6 bytes per
// second of input). Also checks the outputs so a broken scanner cannot post a
// good figure.
//
// usage: json_throughput FILE [runs]

#include "jsonfmt.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double median_seconds(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (!f()) {
      std::fprintf(stderr, "run failed\n");
      std::exit(1);
    }
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream f(argv[1], std::ios::binary);
  const std::string in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (in.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const double mb = static_cast<double>(in.size()) / 1e6;

  // Correctness first: the file is compact, so compact must give it back, and
  // so must compact(indent(x)).
  std::string indented, compacted, again;
  aquor::json::Error err;
  if (!aquor::json::valid(in, &err) || !aquor::json::indent(in, indented, &err) ||
      !aquor::json::compact(in, compacted, &err) || !aquor::json::compact(indented, again, &err)) {
    std::fprintf(stderr, "scanner refused the file: %s\n", err.message.c_str());
    return 1;
  }
  if (compacted != in || again != in) {
    std::fprintf(stderr, "round trip changed the file\n");
    return 1;
  }

  const double v = median_seconds(runs, [&] { return aquor::json::valid(in); });
  // A fresh output string per call, as a request handler would have.
  const double i_fresh = median_seconds(runs, [&] {
    std::string out;
    return aquor::json::indent(in, out);
  });
  const double c_fresh = median_seconds(runs, [&] {
    std::string out;
    return aquor::json::compact(in, out);
  });
  // The same output string kept across calls (its memory is already mapped).
  std::string out;
  const double i_reuse = median_seconds(runs, [&] { return aquor::json::indent(in, out); });
  const double c_reuse = median_seconds(runs, [&] { return aquor::json::compact(in, out); });
  // Indented input: long runs of blanks between tokens.
  const double mb_ind = static_cast<double>(indented.size()) / 1e6;
  const double v_ind = median_seconds(runs, [&] { return aquor::json::valid(indented); });
  const double c_ind = median_seconds(runs, [&] { return aquor::json::compact(indented, out); });

  std::printf("input: %.1f MB compact, %.1f MB indented; median of %d runs\n", mb, mb_ind, runs);
  std::printf("validate          %8.0f MB/s\n", mb / v);
  std::printf("indent            %8.0f MB/s  (fresh output; %.0f MB/s reusing the output string)\n", mb / i_fresh,
              mb / i_reuse);
  std::printf("compact           %8.0f MB/s  (fresh output; %.0f MB/s reusing the output string)\n", mb / c_fresh,
              mb / c_reuse);
  std::printf("validate+indent   %8.0f MB/s  (one validate then one indent, fresh output)\n", mb / (v + i_fresh));
  std::printf("validate indented %8.0f MB/s  (of indented input)\n", mb_ind / v_ind);
  std::printf("compact indented  %8.0f MB/s  (of indented input)\n", mb_ind / c_ind);
  std::printf("RESULT indent_mb_s=%.1f\n", mb / i_fresh);
  return 0;
}
