/*
 * Checks which definition is found for each literal name, in two ways. Small written-out texts
 * have their results turned into short strings by one helper and compared with expected ones.
 * Other texts, some fixed and some put together at random, go through both the real pass and a
 * slower one that looks at every token, and a second helper prints all entries in full so that any
 * difference shows. Results are views and positions into a token list, so both helpers take the
 * list along with the definitions, and it has to outlive them.
 */
#include "setup/word_definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

using namespace std::string_literals;

// "=X" for an alias, the procedure's text between its braces (trimmed) in braces, "{..." for a
// procedure that is not closed, "" for no definition.
std::string described(const token_list& list, const word_definitions& found,
                      std::string_view word) {
  auto entry = found.find(word);
  if (entry == found.end())
    return "";
  const word_definition& d = entry->second;
  // The data pointer, not the length, tells an alias from a procedure: a procedure's alias is an
  // absent text with a null pointer.
  std::string text = d.alias.data() ? "=" : "{";
  if (d.alias.data())
    return text.append(d.alias);
  // body_to is set only when the closing brace is met, so this test has to come before the
  // subtraction below.
  if (!d.closed)
    return "{...";
  std::string_view body =
      list.text().substr(d.body_from.offset, d.body_to.offset - d.body_from.offset);
  std::size_t from = body.find_first_not_of(" \n");
  std::size_t to = body.find_last_not_of(" \n");
  // A body of nothing but spaces and line ends finds no first character, so "/n {} def" gives
  // "{}". Blank lines between words are kept, since only the two ends are trimmed.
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

// The cases with counted data have to stand here: the token-by-token pass further down does not
// skip such data, so the texts compared with it hold none.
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
    // Counted data defines nothing.
    {"a procedure inside counted data", "<</Length 15>>stream\n/f {stroke} def\nendstream\n", "f",
     ""},
    {"the first definition after counted data",
     "<</Length 15>>stream\n/f {stroke} def\nendstream\n/f {fill} def", "f", "{fill}"},
    {"counted data inside a procedure", "/p { fill <<>>stream /q {x} def endstream } def", "q", ""},
    {"a name before counted data", "/f <<>>stream\n/g\nendstream", "f", ""},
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
  // The five tokens are "/f", "{", "stroke", "}" and "def". With the front moved past them the
  // first definition is out of reach, and the second becomes the first one met.
  for (int i = 0; i < 5; ++i)
    list.next_token(at, t);
  list.set_front(at);
  EXPECT_EQ(described(list, find_word_definitions(list), "f"), "{fill}");
}

TEST(WordDefinitions, KeysViewTheListsBuffer) {
  token_list list("/m /moveto load def");
  word_definitions found = find_word_definitions(list);
  // Only "m" gets an entry: "moveto" is followed by "load", which is neither a literal name nor a
  // brace.
  ASSERT_EQ(found.size(), 1u);
  std::string_view buffer = list.text();
  for (std::string_view text : {found.begin()->first, found.begin()->second.alias}) {
    EXPECT_GE(text.data(), buffer.data());
    EXPECT_LE(text.data() + text.size(), buffer.data() + buffer.size());
  }
}

// The pass as first written, reading every token: the reference the faster pass must equal.
word_definitions plain_word_definitions(const token_list& list) {
  auto literal_name = [](const token& t) {
    if (t.kind != word_token || !t.text.starts_with('/'))
      return std::string_view();
    std::string_view name = without_trailing_spaces(t.text).substr(1);
    // An empty substr result still has a non-null pointer, so a lone "/" is turned into an absent
    // text for the data() tests below.
    return name.empty() ? std::string_view() : name;
  };
  auto first_definition = [](word_definitions& found, std::string_view name) {
    if (!name.data())
      return static_cast<word_definition*>(nullptr);
    // The entry is made as soon as the opening brace is read, so in "/f { /f {stroke} def } def"
    // the inner "/f" comes too late and gets null.
    auto [entry, inserted] = found.try_emplace(name);
    return inserted ? &entry->second : nullptr;
  };
  word_definitions found;
  // One entry per unclosed brace, null where the brace defines nothing, so that each "}" pairs
  // with its own "{". The pointers stay valid while the map grows.
  std::vector<word_definition*> open;
  std::string_view name_before;
  token_position at = list.front();
  token t;
  // `here` is the position before the token and `at` the one after it, so a body runs from `at` of
  // its "{" to `here` of its "}".
  for (token_position here = at; list.next_token(at, t); here = at) {
    // The older name is saved before this token replaces it. In "/a /b /c", reading "/b" gives a
    // the alias b, then reading "/c" gives b the alias c.
    std::string_view defined = name_before;
    name_before = literal_name(t);
    if (t.kind == brace_token && t.text.starts_with('{')) {
      word_definition* procedure = first_definition(found, defined);
      if (procedure)
        procedure->body_from = at;
      open.push_back(procedure);
    } else if (t.kind == brace_token) {
      // A stray "}" closes nothing, and back() on an empty vector would be undefined.
      if (open.empty())
        continue;
      if (open.back()) {
        open.back()->body_to = here;
        open.back()->closed = true;
      }
      open.pop_back();
    } else if (name_before.data()) {
      if (word_definition* alias = first_definition(found, defined))
        alias->alias = name_before;
    }
  }
  return found;
}

