/*
 * Checks the report lines character by character, with fixed times and sizes instead of the real
 * clocks. The cases sit at the edges of the numeric fields and where rounding in single precision
 * shows.
 */
#include "driver/run_report.h"

#include <gtest/gtest.h>

namespace tilefuse {
namespace {

// Takes calendar values and undoes the offsets of std::tm, so that the tests can state dates as
// they are printed. Fields not set here stay zero.
std::tm at(int year, int month, int day, int hour, int minute) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  return when;
}

TEST(ProcessingComment, GivesMInEightColumnsAndTheLocalTime) {
  EXPECT_EQ(processing_comment(0, at(2026, 12, 17, 14, 5)),
            "%%Processed by tilefuse version 3 (November 2011) with m =        0 at 14:05 on "
            "17/12/2026\n");
  EXPECT_EQ(processing_comment(40, at(2027, 1, 2, 0, 0)),
            "%%Processed by tilefuse version 3 (November 2011) with m =       40 at 00:00 on "
            "02/01/2027\n");
  // Nine digits do not fit the eight columns, so the field is filled with asterisks.
  EXPECT_EQ(processing_comment(100000000, at(2027, 1, 2, 9, 59)),
            "%%Processed by tilefuse version 3 (November 2011) with m = ******** at 09:59 on "
            "02/01/2027\n");
}

TEST(RunReport, PrintsTimeAndReductionInSinglePrecisionFields) {
  EXPECT_EQ(elapsed_time_line(1000, 2234), "Processing completed in   1.2340 seconds.");
  EXPECT_EQ(elapsed_time_line(0, 999999), "Processing completed in 999.9990 seconds.");
  // 1000.0000 needs nine characters and the field has eight; 999.9990 above just fits.
  EXPECT_EQ(elapsed_time_line(0, 1000000), "Processing completed in ******** seconds.");
  EXPECT_EQ(reduction_line(10000, 5433), "Achieved  45.67% reduction in file size.");
  EXPECT_EQ(reduction_line(100, 150), "Achieved -50.00% reduction in file size.");
  // -100.00 needs seven characters and the field has six.
  EXPECT_EQ(reduction_line(100, 200), "Achieved ******% reduction in file size.");
  // Sizes beyond 32 bits are taken whole.
  EXPECT_EQ(reduction_line(std::int64_t{8} << 30, std::int64_t{2} << 30),
            "Achieved  75.00% reduction in file size.");
}

TEST(RunReport, SinglePrecisionDecidesTheLastDecimal) {
  // The exact reduction is 11.875; in single precision it is 11.87499...,
  // printed 11.87, where
  // double precision would print 11.88.
  EXPECT_EQ(reduction_line(1280, 1128), "Achieved  11.87% reduction in file size.");
  // The exact reduction is 49.875, again halfway between two printable values.
  EXPECT_EQ(reduction_line(2400, 1203), "Achieved  49.87% reduction in file size.");
}

}  // namespace
}  // namespace tilefuse
