/*
 * Checks where counted_data finds stretches by walking a token list as a caller would: read a
 * token, ask whether it begins a stretch, and if so jump to the position after it. The walk is
 * written out as text, so one string comparison covers tokens, jumps and line numbers. The second
 * test moves the list's front before building the counted_data, and also looks stretches up by
 * text offset.
 */
#include "setup/counted_data.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tilefuse {
namespace {

// The tokens of `text` as the walks see them: a stretch shows as "[first ... last]", its tokens
// passed over; each token and stretch with its line number.
std::string tokens_seen(const std::string& text) {
  token_list list(text);
  list.condense_null_tokens();
  const counted_data data(list);
  std::ostringstream seen;
  token t;
  const char* space = "";
  // next_token has already moved the position past t when the body runs; a stretch then replaces
  // it, so the walk goes on behind the stretch.
  for (token_position at = list.front(); list.next_token(at, t); space = " ") {
    seen << space;
    if (!data.begins_stretch(t)) {
      seen << t.text << '@' << t.line_number;
      continue;
    }
    at = data.after_stretch(t);
    seen << '[' << t.text << '@' << t.line_number << "]->" << at.line_number;
  }
  return seen.str();
}

struct stretch_case {
  const char* what;
  std::string text;
  std::string seen;
};

const stretch_case stretch_cases[] = {
    {"a stated length before the stream", "a <</Length 3>>stream\nm l\nendstream\nb",
     "a@1 <</Length@1 [3>>stream@1]->4 b@4"},
    {"the word stream after a token ending with >>",
     "<< /Length 3 >>\n\n  stream\n1 m\nendstream b", "<<@1 /Length@1 3@1 >>@1 [stream@3]->5 b@5"},
    {"line ends with carriage returns", "<</L 1>>stream\r\nx\r\nendstream\r\nz",
     "<</L@1 [1>>stream@1]->4 z@4"},
    {"blank lines after the end", "<<>>stream\nq\nendstream\n\n\nb", "[<<>>stream@1]->6 b@6"},
    {"a text ending with endstream ends it", "<<>>stream a xendstream b", "[<<>>stream@1]->1 b@1"},
    {"a text that only begins with endstream does not", "<<>>stream a endstreamx endstream b",
     "[<<>>stream@1]->1 b@1"},
    {"no end: to the list's end", "x <<>>stream 1 2 m 3 4 l h f", "x@1 [<<>>stream@1]->1"},
    {"two stretches", "<<>>stream a endstream b >> stream c endstream d",
     "[<<>>stream@1]->1 b@1 >>@1 [stream@1]->1 d@1"},
    {"stream after another word", "x stream y endstream", "x@1 stream@1 y@1 endstream@1"},
    {"stream after a brace", ">>{stream} endstream", ">>@1 {@1 stream@1 }@1 endstream@1"},
    {"names of procedures", "/stream {x} def /endstream {} def",
     "/stream@1 {@1 x@1 }@1 def@1 /endstream@1 {@1 }@1 def@1"},
    {"a text with more after >>stream", "<<>>streamx y", "<<>>streamx@1 y@1"},
};

TEST(CountedData, StretchesFromStreamThroughEndstream) {
  for (const stretch_case& c : stretch_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tokens_seen(c.text), c.seen);
  }
}

TEST(CountedData, StretchesBeforeTheFrontDoNotCount) {
  token_list list("<<>>stream a endstream b <<>>stream c");
  token t;
  token_position at = list.front();
  list.next_token(at, t);
  list.next_token(at, t);  // the front on "a", inside the first stretch
  list.set_front(at);
  const counted_data data(list);
  list.next_token(at, t);
  // With the front past the first ">>stream", the endstream left over must not be taken for a
  // beginning, though its text ends with "stream".
  EXPECT_FALSE(data.begins_stretch(t));
  EXPECT_EQ(data.end_of_stretch_holding(at.offset + 1), std::string_view::npos);
  // The last "<<" starts the second stretch, and three bytes on is still inside "<<>>stream". No
  // endstream follows, so its end is the text's size.
  const std::size_t second = list.text().rfind("<<");
  EXPECT_EQ(data.end_of_stretch_holding(second + 3), list.text().size());
}

}  // namespace
}  // namespace tilefuse
