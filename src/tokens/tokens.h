// The tokens component: the whole file as one list of PostScript tokens that keeps its layout.
//
//   token, is_number, tok_eq_tok, tok_neq_tok, write_token,
//   display_token                                                  tokens/token.h
//   where a token's text ends, and whether it is a number          tokens/token_text.h
//   token list and positions, tokenize; list_text, the text a list
//   reads, and giving its memory back behind the readers           tokens/token_list.h
//   token_cursor (reads a list in order, 64 bytes' delimiters at once) tokens/token_cursor.h
//   text_cursor (the same for kinds and texts, the rest on demand) tokens/text_cursor.h
//   token_window (the 64 bytes' masks both cursors read)           tokens/token_window.h
//   tokenize_file (the whole input, read in large blocks, or a
//   text held already)                                             tokens/tokenizer.h
//   purge_comments, purge, destroy; condense_null_tokens is a
//   member of token_list                                           tokens/cleanup.h
//   output_unit (the repaired file's buffered channel)             tokens/output_unit.h
//   string_is_num and the fixed-width number fields                tokens/string_utils.h
#pragma once

#include "tokens/cleanup.h"
#include "tokens/output_unit.h"
#include "tokens/string_utils.h"
#include "tokens/text_cursor.h"
#include "tokens/token.h"
#include "tokens/token_cursor.h"
#include "tokens/token_list.h"
#include "tokens/token_text.h"
#include "tokens/token_window.h"
#include "tokens/tokenizer.h"
