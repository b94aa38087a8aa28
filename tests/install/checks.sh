# shellcheck shell=bash
# What the install and package tests share beyond the harness of the end-to-end scripts
# (tests/e2e/harness.sh, which this sources: the counter, verify, finish, the tmux sessions).

# shellcheck source=tests/e2e/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"

# take_folders BUILD_DIR SOURCE_DIR: the two folders as absolute paths in BUILD and SOURCE, or
# the usage and status 2.
# shellcheck disable=SC2034  # BUILD and SOURCE are read by the test that sources this file
take_folders() {
  if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
    exit 2
  fi
  BUILD=$(cd "$1" && pwd)
  SOURCE=$(cd "$2" && pwd)
}
