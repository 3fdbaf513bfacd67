#!/usr/bin/env bash
# Checks C and C++ sources against the project's .clang-format and lists each
# file that differs. With no file arguments: every C and C++ file git tracks.
#   tools/check_format.sh [FILE...]     exit 1 when a file is misformatted
#   tools/check_format.sh --self-test   proves the check catches a misformatted file
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
style="--style=file:$root/.clang-format"

# One clang-format run over all files; its diagnostics name each file.
check() {
  local out
  if out=$(clang-format "$style" --dry-run --Werror "$@" 2>&1); then
    return 0
  fi
  local named
  named=$(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/misformatted: \1/p' | sort -u)
  printf '%s\n' "${named:-$out}"
  return 1
}

if [ "${1:-}" = "--self-test" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  printf 'int  main( ){return 0;}\n' >"$dir/bad.cpp"
  printf 'int main() { return 0; }\n' >"$dir/good.cpp"
  if check "$dir/bad.cpp" >/dev/null; then
    echo "check_format: a misformatted file passed"
    exit 1
  fi
  check "$dir/good.cpp"
  echo "check_format: self-test passed"
  exit 0
fi

if [ $# -eq 0 ]; then
  cd "$root"
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
  set -- "${files[@]}"
fi
check "$@"
