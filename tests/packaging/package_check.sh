#!/usr/bin/env bash
# The packages as a plant's IT meets them, for ./run package-check (not in CI: it downloads
# Debian 12 from its mirrors). CHECK holds first/ and second/, the packages of two builds of
# the same commit, R08_PACKAGE_BUILD the second's build tree; the demo database runs (./run db),
# reachable over TCP on 127.0.0.1.
#   - the two builds' packages are the same bytes;
#   - lintian (no error, no warning) and hardening-check on every binary;
#   - installed into a minimal Debian 12 root (mmdebstrap --variant=minbase), with and
#     without Recommends: the packages and the room they take;
#   - from inside: r08-report --help, man r08-report, the demo day's PDF from the demo
#     database, the connection file's modes; the archive's user, folders and timer;
#   - purged: what is left.
#   package_check.sh CHECK
set -uo pipefail

check=$1
work="$check/work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
section() { printf '\n== %s\n' "$*"; }
mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
}
trap cleanup EXIT
mkdir -p "$work"

section "two builds of the same commit"
(cd "$check/first" && sha256sum -- *.deb) | tee "$work/first.sha256"
(cd "$check/second" && sha256sum -c --quiet "$work/first.sha256") && echo "the second build's packages are the same bytes" ||
  fail "the two builds' packages differ"
