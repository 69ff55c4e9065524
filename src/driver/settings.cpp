#include "driver/settings.h"

#include <sys/stat.h>

#include <istream>
#include <ostream>

#include "param/fatal.h"
#include "param/param.h"

namespace tilefuse {
namespace {

constexpr std::string_view help_text[] = {
    "-m: polygons with j points or fewer will be considered for merger unless j = 0",
    "(default), when all polygons are eligible. -s: a minimum of p postscript      ",
    "operators are required to separate consecutive polygons (default 2). -r causes",
    "tilefuse to remove the mesh (default off). -v is verbose mode (default off).  ",
};

constexpr std::size_t filename_field = 100;

bool is_blank(char c) {
  return c == ' ';
}

// The reply line from its first non-blank character; empty and blank lines are skipped.
// End of input while waiting is a fatal stop.
std::string next_reply(std::istream& replies) {
  std::string line;
  while (std::getline(replies, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos)
      return line.substr(start);
  }
  throw fatal("no reply: end of input.");
}

// A file name item: up to the first blank or comma, or enclosed in quotes with a doubled quote
// standing for one.
std::string filename_item(const std::string& reply) {
  std::string item;
  if (reply[0] == '\'' || reply[0] == '"') {
    const char quote = reply[0];
    for (std::size_t i = 1; i < reply.size(); ++i) {
      if (reply[i] != quote) {
        item.push_back(reply[i]);
      } else if (i + 1 < reply.size() && reply[i + 1] == quote) {
        item.push_back(quote);
        ++i;
      } else {
        break;
      }
    }
  } else {
    item = reply.substr(0, reply.find_first_of(" ,"));
  }
  if (item.size() > filename_field)
    item.resize(filename_field);
  while (!item.empty() && is_blank(item.back()))
    item.pop_back();
  return item;
}

// A reply follows, so the prompt is flushed whatever the console is.
void prompt(std::ostream& console, std::string_view text) {
  console << text << std::flush;
}

std::int32_t prompt_integer(std::istream& replies, std::ostream& console, std::string_view text,
                            bool (*acceptable)(std::int32_t)) {
  for (;;) {
    prompt(console, text);
    std::optional<std::int32_t> value = read_free_form_integer(next_reply(replies));
    if (value && acceptable(*value))
      return *value;
  }
}

void take_interactive_settings(run_settings& s, std::istream& replies, std::ostream& console) {
  prompt(console, "Enter name of eps file for repair : ");
  s.filename = filename_item(next_reply(replies));
  console << "Paths with m points or fewer will be considered eligible for merger." << nl;
  s.m = prompt_integer(replies, console,
                       "Enter m (0 for no limit) : ", [](std::int32_t v) { return v >= 0; });
  console << "A minimum of p postscript operators are required to separate consecutive polygons."
          << nl;
  s.min_sep_toks =
      prompt_integer(replies, console,
                     "Enter p (2 is usually recommended) : ", [](std::int32_t v) { return v > 0; });
  s.min_sep_toks_given = true;
  auto one_or_two = [](std::int32_t v) { return v == 1 || v == 2; };
  s.remove_mesh = prompt_integer(replies, console, "Remove mesh? 1: no, 2: yes ", one_or_two) == 2;
  s.verbose =
      prompt_integer(replies, console, "Run in verbose mode? 1: no, 2: yes ", one_or_two) == 2;
}

bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// Examines every argument but the file argument; false when the command line holds a fault.
bool take_options(const std::vector<std::string>& args, std::size_t file_arg, run_settings& s,
                  std::ostream& console) {
  bool error = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i == file_arg)
      continue;
    const std::string& arg = args[i];
    if (arg.size() < 2)
      return false;
    if (arg.size() == 2) {
      if (arg[0] != '-')
        return false;
      if (arg[1] == 'v') {
        s.verbose = true;
      } else if (arg[1] == 'r') {
        s.remove_mesh = true;
      } else {
        console << "Unrecognised option " << arg << nl;
        error = true;
      }
      continue;
    }
    std::string_view prefix = std::string_view(arg).substr(0, 2);
    if (prefix != "-m" && prefix != "-s")
      return false;
    std::optional<std::int32_t> value = read_free_form_integer(std::string_view(arg).substr(2));
    if (prefix == "-m") {
      if (value && *value >= 0) {
        s.m = *value;
      } else {
        error = true;
      }
    } else {
      if (value && *value > 0) {
        s.min_sep_toks = *value;
        s.min_sep_toks_given = true;
      } else {
        error = true;
      }
    }
  }
  return !error;
}

}  // namespace

void print_banner(std::ostream& console) {
  console << nl << "*** " << version_string << " ***" << nl << nl
          << "Written by the tilefuse developers." << nl
          << "Please report bugs to <bugs@tilefuse.invalid>." << nl << nl;
}

void print_usage(std::ostream& console) {
  console << "Usage : tilefuse myfile.eps [-mj] [-sp] [-r] [-v]  " << nl << nl;
  for (std::string_view line : help_text)
    console << line << nl;
}

std::optional<std::int32_t> read_free_form_integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{1} << 32)
      return std::nullopt;
  }
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && !is_blank(text[i]) && text[i] != ',' && text[i] != '/') {
    return std::nullopt;
  }
  if (negative)
    value = -value;
  if (value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string complete_filename(const std::string& filename) {
  std::size_t component = filename.rfind('/');
  component = component == std::string::npos ? 0 : component + 1;
  if (filename.find('.', component) == std::string::npos)
    return filename + ".eps";
  return filename;
}

std::string repaired_name(const std::string& completed_filename) {
  std::size_t component = completed_filename.rfind('/');
  component = component == std::string::npos ? 0 : component + 1;
  std::size_t point = completed_filename.rfind('.');
  if (point == std::string::npos || point < component)
    return completed_filename + "_r";
  return completed_filename.substr(0, point) + "_r" + completed_filename.substr(point);
}

start_up take_settings(const std::vector<std::string>& args, std::istream& replies,
                       std::ostream& console) {
  print_banner(console);
  run_settings s;
  std::size_t file_arg = args.size();
  if (args.empty()) {
    take_interactive_settings(s, replies, console);
  } else {
    for (const std::string& arg : args) {
      if (arg == "-h" || arg == "--help") {
        print_usage(console);
        return {std::nullopt, exit_success};
      }
      if (arg == "--version")
        return {std::nullopt, exit_success};
    }
    for (std::size_t i = 0; i < args.size() && file_arg == args.size(); ++i) {
      if (args[i].empty() || args[i][0] != '-')
        file_arg = i;
    }
    if (file_arg == args.size()) {
      print_usage(console);
      return {std::nullopt, exit_usage};
    }
    s.filename = args[file_arg];
  }
  s.filename = complete_filename(s.filename);
  if (!file_exists(s.filename))
    throw fatal("file '" + s.filename + "' does not exist.");
  s.repaired_filename = repaired_name(s.filename);
  if (!take_options(args, file_arg, s, console)) {
    print_usage(console);
    return {std::nullopt, exit_usage};
  }
  return {s, exit_success};
}

}  // namespace tilefuse
