#!/usr/bin/env bash
# Builds the Debian package from this build tree and checks it as plant IT would
# meet it: what it holds, that the packaged r08-report runs, that its manual page
# and bash completion name exactly the options `--help` lists, that lintian finds
# no error and that systemd accepts the archive's units.
#   check_package.sh BUILD_DIR
set -uo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
section() { printf '\n== %s\n' "$*"; }

section "cpack"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(ls "$work"/out/r08_*.deb)
echo "$(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

section "contents"
dpkg-deb -c "$deb" | tee "$work/contents.txt" | awk '{ print $1, $6, $7, $8 }'
# Paths as dpkg-deb lists them ("./usr/bin/r08-report"), with their modes.
listed() { awk -v path="./$1" '$6 == path { print $1 }' "$work/contents.txt"; }
expect() { # MODE PATH-REGEX
  grep -Eq "^$1 .* \./$2( |$)" "$work/contents.txt" || fail "no $2 with mode $1 in the package"
}
expect '-rwxr-xr-x' 'usr/bin/r08-report'
expect '-rwxr-xr-x' 'usr/bin/r08-host'
expect '-rw-r--r--' 'usr/lib/([a-z0-9_]+-linux-gnu/)?libr08module\.so'
expect '-rw-r--r--' 'usr/include/r08module\.h'
expect '-rw-r--r--' 'usr/share/r08/r08_objetos\.sql'
expect '-rw-r--r--' 'usr/share/doc/r08/README\.md'
expect '-rw-r--r--' 'usr/share/doc/r08/copyright'
expect '-rw-r--r--' 'usr/share/doc/r08/changelog\.gz'
expect '-rw-r--r--' 'usr/share/man/man1/r08-report\.1\.gz'
expect '-rw-r--r--' 'usr/share/man/man1/r08-host\.1\.gz'
expect '-rw-r--r--' 'usr/share/bash-completion/completions/r08-report'
expect '-rw-r--r--' 'usr/lib/systemd/system/r08-arquivo\.service'
expect '-rw-r--r--' 'usr/lib/systemd/system/r08-arquivo\.timer'
expect '-rwxr-xr-x' 'usr/lib/r08/arquivo-noturno'
# Nothing of the build's own: no tests, benchmarks, examples or static parts.
stray=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents.txt" | grep -Ev '^\./usr/(bin/r08-(report|host)|lib/([a-z0-9_]+-linux-gnu/)?libr08module\.so|include/r08module\.h|share/(r08|doc/r08|man/man1|bash-completion/completions)/.*|lib/systemd/system/r08-arquivo\.(service|timer)|lib/r08/arquivo-noturno)$')
[ -z "$stray" ] || fail "files that do not belong in the package: $stray"
# Nothing enabled by the package itself: the timer waits for the administrator.
grep -q 'wants/' "$work/contents.txt" && fail "the package enables a unit"
[ -z "$(listed etc/r08/conexao.txt)" ] || fail "the package ships a connection text"

section "the packaged r08-report and r08-host, from an extracted tree"
dpkg-deb -x "$deb" "$work/root"
# Self-contained: the module's parts are inside r08-report, the rest is Qt from the system.
if ldd "$work/root/usr/bin/r08-report" | grep -q 'not found'; then
  fail "r08-report needs a library outside the package's dependencies"
fi
file "$work/root/usr/bin/r08-report" | grep -q 'not stripped' && fail "r08-report is not stripped"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/r08-report" --help >"$work/help.txt" 2>&1 ||
  fail "r08-report --help exited $?"
cat "$work/help.txt"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/r08-host" --help >"$work/host-help.txt" 2>&1 ||
  fail "r08-host --help exited $?"

# The changelog's newest entry is this version (the project's version in CMakeLists.txt).
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$work/root/usr/share/doc/r08/changelog.gz" | sed -n '1s/^r08 (\(.*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "packaging/debian/changelog's newest entry is $changelog_version, the package is $version"

section "options: --help against the manual page and the completion"
# The options that --help lists (the first column of its option lines).
# Option lines are indented by two blanks; wrapped descriptions by many.
help_options() { grep -E '^  -' "$1" | sed 's/^  //' | grep -oE '(^|, )--?[a-z?][a-z-]*' | sed 's/^, //' | sort -u; }
# The options of the manual page's OPÇÕES/OPTIONS: the tagged paragraphs' first lines.
man_options() {
  zcat "$1" | awk '/^\.SH/ { in_options = ($0 ~ /OP(ÇÕES|TIONS)/) } in_options && prev == ".TP" { print } { prev = $0 }' |
    sed 's/\\-/-/g' | grep -oE '(^|[ "])--?[a-z?][a-z-]*' | tr -d ' "' | sort -u
}
completion_options() {
  sed -n "/compgen -W '--/,/' --/p" "$1" | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
compare() { # WHAT FILE-A FILE-B
  if ! diff -u "$2" "$3" >"$work/diff.txt"; then
    fail "$1"
    cat "$work/diff.txt"
  fi
}
help_options "$work/help.txt" >"$work/help-options.txt"
[ -s "$work/help-options.txt" ] || fail "no option read from r08-report --help"
man_options "$work/root/usr/share/man/man1/r08-report.1.gz" >"$work/man-options.txt"
compare "r08-report(1) and --help list different options (- help, + man)" "$work/help-options.txt" "$work/man-options.txt"
grep -- '^--' "$work/help-options.txt" >"$work/help-long-options.txt"
completion_options "$work/root/usr/share/bash-completion/completions/r08-report" >"$work/completion-options.txt"
compare "the completion and --help list different options (- help, + completion)" \
  "$work/help-long-options.txt" "$work/completion-options.txt"
help_options "$work/host-help.txt" >"$work/host-help-options.txt"
man_options "$work/root/usr/share/man/man1/r08-host.1.gz" >"$work/host-man-options.txt"
compare "r08-host(1) and --help list different options (- help, + man)" \
  "$work/host-help-options.txt" "$work/host-man-options.txt"
# The manual page is clean for man itself (groff's warnings are lintian's too).
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/r08-report.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about r08-report(1): $warnings"
# The completion is valid bash.
bash -n "$work/root/usr/share/bash-completion/completions/r08-report" || fail "the completion is not valid bash"
sh -n "$work/root/usr/lib/r08/arquivo-noturno" || fail "the archive script is not valid sh"

section "lintian"
lintian --info --display-level '>=pedantic' --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.txt" |
  grep -E '^[EWIP]:' || true
if grep -q '^E:' "$work/lintian.txt"; then
  fail "lintian reports errors"
  grep -A12 '^E:' "$work/lintian.txt"
fi

section "systemd-analyze verify"
if command -v systemd-analyze >/dev/null; then
  # In the extracted tree, so that the service's program is looked up there; the
  # system's targets (timers.target, sysinit.target, ...) join it for the check.
  cp -n /usr/lib/systemd/system/*.target "$work/root/usr/lib/systemd/system/"
  # Any message (an unknown key, a bad value) fails the check, not only a refusal.
  if ! SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --root="$work/root" --man=no \
    /usr/lib/systemd/system/r08-arquivo.timer /usr/lib/systemd/system/r08-arquivo.service >"$work/verify.txt" 2>&1 ||
    [ -s "$work/verify.txt" ]; then
    fail "systemd-analyze verify"
  fi
  cat "$work/verify.txt"
else
  echo "systemd-analyze is not installed: units not verified"
fi

printf '\n%d failed\n' "$failures"
[ "$failures" -eq 0 ]
