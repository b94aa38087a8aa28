#!/usr/bin/env bash
# Installs what building and testing Xel needs, and the Debian packages named as
# arguments, and only what is missing.
# As root it installs with apt-get; otherwise it prints the command to run and fails.
# With --fuzz it also installs what the libFuzzer build needs (clang and its runtimes).
set -euo pipefail

missing=()
fuzz=false
extra=()
for argument in "$@"; do
  if [ "$argument" = "--fuzz" ]; then fuzz=true; else extra+=("$argument"); fi
done

# A tool counts as present when it is on the PATH, whatever installed it.
need_command() {
  local command_name=$1 package=$2
  if ! command -v "$command_name" >/dev/null 2>&1; then
    missing+=("$package")
  fi
}

# A file counts as present when it is there, whatever installed it.
need_file() {
  local file=$1 package=$2
  if [ ! -e "$file" ]; then
    missing+=("$package")
  fi
}

# A library counts as present when its Debian package is installed.
need_package() {
  local package=$1
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
}

need_command cmake cmake
need_command make make
need_command g++ g++
need_command tmux tmux
need_command groff groff-base
need_command shellcheck shellcheck   # scripts/lint.sh
need_command clang-format clang-format
need_package libncurses-dev
need_package libgtest-dev
need_package zlib1g-dev
need_package libxml2-dev  # xel-deck reads HTML in flash-card fields with it
need_package libutf8proc-dev  # the width, case and normalization of characters; xel-deck check tells unassigned ones
# xel-deck reads Anki packages (zip, zstd-compressed SQLite, JSON note types) and spreadsheets.
need_package libzip-dev
need_package libzstd-dev
need_package libsqlite3-dev
need_package nlohmann-json3-dev
need_package libyaml-dev  # xel-deck reads YAML decks
# The PC's VGA font, which the pictures of the screens are drawn with (tools/make_screenshots.sh
# and the screenshots test).
need_file /usr/share/consolefonts/default8x16.psf.gz console-data
# GNU Unifont's glyphs for the characters beyond code page 437 in those pictures.
need_file /usr/share/unifont/unifont.hex unifont
# Xel in a real xterm on a virtual X display (tests/e2e/xterm_e2e.sh).
need_command xterm xterm
need_command Xvfb xvfb
need_command xwininfo x11-utils
need_command xdotool xdotool
need_command xwd x11-apps
need_file /usr/share/fonts/opentype/unifont/unifont.otf fonts-unifont  # its font there
for package in "${extra[@]}"; do
  need_package "$package"
done
if $fuzz; then
  need_command clang++ clang
  need_package libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes of clang 14
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Xel needs packages that are not installed. Run:" >&2
  echo "sudo apt-get install -y ${missing[*]}"
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
