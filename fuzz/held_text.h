// Text held as a mapped file holds it, for the checks: in a buffer of exactly its size, so that
// the sanitizer sees a read past its end, and given back every few bytes, so that the windowed
// searches and the giving back are run on small inputs too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tokens/token_list.h"

namespace tilefuse::fuzz {

// What the texts given back saw: how often they were given back, and the first range given back
// that does not lie within the text (empty while none did).
struct give_back_record {
  std::int64_t give_backs = 0;
  std::string fault;
};

class held_text : public list_text {
 public:
  held_text(std::string_view text, std::size_t step, give_back_record& record);

  std::string_view characters() const override { return {bytes_.get(), size_}; }
  std::size_t give_back_step() const override { return step_; }
  void give_back(std::size_t from, std::size_t to) const override;

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t step_;
  give_back_record& record_;
};

// The give-back step for a text of `size` bytes: from 1 byte up to about a hundred, so that
// inputs of every length cross several steps.
std::size_t give_back_step_for(std::size_t size);

}  // namespace tilefuse::fuzz
