#include "setup/word_definitions.h"

#include <gtest/gtest.h>

#include <string>

namespace tilefuse {
namespace {

// "=X" for an alias, the procedure's text between its braces (trimmed) in braces, "{..." for a
// procedure that is not closed, "" for no definition.
std::string described(const token_list& list, const word_definitions& found,
                      std::string_view word) {
  auto entry = found.find(word);
  if (entry == found.end())
    return "";
  const word_definition& d = entry->second;
  std::string text = d.alias.data() ? "=" : "{";
  if (d.alias.data())
    return text.append(d.alias);
  if (!d.closed)
    return "{...";
  std::string_view body =
      list.text().substr(d.body_from.offset, d.body_to.offset - d.body_from.offset);
  std::size_t from = body.find_first_not_of(" \n");
  std::size_t to = body.find_last_not_of(" \n");
  if (from != body.npos)
    text.append(body.substr(from, to + 1 - from));
  return text.append("}");
}

struct definition_case {
  const char* what;
  const char* text;
  const char* word;
  const char* definition;
};

const definition_case definition_cases[] = {
    {"a literal name", "/m /moveto load def", "m", "=moveto"},
    {"a procedure", "/l {lineto} bind def", "l", "{lineto}"},
    {"a procedure laid out over lines", "/f {\n gsave\n\n fill grestore }\ndef", "f",
     "{gsave\n\n fill grestore}"},
    {"an empty procedure", "/n {} def", "n", "{}"},
    {"whatever defining words follow", "/f { fill } load dup 1 exch put", "f", "{fill}"},
    {"the first definition wins", "/l {lineto} def /l /rlineto load def", "l", "{lineto}"},
    {"the first alias wins", "/l /lineto load def /l {rlineto} def", "l", "=lineto"},
    {"other values are no definitions", "/l 5 def /l (x) def /l {rlineto} def", "l", "{rlineto}"},
    {"nested braces stay in the procedure", "/p { 1 { stroke } if fill } def", "p",
     "{1 { stroke } if fill}"},
    {"a definition inside a procedure", "/o { /i {fill} def } def", "i", "{fill}"},
    {"the outer procedure keeps its inner one", "/o { /i {fill} def } def", "o", "{/i {fill} def}"},
    {"a redefinition inside the procedure itself", "/f { /f {stroke} def } def", "f",
     "{/f {stroke} def}"},
    {"a chain of names defines each", "/a /b /c", "b", "=c"},
    {"a procedure the list ends inside", "/p { fill { stroke }", "p", "{..."},
    {"a procedure after an unclosed brace", "{ /f {fill} def", "f", "{fill}"},
    {"a stray closing brace", "} /f {fill} def", "f", "{fill}"},
    {"a word without its slash", "f {fill} def", "f", ""},
    {"a word never defined", "1 2 m 3 4 l h f", "m", ""},
    {"a literal name last in the list", "/f", "f", ""},
    {"a slash alone names nothing", "/ {fill} def", "", ""},
};

TEST(WordDefinitions, FirstLiteralOrProcedureAfterEachName) {
  for (const definition_case& c : definition_cases) {
    SCOPED_TRACE(c.what);
    token_list list(c.text);
    list.condense_null_tokens();
    EXPECT_EQ(described(list, find_word_definitions(list), c.word), c.definition);
  }
}

TEST(WordDefinitions, ReadsFromTheListsFront) {
  token_list list("/f {stroke} def\n/f {fill} def\n");
  token_position at = list.front();
  token t;
  for (int i = 0; i < 5; ++i)
    list.next_token(at, t);
  list.set_front(at);
  EXPECT_EQ(described(list, find_word_definitions(list), "f"), "{fill}");
}

TEST(WordDefinitions, KeysViewTheListsBuffer) {
  token_list list("/m /moveto load def");
  word_definitions found = find_word_definitions(list);
  ASSERT_EQ(found.size(), 1u);
  std::string_view buffer = list.text();
  for (std::string_view text : {found.begin()->first, found.begin()->second.alias}) {
    EXPECT_GE(text.data(), buffer.data());
    EXPECT_LE(text.data() + text.size(), buffer.data() + buffer.size());
  }
}

}  // namespace
}  // namespace tilefuse
