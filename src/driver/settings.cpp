/*
 * Turns the command line, or the replies to prompts when there are no arguments, into one
 * run_settings for each input file. take_settings goes over the arguments in several passes: help
 * and version first, then a role for each argument, the quiet flag, the file names and last the
 * options. Options are read into one shared run_settings, which is then copied for each file. The
 * passes rely on the roles matching the arguments index for index. A faulty command line comes
 * back as a start_up without runs, while a missing single file or the end of the replies is
 * thrown.
 */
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

// The most bytes kept of a file name given at the prompt; a longer one is cut without a message.
// Names from the command line are not cut.
constexpr std::size_t filename_field = 100;

bool is_blank(char c) {
  return c == ' ';
}

// The reply line from its first non-blank character; empty and blank lines are skipped.
// End of input while waiting is a fatal stop.
std::string next_reply(std::istream& replies) {
  std::string line;
  while (std::getline(replies, line)) {
    // getline removes only the line feed. A carriage return left behind would become part of a
    // file name, or make a number such as 5 unreadable.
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
  // next_reply returns at least one character, so reply[0] exists.
  if (reply[0] == '\'' || reply[0] == '"') {
    const char quote = reply[0];
    // The reply 'a b''c' gives a b'c: the doubled quote adds one quote and skips its partner, and
    // a single one ends the item. Without a closing quote the item runs to the end of the reply.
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
  // A quoted name, or one cut at the limit, can still end in blanks.
  while (!item.empty() && is_blank(item.back()))
    item.pop_back();
  return item;
}

// A reply follows, so the prompt is flushed whatever the console is.
void prompt(std::ostream& console, std::string_view text) {
  console << text << std::flush;
}

// An unreadable reply and an unacceptable value are treated alike: the prompt is printed again
// with no message. The loop ends with an acceptable value, or with the fatal stop of next_reply
// when the replies run out.
std::int32_t prompt_integer(std::istream& replies, std::ostream& console, std::string_view text,
                            bool (*acceptable)(std::int32_t)) {
  for (;;) {
    prompt(console, text);
    std::optional<std::int32_t> value = read_free_form_integer(next_reply(replies));
    if (value && acceptable(*value))
      return *value;
  }
}

// The replies are consumed in the order of these prompts, so reordering them changes the meaning
// of a prepared reply file.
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
  // Any accepted p counts as given, even one equal to the default 2.
  s.min_sep_toks_given = true;
  auto one_or_two = [](std::int32_t v) { return v == 1 || v == 2; };
  s.remove_mesh = prompt_integer(replies, console, "Remove mesh? 1: no, 2: yes ", one_or_two) == 2;
  s.verbose =
      prompt_integer(replies, console, "Run in verbose mode? 1: no, 2: yes ", one_or_two) == 2;
}

// Any failure of stat counts as a missing file, and a folder counts as existing.
bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// What each argument is: a file name, an option, the file name after "-o", or the "--" that
// ends the options.
enum class role { file, option, output_file, end_of_options };

std::vector<role> argument_roles(const std::vector<std::string>& args) {
  std::vector<role> roles;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.empty() || arg[0] != '-') {
      roles.push_back(role::file);
    } else if (arg == "--") {
      roles.push_back(role::end_of_options);
      options_ended = true;
    } else if (arg == "-o" && i + 1 < args.size()) {
      roles.push_back(role::option);
      roles.push_back(role::output_file);
      ++i;
    } else {
      roles.push_back(role::option);
    }
  }
  return roles;
}

// Where the repaired files go: a name of its own (-o), a folder (--output-dir), or beside each
// input.
struct output_place {
  std::optional<std::string> file;
  std::optional<std::string> folder;
};

constexpr std::string_view output_dir_option = "--output-dir=";

