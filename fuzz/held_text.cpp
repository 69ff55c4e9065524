#include "held_text.h"

#include <cstring>

namespace tilefuse::fuzz {

held_text::held_text(std::string_view text, std::size_t step, give_back_record& record)
    : bytes_(new char[text.size()]), size_(text.size()), step_(step), record_(record) {
  std::memcpy(bytes_.get(), text.data(), text.size());
}

// A range past the text's end would give back memory that is not the text's: the mapping's
// holder gives back whole pages and trusts the range it is given.
void held_text::give_back(std::size_t from, std::size_t to) const {
  ++record_.give_backs;
  if ((from > to || to > size_) && record_.fault.empty()) {
    record_.fault = "the text of " + std::to_string(size_) + " bytes gives back [" +
                    std::to_string(from) + ", " + std::to_string(to) + ")";
  }
}

std::size_t give_back_step_for(std::size_t size) {
  return 1 + size % 97;
}

}  // namespace tilefuse::fuzz
