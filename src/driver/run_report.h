// The two ends of the run's bookkeeping: the processing comment and the closing report.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

namespace tilefuse {

// "%%Processed by ... with m = ... at HH:MM on DD/MM/YYYY" and its line end, for the local
// time `when`.
std::string processing_comment(std::int32_t m, const std::tm& when);

// "Processing completed in ... seconds." from two millisecond clock counts, in single precision.
std::string elapsed_time_line(std::int64_t cs, std::int64_t ce);

// "Achieved ...% reduction in file size." from the two sizes, in single precision.
std::string reduction_line(std::int64_t if_size, std::int64_t of_size);

// A clock in milliseconds that never jumps backwards.
std::int64_t clock_milliseconds();

std::tm local_time_now();

}  // namespace tilefuse