mapfile -t debs < <(ls "$check"/first/*.deb)
version=$(dpkg-deb -f "${debs[0]}" Version)
echo "version $version"

section "lintian"
lintian --display-level '>=pedantic' --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1
cat "$work/lintian.txt"
grep -qE '^[EW]:' "$work/lintian.txt" && fail "lintian reports errors or warnings"

section "hardening-check"
# Fortify guards only the calls whose buffer sizes the compiler knows; this code's calls of
# memcpy, memmove, memset, read and pread all have sizes known at run time only, so
# hardening-check finds nothing to recognise: every compilation is checked for the flag instead.
# Control flow integrity (-fcf-protection) is not among Debian 12's dpkg-buildflags.
dpkg-deb -x "$check"/first/r08-report_*.deb "$work/extracted"
dpkg-deb -x "$check"/first/r08-module_*.deb "$work/extracted"
for binary in "$work"/extracted/usr/bin/r08-report "$work"/extracted/usr/lib/r08/r08-report-program \
  "$work"/extracted/usr/lib/*/r08/libr08module.so; do
  hardening-check --nofortify --nocfprotection "$binary" || fail "hardening-check: ${binary#"$work/extracted"}"
done
commands=$(grep -c '"command":' "$R08_PACKAGE_BUILD/compile_commands.json")
fortified=$(grep '"command":' "$R08_PACKAGE_BUILD/compile_commands.json" | grep -- '-D_FORTIFY_SOURCE=2' | grep -c -- ' -O2 ')
echo "compilations with -D_FORTIFY_SOURCE=2 and -O2: $fortified of $commands"
[ "$fortified" -eq "$commands" ] || fail "some compilations lack -D_FORTIFY_SOURCE=2 -O2"

section "a minimal Debian 12 root (mmdebstrap --variant=minbase bookworm)"
if [ ! -s "$check/../minbase-bookworm.tar" ]; then
  mmdebstrap --quiet --variant=minbase bookworm "$check/../minbase-bookworm.tar" || { fail "mmdebstrap"; exit 1; }
fi
mkdir -p "$check/../apt-archives"
# A root from the minimal system, its apt cache shared between roots; ROOT is its folder.
new_root() {
  local root=$1
  mkdir -p "$root" && tar -C "$root" -xf "$check/../minbase-bookworm.tar"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for m in proc sys dev; do
    mount --rbind "/$m" "$root/$m" && mounted+=("$root/$m")
  done
  mount --bind "$check/../apt-archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
  cp "${debs[@]}" "$root/tmp/"
  in_root "$root" apt-get update -qq
}
in_root() { local root=$1; shift; chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
installed() { in_root "$1" dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }
used_mb() { umount "$1/var/cache/apt/archives"; du -sxm "$1" | cut -f1; mount --bind "$check/../apt-archives" "$1/var/cache/apt/archives"; }
measure() { # ROOT LABEL APT-OPTIONS...
  local root=$1 label=$2 before_n before_mb after_n after_mb
  shift 2
  before_n=$(installed "$root") before_mb=$(used_mb "$root")
  DEBIAN_FRONTEND=noninteractive in_root "$root" apt-get install -y -qq "$@" /tmp/r08-report_"$version"_amd64.deb \
    >"$work/install-$label.log" 2>&1 || { cat "$work/install-$label.log"; fail "apt-get install ($label)"; return; }
  after_n=$(installed "$root") after_mb=$(used_mb "$root")
  printf '%-20s %4d packages, %5d MB on disk (the minimal root: %d packages, %d MB)\n' "$label" \
    $((after_n - before_n)) $((after_mb - before_mb)) "$before_n" "$before_mb" | tee -a "$work/sizes.txt"
}
new_root "$work/lean"
measure "$work/lean" "without Recommends" --no-install-recommends
new_root "$work/full"
measure "$work/full" "with Recommends"
root="$work/full"
# The module and its header beside it, for the purge below.
DEBIAN_FRONTEND=noninteractive in_root "$root" apt-get install -y -qq /tmp/r08-module_"$version"_amd64.deb \
  /tmp/r08-module-dev_"$version"_amd64.deb >/dev/null 2>&1 || fail "apt-get install r08-module r08-module-dev"

section "inside: r08-report --help, man r08-report"
in_root "$root" r08-report --help >"$work/help.txt" 2>&1 || fail "r08-report --help exited $?"
head -n 5 "$work/help.txt"
in_root "$root" env MANWIDTH=80 man r08-report 2>&1 | head -n 12 || true
in_root "$root" env MANWIDTH=80 man -L pt_BR r08-report 2>/dev/null | grep -q 'NOME' || fail "man -L pt_BR r08-report"
in_root "$root" env MANWIDTH=80 man r08-report 2>/dev/null | grep -q 'NAME' || fail "man r08-report"
in_root "$root" bash -c '. /usr/share/bash-completion/bash_completion && __load_completion r08-report && complete -p r08-report' ||
  fail "no bash completion for r08-report"

section "inside: the demo day from the demo database"
printf 'SERVER NAME=127.0.0.1:%s/%s\nUSER NAME=%s\nPASSWORD=%s\nDEFAULT COMPANY=1\n' \
  "$R08_PG_PORT" "$R08_DEMO_DB" "$R08_DB_LOGIN" "$R08_DB_PASSWORD" >"$root/tmp/conexao.txt"
chmod 600 "$root/tmp/conexao.txt"
pdf=R08-linha1-14-12-2026.pdf
if in_root "$root" r08-report --conexao /tmp/conexao.txt --linha 1 --data 14/12/2026 --saida "/tmp/$pdf"; then
  mv "$root/tmp/$pdf" "$check/$pdf"
  pdfinfo "$check/$pdf" | grep -E '^(Producer|Pages|Page size|PDF version)'
  pdftoppm -r 60 -png -f 1 -l 1 -singlefile "$check/$pdf" "$check/R08-linha1-14-12-2026-p1"
  echo "$check/$pdf, its first page in $check/R08-linha1-14-12-2026-p1.png"
else
  fail "the demo day's report from inside the root"
fi
chmod 644 "$root/tmp/conexao.txt"
in_root "$root" r08-report --conexao /tmp/conexao.txt --linha 1 --data 14/12/2026 --fingerprint
[ $? -eq 2 ] || fail "a connection file of mode 644 is not refused with exit 2"
chmod 640 "$root/tmp/conexao.txt"
in_root "$root" r08-report --conexao /tmp/conexao.txt --linha 1 --data 14/12/2026 --fingerprint ||
  fail "a connection file of mode 640 is refused"
rm -f "$root/tmp/conexao.txt"

section "inside: the nightly archive's user, folders and timer (systemd installed)"
DEBIAN_FRONTEND=noninteractive in_root "$root" apt-get install -y -qq --no-install-recommends systemd >/dev/null 2>&1 ||
  fail "apt-get install systemd"
# Configured again now that systemd is there, as on a machine that has it.
in_root "$root" env DEBIAN_FRONTEND=noninteractive dpkg-reconfigure r08-report || fail "dpkg-reconfigure r08-report"
in_root "$root" getent passwd _r08 || fail "no user _r08"
in_root "$root" stat -c '%A %U:%G %n' /etc/r08 /var/lib/r08 /var/lib/r08/arquivo
[ "$(in_root "$root" stat -c '%a %U:%G' /var/lib/r08/arquivo)" = "750 _r08:_r08" ] ||
  fail "/var/lib/r08/arquivo is not 0750 _r08:_r08"
[ -L "$root/var/lib/r08" ] && fail "/var/lib/r08 is a symbolic link"
# The administrator enables the timer and it runs once (its stamp).
in_root "$root" systemctl enable r08-arquivo.timer 2>&1
in_root "$root" sh -c 'mkdir -p /var/lib/systemd/timers && touch /var/lib/systemd/timers/stamp-r08-arquivo.timer'
# A night without its connection text, and a failed night as OnFailure= reports it.
mkdir -p "$root/run/r08-credenciais"
in_root "$root" runuser -u _r08 -- env CREDENTIALS_DIRECTORY=/run/r08-credenciais STATE_DIRECTORY=/var/lib/r08 \
  /usr/lib/r08/arquivo-noturno >"$work/night.txt" 2>&1
code=$?
cat "$work/night.txt"
[ $code -eq 1 ] && [ "$(wc -l <"$work/night.txt")" -eq 1 ] && grep -q '^r08-arquivo: falta o texto de conexão' "$work/night.txt" ||
  fail "a night without its connection text does not end with one line of its own"
in_root "$root" runuser -u _r08 -- env STATE_DIRECTORY=/var/lib/r08 MONITOR_UNIT=r08-arquivo.service \
  MONITOR_SERVICE_RESULT=exit-code MONITOR_EXIT_CODE=exited MONITOR_EXIT_STATUS=1 /usr/lib/r08/arquivo-falhou r08-arquivo.service
in_root "$root" stat -c '%a %U:%G %n' /var/lib/r08/estado
grep -q '^falhou .* r08-arquivo.service (exit-code, exited 1)' "$root/var/lib/r08/estado" ||
  fail "the failed night's state file"
[ "$(stat -c %a "$root/var/lib/r08/estado")" = 640 ] || fail "the state file is not 0640"
rmdir "$root/run/r08-credenciais"

section "purge: what is left"
DEBIAN_FRONTEND=noninteractive in_root "$root" apt-get purge -y -qq r08-report r08-module r08-module-dev >/dev/null 2>&1 ||
  fail "apt-get purge"
in_root "$root" find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \) -prune -o \
  \( -iname '*r08*' -print \) | tee "$work/left.txt"
echo "(end of the list)"
# man-db's own cache of formatted pages (from the man run above) is man-db's to expire.
grep -Ev '^/var/cache/(apt/archives|man)/' "$work/left.txt" | grep -q . && fail "purge leaves files behind"
in_root "$root" ls /etc/systemd/system/timers.target.wants/ 2>&1
grep '^_r08:' "$root/etc/passwd" && echo "the system user _r08 stays, as Debian leaves system users"

section "sizes"
cat "$work/sizes.txt"

printf '\n%d failed\n' "$failures"
[ "$failures" -eq 0 ]
