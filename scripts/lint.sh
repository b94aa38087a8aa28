#!/usr/bin/env bash
# Lints the repository: shellcheck on every shell script (the files that end in .sh or begin
# with a #! line naming sh or bash) and clang-format in check mode, with the repository's
# .clang-format, on the C++ sources of src, tests, bench and tools. Prints every finding and
# fails when there is one. scripts/setup.sh installs shellcheck and clang-format where missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

# The repository's files, tracked or new (not those git ignores, such as build folders).
repository_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\0'
  fi
}

scripts=()
sources=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue # listed by git but removed from the work tree
  case $file in
    *.sh) scripts+=("$file") ;;
    src/*.cpp | src/*.h | tests/*.cpp | tests/*.h | bench/*.cpp | bench/*.h | tools/*.cpp | tools/*.h)
      sources+=("$file") ;;
    *)
      if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)'; then scripts+=("$file"); fi
      ;;
  esac
done < <(repository_files)

failed=0
# -x follows the files a script sources, from the paths its `shellcheck source=` lines give
# relative to the top of the repository.
if shellcheck -x "${scripts[@]}"; then
  echo "shellcheck: ${#scripts[@]} scripts, no finding"
else
  failed=1
fi
if clang-format --dry-run --Werror "${sources[@]}"; then
  echo "clang-format: ${#sources[@]} sources formatted"
else
  echo "clang-format: the files above differ from .clang-format (clang-format -i FILE fixes them)"
  failed=1
fi
exit "$failed"
