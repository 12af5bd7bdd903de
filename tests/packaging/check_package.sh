#!/usr/bin/env bash
# Builds the Debian packages from this build tree and checks them as plant IT would
# meet them: what each holds, that the packaged r08-report runs, that its manual
# pages (English and Portuguese) and bash completion name exactly the options
# `--help` lists, that lintian finds no error and that systemd accepts the units.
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
debs=("$work"/out/*.deb)
for deb in "${debs[@]}"; do
  echo "$(basename "$deb")"
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests
done
[ ${#debs[@]} -eq 3 ] || fail "cpack made ${#debs[@]} packages, not r08-report, r08-module and r08-module-dev"

section "contents"
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | sed "s|^|$package |" >>"$work/contents.txt"
done
awk '{ print $1, $2, $7, $8, $9 }' "$work/contents.txt"
expect() { # PACKAGE MODE PATH-REGEX
  grep -Eq "^$1 $2 .* \./$3( |$)" "$work/contents.txt" || fail "no $3 with mode $2 in $1"
}
expect r08-report '-rwxr-xr-x' 'usr/bin/r08-report'
expect r08-report '-rwxr-xr-x' 'usr/lib/r08/r08-report-program'
expect r08-report '-rw-r--r--' 'usr/share/r08/r08_objetos\.sql'
expect r08-report '-rw-r--r--' 'usr/share/doc/r08-report/README\.Debian'
expect r08-report '-rw-r--r--' 'usr/share/man/man1/r08-report\.1\.gz'
expect r08-report '-rw-r--r--' 'usr/share/man/pt_BR/man1/r08-report\.1\.gz'
expect r08-report '-rw-r--r--' 'usr/share/bash-completion/completions/r08-report'
expect r08-report '-rw-r--r--' 'usr/lib/systemd/system/r08-arquivo\.service'
expect r08-report '-rw-r--r--' 'usr/lib/systemd/system/r08-arquivo\.timer'
expect r08-report '-rw-r--r--' 'usr/lib/systemd/system/r08-arquivo-falhou@\.service'
expect r08-report '-rw-r--r--' 'usr/lib/sysusers\.d/r08-report\.conf'
expect r08-report '-rw-r--r--' 'usr/lib/tmpfiles\.d/r08-report\.conf'
expect r08-report '-rw-r--r--' 'etc/default/r08-arquivo'
expect r08-report '-rwxr-xr-x' 'usr/lib/r08/arquivo-noturno'
expect r08-report '-rwxr-xr-x' 'usr/lib/r08/arquivo-falhou'
expect r08-module '-rw-r--r--' 'usr/lib/[a-z0-9_]+-linux-gnu/r08/libr08module\.so'
expect r08-module-dev '-rw-r--r--' 'usr/include/r08module\.h'
for package in r08-report r08-module r08-module-dev; do
  expect $package '-rw-r--r--' "usr/share/doc/$package/copyright"
  expect $package '-rw-r--r--' "usr/share/doc/$package/changelog\.gz"
done
# Nothing of the build's own (tests, benchmarks, examples, the stand-in host, static parts), nothing
# in the dynamic loader's public folders.
stray=$(awk '$2 !~ /^d/ { print $1, $7 }' "$work/contents.txt" | grep -Ev '^r08-report \./(usr/(bin/r08-report|share/(r08|doc/r08-report|man/(pt_BR/)?man1|bash-completion/completions)/.*|lib/(systemd/system/r08-arquivo.*|sysusers\.d/r08-report\.conf|tmpfiles\.d/r08-report\.conf|r08/(r08-report-program|arquivo-(noturno|falhou))))|etc/default/r08-arquivo)$' |
  grep -Ev '^r08-module \./usr/(lib/[a-z0-9_]+-linux-gnu/r08/libr08module\.so|share/doc/r08-module/.*)$' |
  grep -Ev '^r08-module-dev \./usr/(include/r08module\.h|share/doc/r08-module-dev/.*)$')
[ -z "$stray" ] || fail "files that do not belong in the packages: $stray"
# Nothing enabled by the package itself: the timer waits for the administrator.
grep -q 'wants/' "$work/contents.txt" && fail "the package enables a unit"
grep -q 'etc/r08/' "$work/contents.txt" && fail "the package ships a credential"

section "the packaged r08-report, from an extracted tree"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done
report_deb=$(ls "$work"/out/r08-report_*.deb)
# Self-contained: the module's parts are inside r08-report's program, the rest is Qt from the
# system; the command the user starts needs the C library only.
for binary in usr/bin/r08-report usr/lib/r08/r08-report-program; do
  if ldd "$work/root/$binary" | grep -q 'not found'; then
    fail "$binary needs a library outside the package's dependencies"
  fi
  file "$work/root/$binary" | grep -q 'not stripped' && fail "$binary is not stripped"
done
[ "$(readelf -d "$work/root/usr/bin/r08-report" | grep -c NEEDED)" = 1 ] || fail "r08-report needs more than the C library"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/r08-report" --help >"$work/help.txt" 2>&1 ||
  fail "r08-report --help exited $?"
cat "$work/help.txt"

# The changelog's newest entry is this version (7.0, or 7.0.N for a build of commit N).
version=$(dpkg-deb -f "$report_deb" Version)
changelog_version=$(zcat "$work/root/usr/share/doc/r08-report/changelog.gz" | sed -n '1s/^r08 (\(.*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package is $version"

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
for page in man1 pt_BR/man1; do
  man_options "$work/root/usr/share/man/$page/r08-report.1.gz" >"$work/man-options.txt"
  compare "r08-report(1) in $page and --help list different options (- help, + man)" \
    "$work/help-options.txt" "$work/man-options.txt"
done
grep -- '^--' "$work/help-options.txt" >"$work/help-long-options.txt"
completion_options "$work/root/usr/share/bash-completion/completions/r08-report" >"$work/completion-options.txt"
compare "the completion and --help list different options (- help, + completion)" \
  "$work/help-long-options.txt" "$work/completion-options.txt"
# The manual page is clean for man itself (groff's warnings are lintian's too).
for page in man1 pt_BR/man1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/$page/r08-report.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about r08-report(1) in $page: $warnings"
done
# The completion is valid bash.
bash -n "$work/root/usr/share/bash-completion/completions/r08-report" || fail "the completion is not valid bash"
for script in arquivo-noturno arquivo-falhou; do
  sh -n "$work/root/usr/lib/r08/$script" || fail "the archive's $script is not valid sh"
done

section "lintian"
lintian --info --display-level '>=pedantic' --tag-display-limit 0 "${debs[@]}" 2>&1 | tee "$work/lintian.txt" |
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
    /usr/lib/systemd/system/r08-arquivo.timer /usr/lib/systemd/system/r08-arquivo.service \
    /usr/lib/systemd/system/r08-arquivo-falhou@r08-arquivo.service.service >"$work/verify.txt" 2>&1 ||
    [ -s "$work/verify.txt" ]; then
    fail "systemd-analyze verify"
  fi
  cat "$work/verify.txt"
else
  echo "systemd-analyze is not installed: units not verified"
fi

printf '\n%d failed\n' "$failures"
[ "$failures" -eq 0 ]
