# Shared by the bench scripts; sourced, not run. Sets `dir`, the work folder: the first argument
# when given (kept), else a temporary one removed at exit. `build CMD...` runs a build quietly and
# shows its messages only when it fails. `need_time` stops when /usr/bin/time is missing.

if [ $# -ge 1 ]; then
  dir=$1
  mkdir -p "$dir"
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi

build() {
  if ! "$@" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    exit 1
  fi
}

need_time() {
  [ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
}
