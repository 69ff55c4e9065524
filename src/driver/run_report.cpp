/*
 * Formats the lines a run reports and reads the clocks behind them, leaving all output to the
 * caller. Two clock_milliseconds counts feed elapsed_time_line, and a broken-down time such as
 * local_time_now returns feeds processing_comment.
 */
#include "driver/run_report.h"

#include <chrono>
#include <cstdio>

#include "driver/settings.h"
#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

std::string processing_comment(std::int32_t m, const std::tm& when) {
  std::string line = "%%Processed by ";
  line += version_string;
  // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 print as 12/2026.
  line += " with m = " + right_aligned(m, 8) + " at " + two_digits(when.tm_hour) + ":" +
          two_digits(when.tm_min) + " on " + two_digits(when.tm_mday) + "/" +
          two_digits(when.tm_mon + 1) + "/" + std::to_string(when.tm_year + 1900);
  line += nl;
  return line;
}

std::string elapsed_time_line(std::int64_t cs, std::int64_t ce) {
  const float cps = 1000.0f;
  // The subtraction is done in 64 bits before the conversion, so large clock counts do not cost
  // the difference its precision.
  const float seconds = static_cast<float>(ce - cs) / cps;
  return "Processing completed in " + fixed_point(seconds, 8, 4) + " seconds.";
}

std::string reduction_line(std::int64_t if_size, std::int64_t of_size) {
  // An output larger than the input gives a negative reduction: 100 to 150 prints -50.00.
  const float ratio = static_cast<float>(of_size) / static_cast<float>(if_size);
  const float reduction = (1.0f - ratio) * 100.0f;
  return "Achieved " + fixed_point(reduction, 6, 2) + "% reduction in file size.";
}

std::int64_t clock_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::tm local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  return when;
}

}  // namespace tilefuse
