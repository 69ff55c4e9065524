#include "setup/drawing_token_set.h"

#include <ostream>
#include <string>

#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// The count without blanks, but still as wide as a 10-column field allows: a larger count shows
// as the field's asterisks.
std::string count_text(std::int64_t n) {
  std::string field = right_aligned(n, 10);
  return field.substr(field.find_first_not_of(' '));
}

void write_end_sequence(const drawing_tokens& dt, std::int64_t n, std::ostream& console) {
  console << dt.end.text;
  for (const token& word : dt.further_end_words)
    console << "  " << word.text;
  console << " [" << count_text(n) << " associated tokens]" << nl;
}

}  // namespace

void display_dts(const drawing_token_set& set, bool candidate_form, std::ostream& console) {
  const drawing_tokens& dt = set.dt;
  if (candidate_form) {
    console << "  " << dt.moveto.text << ' ' << dt.lineto.text << ' ';
  } else {
    console << "  moveto      : " << dt.moveto.text << nl;
    console << "  lineto      : " << dt.lineto.text << nl;
    console << "  end polygon : ";
  }
  write_end_sequence(dt, set.n_associated, console);
}

}  // namespace tilefuse
