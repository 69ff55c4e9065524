/*
 * Answers whether a name is one of PostScript's built-in names by comparing it with a fixed table
 * of string views built at compile time. The lookup keeps no state and has no setup step, so calls
 * may come in any order. learn_restoring_frame_form puts every word the file defines through it
 * and gives up on the first hit, because a redefined operator can mean different things to
 * procedures bound before and after the change. Adding a name to the table therefore makes that
 * learner turn down files which define it, and removing one lets such files past this test.
 */
#include "setup/postscript_operators.h"

#include <algorithm>
#include <iterator>

namespace tilefuse {
namespace {

// clang-format off
constexpr std::string_view postscript_operators[] = {
    "=", "==", "abs", "add", "aload", "anchorsearch", "and", "arc", "arcn", "arct", "arcto",
    "array", "ashow", "astore", "atan", "awidthshow", "begin", "bind", "bitshift", "bytesavailable",
    "cachestatus", "ceiling", "charpath", "clear", "cleardictstack", "cleartomark", "clip",
    "clippath", "cliprestore", "clipsave", "closefile", "closepath", "colorimage", "composefont",
    "concat", "concatmatrix", "copy", "copypage", "cos", "count", "countdictstack",
    "countexecstack", "counttomark", "cshow", "currentblackgeneration", "currentcacheparams",
    "currentcmykcolor", "currentcolor", "currentcolorrendering", "currentcolorscreen",
    "currentcolorspace", "currentcolortransfer", "currentdash", "currentdevparams", "currentdict",
    "currentfile", "currentflat", "currentfont", "currentglobal", "currentgray", "currentgstate",
    "currenthalftone", "currenthsbcolor", "currentlinecap", "currentlinejoin", "currentlinewidth",
    "currentmatrix", "currentmiterlimit", "currentobjectformat", "currentoverprint",
    "currentpacking", "currentpagedevice", "currentpoint", "currentrgbcolor", "currentscreen",
    "currentshared", "currentsmoothness", "currentstrokeadjust", "currentsystemparams",
    "currenttransfer", "currenttrapparams", "currentundercolorremoval", "currentuserparams",
    "curveto", "cvi", "cvlit", "cvn", "cvr", "cvrs", "cvs", "cvx", "def", "defaultmatrix",
    "definefont", "defineresource", "defineusername", "defineuserobject", "deletefile", "dict",
    "dictstack", "div", "dtransform", "dup", "echo", "eexec", "end", "eoclip", "eofill",
    "eoviewclip", "eq", "erasepage", "errordict", "exch", "exec", "execform", "execstack",
    "execuserobject", "executeonly", "executive", "exit", "exp", "false", "file", "filenameforall",
    "fileposition", "fill", "filter", "findcolorrendering", "findencoding", "findfont",
    "findresource", "flattenpath", "floor", "flush", "flushfile", "FontDirectory", "for", "forall",
    "gcheck", "ge", "get", "getinterval", "globaldict", "GlobalFontDirectory", "glyphshow",
    "grestore", "grestoreall", "gsave", "gstate", "gt", "identmatrix", "idiv", "idtransform", "if",
    "ifelse", "image", "imagemask", "index", "ineofill", "infill", "initclip", "initgraphics",
    "initmatrix", "initviewclip", "instroke", "inueofill", "inufill", "inustroke", "invertmatrix",
    "ISOLatin1Encoding", "itransform", "known", "kshow", "languagelevel", "le", "length", "lineto",
    "ln", "load", "log", "loop", "lt", "makefont", "makepattern", "mark", "matrix", "maxlength",
    "mod", "moveto", "mul", "ne", "neg", "newpath", "noaccess", "not", "notify", "null",
    "nulldevice", "or", "packedarray", "pathbbox", "pathforall", "pop", "print", "printobject",
    "product", "prompt", "pstack", "put", "putinterval", "quit", "rand", "rcheck", "rcurveto",
    "read", "readhexstring", "readline", "readonly", "readstring", "realtime", "rectclip",
    "rectfill", "rectstroke", "rectviewclip", "renamefile", "repeat", "resetfile", "resourceforall",
    "resourcestatus", "restore", "reversepath", "revision", "rlineto", "rmoveto", "roll",
    "rootfont", "rotate", "round", "rrand", "run", "save", "scale", "scalefont", "search",
    "selectfont", "serialnumber", "setbbox", "setblackgeneration", "setcachedevice",
    "setcachedevice2", "setcachelimit", "setcacheparams", "setcharwidth", "setcmykcolor",
    "setcolor", "setcolorrendering", "setcolorscreen", "setcolorspace", "setcolortransfer",
    "setdash", "setdevparams", "setfileposition", "setflat", "setfont", "setglobal", "setgray",
    "setgstate", "sethalftone", "sethsbcolor", "setlinecap", "setlinejoin", "setlinewidth",
    "setmatrix", "setmiterlimit", "setobjectformat", "setoverprint", "setpacking", "setpagedevice",
    "setpattern", "setrgbcolor", "setscreen", "setshared", "setsmoothness", "setstrokeadjust",
    "setsystemparams", "settransfer", "settrapparams", "settrapzone", "setucacheparams",
    "setundercolorremoval", "setuserparams", "setvmthreshold", "shareddict", "SharedFontDirectory",
    "shfill", "show", "showpage", "sin", "sqrt", "srand", "stack", "StandardEncoding", "start",
    "startjob", "status", "statusdict", "stop", "stopped", "store", "string", "stringwidth",
    "stroke", "strokepath", "sub", "systemdict", "token", "transform", "translate", "true",
    "truncate", "type", "uappend", "ucache", "ucachestatus", "ueofill", "ufill", "undef",
    "undefinefont", "undefineresource", "undefineuserobject", "upath", "userdict", "UserObjects",
    "usertime", "ustroke", "ustrokepath", "version", "viewclip", "viewclippath", "vmreclaim",
    "vmstatus", "wait", "wcheck", "where", "widthshow", "write", "writehexstring", "writeobject",
    "writestring", "xcheck", "xor", "xshow", "xyshow", "yshow",
};
// clang-format on

}  // namespace

// Expects the bare name: no leading slash and no trailing space, since the text is compared as it
// stands. That is why plain_body passes its words through without_trailing_spaces first; "moveto "
// with its space would count as no operator. Besides drawing operators the table holds names that
// stand for values, such as "true", "null", "systemdict" and "StandardEncoding", so a file that
// redefines one of those is reported too. An empty name matches no entry and gives false.
bool is_postscript_operator(std::string_view name) {
  // A linear search, so the order of the table does not matter to the result. The entries are
  // sorted without regard to case ("FontDirectory" stands between "flushfile" and "for"), so a
  // binary search with string_view's own ordering, which puts capitals before small letters, could
  // miss names. Equality covers case and full length: "fontdirectory" is not found, and
  // "setcachedevice2" matches only its own entry, not "setcachedevice". A name that is absent
  // costs a pass over the whole table.
  return std::ranges::find(postscript_operators, name) != std::end(postscript_operators);
}

}  // namespace tilefuse