// Every entry in full, where its texts stand in the buffer and the lines of its positions
// included, in key order.
std::vector<std::string> entries(const token_list& list, const word_definitions& found) {
  const char* buffer = list.text().data();
  // Prints offset and length instead of the words, so equal words from different places differ: in
  // "/m /moveto load def" the alias is "4:6".
  auto place = [buffer](std::string_view text) {
    return text.data() ? std::to_string(text.data() - buffer) + ":" + std::to_string(text.size())
                       : std::string("absent");
  };
  auto position = [](token_position at) {
    return std::to_string(at.offset) + "/" + std::to_string(at.line_number);
  };
  std::vector<std::string> result;
  for (const auto& [word, d] : found)
    result.push_back(std::string(word) + " at " + place(word) + " alias " + place(d.alias) +
                     " body " + position(d.body_from) + " " + position(d.body_to) +
                     (d.closed ? " closed" : " open"));
  // An unordered_map has no fixed order, and two maps with equal entries may list them
  // differently.
  std::sort(result.begin(), result.end());
  return result;
}

// Compares both passes from every token position of the text, blank lines read both ways.
void expect_same_as_plain_pass(const std::string& text) {
  for (bool condensed : {false, true}) {
    token_list list(text, 7);
    if (condensed)
      list.condense_null_tokens();
    token_position at = list.front();
    token t;
    // The body runs before the first token is read and once more after the last, so the whole text
    // and the empty rest are compared too. A failed ASSERT leaves only this function; the caller
    // goes on with its next text.
    do {
      list.set_front(at);
      ASSERT_EQ(entries(list, find_word_definitions(list)),
                entries(list, plain_word_definitions(list)))
          << "text '" << text << "' from offset " << at.offset << (condensed ? " condensed" : "");
    } while (list.next_token(at, t));
  }
}

TEST(WordDefinitions, EqualTheTokenByTokenPass) {
  const std::string texts[] = {
      "/m /moveto load def\n/l {lineto} bind def\n",
      "/a /b /c {x} /d",
      "/o { /i {fill} def { /j /k } } def /i {stroke} def\n",
      "{ /f {fill} def } } /g {x} /h { { }",
      "x/y /z {a} w/ {b} //n {c} / {d} /{e} /p/q {f}",
      "/a\n\n{ b }\n\n/c\n\n/d\n",
      "/a\r\n{b}\r\n/c\r/d {e}\r\n\r\n/f /g\r",
      "/a\0/b {c} \0/d {e} /f\0 {g}"s,
      "  /a   {  \n  /b /c  }  \n  \n",
      "}}}} /a { /a { /a /b } /b /c } /b /d",
      "/a {\n{\n/b {\n} } /c {",
      "/x /y\n/y {z}\n",
  };
  for (const std::string& text : texts)
    expect_same_as_plain_pass(text);
}

TEST(WordDefinitions, EqualTheTokenByTokenPassOnMixedTexts) {
  const std::string pieces[] = {"/a", "/b",  "/ab", "/",   "//a",  "x/a", "{",
                                "}",  " ",   "  ",  "\n",  "\n\n", "\r",  "\r\n",
                                "1",  "def", "/a{", "\0"s, "  \n", "a/"};
  // The fixed seed makes the same build repeat the same texts, so a failure can be reproduced.
  std::mt19937 random(20111);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int i = 0; i < 400; ++i) {
    std::string text;
    // Pieces are joined without separators, so new tokens arise across the joints, such as "//b"
    // from "/" and "/b". A length of 0 gives the empty text.
    for (int n = length(random); n > 0; --n)
      text += pieces[piece(random)];
    expect_same_as_plain_pass(text);
  }
}

}  // namespace
}  // namespace tilefuse