// Examines every option argument; false when the command line holds a fault.
bool take_options(const std::vector<std::string>& args, const std::vector<role>& roles,
                  run_settings& s, output_place& place, std::ostream& console) {
  bool error = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (roles[i] != role::option)
      continue;
    const std::string& arg = args[i];
    // An empty argument has the role of a file, so this is a lone dash. It ends the examination at
    // once, with no message of its own.
    if (arg.size() < 2)
      return false;
    // Faults in two-character options are noted and the loop goes on, so that several can be
    // reported in one run.
    if (arg.size() == 2) {
      if (arg[1] == 'v') {
        s.verbose = true;
      } else if (arg[1] == 'r') {
        s.remove_mesh = true;
      } else if (arg[1] == 'q') {
        // taken before the banner
      } else if (arg[1] == 'o' && i + 1 < args.size() && !args[i + 1].empty()) {
        // The name itself has the role output_file, so the loop passes over it on its next turn.
        place.file = args[i + 1];
      } else if (arg[1] == 'o') {
        console << "Option -o needs the name of the repaired file" << nl;
        error = true;
      } else {
        console << "Unrecognised option " << arg << nl;
        error = true;
      }
      continue;
    }
    if (arg.starts_with(output_dir_option)) {
      place.folder = arg.substr(output_dir_option.size());
      if (place.folder->empty()) {
        console << "Option --output-dir= needs the name of a folder" << nl;
        error = true;
      }
      continue;
    }
    // What is left must be -m or -s with its value attached. Joined flags such as -rv are not
    // taken apart: they end the examination here.
    std::string_view prefix = std::string_view(arg).substr(0, 2);
    if (prefix != "-m" && prefix != "-s")
      return false;
    // The value follows the free-form rules, so -m12 gives 12 and -m5x gives nothing. A bad value
    // adds no message; the usage text printed by the caller is the only sign.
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

// The faults of the output place that only the whole command line shows.
bool output_place_fits(const output_place& place, std::size_t n_files, std::ostream& console) {
  if (place.file && place.folder) {
    console << "Options -o and --output-dir exclude each other" << nl;
    return false;
  }
  // With several inputs, one output name would be shared by all the runs.
  if (place.file && n_files > 1) {
    console << "Option -o takes one input file; --output-dir takes several" << nl;
    return false;
  }
  return true;
}

// With a folder, only the last path component of the repaired name is kept: figs/a.eps and the
// folder out give out/a_r.eps. folder.back() needs a non-empty folder, which take_options ensures
// by refusing an empty one.
std::string repaired_name_at(const std::string& completed_filename, const output_place& place) {
  if (place.file)
    return *place.file;
  std::string name = repaired_name(completed_filename);
  if (!place.folder)
    return name;
  const std::size_t slash = name.rfind('/');
  std::string folder = *place.folder;
  if (folder.back() != '/')
    folder.push_back('/');
  return folder + (slash == std::string::npos ? name : name.substr(slash + 1));
}

// Goes by role, so a -q after "--" or directly after -o is a name and does not silence the banner.
bool is_quiet(const std::vector<std::string>& args, const std::vector<role>& roles) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (roles[i] == role::option && args[i] == "-q")
      return true;
  }
  return false;
}

start_up take_interactive_run(std::istream& replies, std::ostream& console) {
  print_banner(console);
  run_settings s;
  take_interactive_settings(s, replies, console);
  // The name must be completed before the check and before the repaired name is derived from it.
  s.filename = complete_filename(s.filename);
  check_file_exists(s);
  s.repaired_filename = repaired_name(s.filename);
  return {{s}, false, exit_success};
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
    // Tested after each digit, so value is at most 2^32 before the next multiplication by ten and
    // cannot overflow 64 bits, however many digits follow.
    if (value > std::int64_t{1} << 32)
      return std::nullopt;
  }
  // Reached by an empty text, a sign alone or a text that begins with a separator.
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && !is_blank(text[i]) && text[i] != ',' && text[i] != '/') {
    return std::nullopt;
  }
  if (negative)
    value = -value;
  // The range is tested after the sign is applied, so -2147483648 is accepted and 2147483648 is
  // not.
  if (value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string complete_filename(const std::string& filename) {
  std::size_t component = filename.rfind('/');
  component = component == std::string::npos ? 0 : component + 1;
  // The search starts at the last component, so the points in ../figs/plot do not count and .eps
  // is added.
  if (filename.find('.', component) == std::string::npos)
    return filename + ".eps";
  return filename;
}

std::string repaired_name(const std::string& completed_filename) {
  std::size_t component = completed_filename.rfind('/');
  component = component == std::string::npos ? 0 : component + 1;
  std::size_t point = completed_filename.rfind('.');
  // The last point may belong to a folder: a.d/fig becomes a.d/fig_r. Names from complete_filename
  // have a point in their last component and do not come this way.
  if (point == std::string::npos || point < component)
    return completed_filename + "_r";
  return completed_filename.substr(0, point) + "_r" + completed_filename.substr(point);
}

void check_file_exists(const run_settings& s) {
  if (!file_exists(s.filename))
    throw fatal("file '" + s.filename + "' does not exist.");
}

start_up take_settings(const std::vector<std::string>& args, std::istream& replies,
                       std::ostream& console) {
  if (args.empty())
    return take_interactive_run(replies, console);
  // Looked for among all arguments before any roles are given, so a help or version request wins
  // over faulty options and missing files. The first of them decides.
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      print_banner(console);
      print_usage(console);
      return {{}, false, exit_success};
    }
    if (arg == "--version") {
      print_banner(console);
      return {{}, false, exit_success};
    }
  }
  const std::vector<role> roles = argument_roles(args);
  const bool quiet = is_quiet(args, roles);
  if (!quiet)
    print_banner(console);
  std::vector<std::string> filenames;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (roles[i] == role::file)
      filenames.push_back(complete_filename(args[i]));
  }
  if (filenames.empty()) {
    print_usage(console);
    return {{}, quiet, exit_usage};
  }
  run_settings shared;
  // shared.filename is set here only for the check; the loop below sets the name of each run.
  if (filenames.size() == 1) {
    shared.filename = filenames.front();
    check_file_exists(shared);
  }
  output_place place;
  // The output place is judged only when every option was accepted, so its messages do not follow
  // those of a faulty option.
  if (!take_options(args, roles, shared, place, console) ||
      !output_place_fits(place, filenames.size(), console)) {
    print_usage(console);
    return {{}, quiet, exit_usage};
  }
  start_up start{{}, quiet, exit_success};
  for (const std::string& filename : filenames) {
    run_settings s = shared;
    s.filename = filename;
    s.repaired_filename = repaired_name_at(filename, place);
    start.runs.push_back(s);
  }
  return start;
}

}  // namespace tilefuse
