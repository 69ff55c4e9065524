// The names of PostScript's operators (LanguageLevel 3), for telling a name that nothing defines
// (a call of it stops with an error) from one that an operator stands for.
#pragma once

#include <string_view>

namespace tilefuse {

bool is_postscript_operator(std::string_view name);

}  // namespace tilefuse
