#include "paths/path_output.h"

#include "driver/param.h"

namespace tilefuse {
namespace {

void write_coordinates(const ps_point& point, output_unit& unit) {
  unit.put(written_coordinate(point.x_text));
  unit.put(' ');
  unit.put(written_coordinate(point.y_text));
  unit.put(' ');
}

void write_end_words(const drawing_tokens& dt, output_unit& unit) {
  unit.put(dt.end.text);
  for (const token& word : dt.further_end_words) {
    unit.put(' ');
    unit.put(word.text);
  }
  unit.put(nl);
}

}  // namespace

void output(ps_path& path, const drawing_tokens& dt, output_unit& unit, int per_line) {
  write_coordinates(*path.current, unit);
  unit.put(dt.moveto.text);
  unit.put(nl);
  const std::int32_t lineto_groups = path.n_points - 1;
  for (std::int32_t i = 1; i <= lineto_groups; ++i) {
    path.current = path.current->next;
    write_coordinates(*path.current, unit);
    unit.put(dt.lineto.text);
    unit.put(i % per_line == 0 ? nl : ' ');
  }
  if (lineto_groups % per_line != 0)
    unit.put(nl);
  write_end_words(dt, unit);
}

}  // namespace tilefuse
