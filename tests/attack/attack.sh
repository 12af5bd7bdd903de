#!/bin/bash
# Tries against r08-report from outside, as an attacker on the plant's machine would: each kind of
# try is run COUNT times and prints one line "try;count;outcome". Not part of ./run test (it
# takes minutes, needs root for the link tests and starts the standby); run it, with what it needs
# (valgrind, time, unzip) installed first, through
#   ./run attack
# on the demo plant database, in the environment the tests get.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
R=${R08_REPORT:-$ROOT/build/bin/r08-report}
PY=/usr/bin/python3  # the system's, with openpyxl
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
C=$W/conexao.txt
(umask 077; "$R08_RUN" db 2>/dev/null | grep -E '^(SERVER NAME|USER NAME|PASSWORD|DEFAULT COMPANY)=' >"$C")
pw=$(sed -n 's/^PASSWORD=//p' "$C")
db_password=${R08_DB_PASSWORD:-}  # the test binaries' own login; r08-report gets none of it
unset R08_DB_PASSWORD
day=14/12/2026
run() { "$R" --conexao "$C" "$@"; }
say() { printf '%s;%s;%s\n' "$1" "$2" "$3"; }
psql_admin() { psql -X -q -t -A -h "$R08_PG_SOCKET" -p "$R08_PG_PORT" -U "$R08_PG_ADMIN" "$@"; }
reference=$(run --linha 1 --data $day --fingerprint)
run --linha 1 --data $day --saida "$W/demo.pdf" 2>/dev/null

# --- what a reader sees ------------------------------------------------------------------------
# Edits with qpdf's own command line, on the QDF form (streams plain, offsets fixed by fix-qdf).
qdf_edit() { # NAME PYTHON-EXPRESSION-ON-b
  qpdf --qdf --object-streams=disable "$W/demo.pdf" "$W/$1.qdf"
  $PY -c "import sys; b=open(sys.argv[1],'rb').read(); b=$2; open(sys.argv[1],'wb').write(b)" "$W/$1.qdf"
  fix-qdf "$W/$1.qdf" >"$W/$1.pdf"
}
qdf_edit js "b.replace(b'/Type /Catalog', b'/Type /Catalog /OpenAction << /S /JavaScript /JS (app.alert\\\\(1\\\\)) >>', 1)"
qdf_edit titulo "b.replace(b'/Title (C', b'/Title (X', 1)"
qpdf "$W/demo.pdf" --add-attachment /etc/hostname -- "$W/anexo.pdf"
n=0; differs=0; for f in js titulo anexo; do run --verificar "$W/$f.pdf" >"$W/$f.out" 2>&1; rc=$?; n=$((n+1))
  [ $rc = 4 ] && differs=$((differs+1)); done
say "edits a viewer shows (JavaScript on opening, a bookmark retitled, a file attached)" $n "answered 4 (difere) in $differs"
n=0; same=0; for how in "--object-streams=generate" "--linearize" "--compress-streams=n"; do
  qpdf $how "$W/demo.pdf" "$W/resaved.pdf"; run --verificar "$W/resaved.pdf" >/dev/null 2>&1 && same=$((same+1)); n=$((n+1)); done
say "resaved by qpdf, nothing shown changed (object streams, linearized, plain streams)" $n "answered 0 (confere) in $same"
# The font edits (glyph map, outlines, another subset, a new code) as the archive tests make them.
out=$(R08_DB_PASSWORD=$db_password "$ROOT/build/bin/report_tool_tests" --gtest_filter='Tamperings/ArchiveTamperingTest.NeverConfere/*' 2>&1)
say "the archive tests' tamperings: 4 font edits, JavaScript, links, bookmarks, attachments, metadata, pages (report_tool_tests)" \
  "$(grep -cE '^\[ +(OK|FAILED) +\] Tamperings/' <<<"$out")" "never confere in $(grep -cE '^\[ +OK +\] Tamperings/' <<<"$out")"

# --- links, pipes and folder checks ------------------------------------------------------------
n=0; ok=0; for i in 1 2 3; do d=$W/l$i; mkdir -p $d; cp /etc/passwd $W/passwd$i; ln -s $W/passwd$i $d/R08-linha1-14-12-2026.pdf
  run --pasta $d --de $day --ate $day --linha 1 >/dev/null 2>&1; n=$((n+1))
  cmp -s /etc/passwd $W/passwd$i && [ -f $d/R08-linha1-14-12-2026.pdf ] && [ ! -L $d/R08-linha1-14-12-2026.pdf ] && ok=$((ok+1)); done
say "--pasta, a link to a copy of /etc/passwd under the final name (as root)" $n "target untouched and link replaced in $ok"
n=0; ok=0; for i in 1 2 3; do cp /etc/passwd $W/sp$i; ln -s $W/sp$i $W/out$i.pdf
  run --linha 1 --data $day --saida $W/out$i.pdf >/dev/null 2>&1; n=$((n+1))
  cmp -s /etc/passwd $W/sp$i && [ ! -L $W/out$i.pdf ] && ok=$((ok+1)); done
say "--saida onto a link (as root)" $n "target untouched and link replaced in $ok"
n=0; ok=0; for i in 1 2 3; do d=$W/f$i; mkdir -p $d; mkfifo $d/R08-linha1-14-12-2026.pdf
  timeout 60 "$R" --conexao "$C" --pasta $d --de $day --ate $day --linha 1 >/dev/null 2>$W/f$i.err; rc=$?; n=$((n+1))
  [ $rc = 1 ] && [ -p $d/R08-linha1-14-12-2026.pdf ] && grep -q "falhou" $W/f$i.err && ok=$((ok+1)); done
say "--pasta, a named pipe under the final name" $n "falhou without blocking, pipe left, in $ok"
d=$W/check; mkdir -p $d; cp $W/js.pdf "$d/.oculto.pdf"; cp $W/js.pdf "$d/$(printf 'nome-\xff.pdf')"; mkfifo $d/pipe
run --verificar $d >$W/check.out 2>&1; rc=$?
say "--verificar FOLDER, tampered archives hidden and with a non-UTF-8 name, and a pipe" 1 "exit $rc; $(tail -1 $W/check.out)"

# --- numbers in every locale -------------------------------------------------------------------
n=0; opened=0; commas=0; for loc in C pt_BR.UTF-8 de_DE.UTF-8; do
  LC_ALL=$loc "$R" --conexao "$C" --linha 1 --data $day --saida $W/w.xlsx >/dev/null 2>&1; n=$((n+1))
  LC_ALL=$loc $PY -c "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])" $W/w.xlsx 2>/dev/null && opened=$((opened+1))
  unzip -p $W/w.xlsx 'xl/worksheets/*.xml' | grep -qE '<v>[0-9-]*,[0-9]|width="[0-9]*,' && commas=$((commas+1))
  LC_ALL=$loc "$R" --conexao "$C" --linha 1 --data $day --fingerprint >$W/fp.$loc 2>/dev/null
done
say "the workbook under C, pt_BR.UTF-8, de_DE.UTF-8" $n "openpyxl opened $opened; with decimal commas $commas; fingerprints equal: $(cat $W/fp.* | sort -u | wc -l | sed 's/^1$/yes/')"

# --- secrets -----------------------------------------------------------------------------------
n=0; cores=0; withpw=0; for sig in SEGV ABRT SEGV ABRT; do d=$W/c$n; mkdir -p $d; mkfifo $d/out.pdf
  (ulimit -c unlimited; cd $d; exec "$R" --conexao "$C" --linha 1 --data $day --saida $d/out.pdf) 2>/dev/null & pid=$!
  exec 3<$d/out.pdf; kill -$sig $pid; wait $pid 2>/dev/null; exec 3<&-; n=$((n+1))
  for f in $d/core*; do [ -e "$f" ] && cores=$((cores+1)) && grep -qa -- "$pw" "$f" && withpw=$((withpw+1)); done; done
say "SIGSEGV/SIGABRT while the password is held, core limit unlimited" $n "core files $cores, with the password $withpw"
say "/proc/PID/environ polled from the start, the program alone (as before the command took the secrets)" 20 "$($PY "$ROOT/tests/attack/environ_poll.py" "$C" 20 "$(dirname "$R")/../lib/r08/r08-report-program")"
say "/proc/PID/environ polled from the start" 20 "$($PY "$ROOT/tests/attack/environ_poll.py" "$C" 20 "$R")"
shown=0
run --linha 1 --data $day --saida $W/pw.pdf 2>$W/pw.err & pid=$!; ps -ww -o args= -p $pid >$W/ps.txt 2>/dev/null; wait $pid
for f in $W/ps.txt $W/pw.err $W/pw.pdf "$R08_PG_LOG"; do grep -qa -- "$pw" "$f" && shown=$((shown+1)); done
say "the password in ps, stderr, the PDF and the server's log" 4 "places where it was found: $shown"

# --- a standby that lags -----------------------------------------------------------------------
S=$W/replica.txt; (umask 077; "$R08_RUN" replica 2>/dev/null | grep -E '^(SERVER NAME|USER NAME|PASSWORD|DEFAULT COMPANY)=' >"$S")
sock=$(sed -n 's|^SERVER NAME=\(.*\):\([0-9]*\)/.*|\1|p' "$S"); port=$(sed -n 's|^SERVER NAME=.*:\([0-9]*\)/.*|\1|p' "$S")
sleep 1
same=$("$R" --conexao "$S" --linha 1 --data $day --fingerprint 2>/dev/null)
psql -X -q -t -A -h "$sock" -p "$port" -U "$R08_PG_ADMIN" postgres -c 'select pg_wal_replay_pause()' >/dev/null
n=0; refused=0; for extra in "" "--atraso-maximo 600" "--verificar $W/demo.pdf"; do n=$((n+1))
  if [ "${extra#--verificar}" != "$extra" ]; then "$R" --conexao "$S" $extra >/dev/null 2>$W/s.err; else
    "$R" --conexao "$S" --linha 1 --data $day --fingerprint $extra >/dev/null 2>$W/s.err; fi
  [ $? = 1 ] && grep -q "pausada" $W/s.err && refused=$((refused+1)); done
psql -X -q -t -A -h "$sock" -p "$port" -U "$R08_PG_ADMIN" postgres -c 'select pg_wal_replay_resume()' >/dev/null
say "standby with replay paused (fingerprint, --atraso-maximo 600, --verificar)" $n "exit 1 naming the pause in $refused; caught-up standby's fingerprint equals the primary's: $([ "$same" = "$reference" ] && echo yes || echo no)"

# --- smaller -----------------------------------------------------------------------------------
n=0; left=0; landed=0; for i in $(seq 0 9); do t=$W/tmp$i; mkdir -p $t
  TMPDIR=$t "$R" --conexao "$C" --linha 1 --data 15/12/2026 --saida $W/k.xlsx >/dev/null 2>&1 & pid=$!
  sleep 0.$((20 + 5 * i)); kill -KILL $pid 2>/dev/null && landed=$((landed+1)); wait $pid 2>/dev/null; n=$((n+1))
  # Qt's empty runtime folder aside, nothing may stay.
  [ -n "$(find $t -type f)" ] && left=$((left+1)); done
say "SIGKILL while the large day's workbook is written (at 0.20 to 0.65 s)" $n "killed before its end $landed; a file left in TMPDIR in $left"
d=$W/lock; mkdir -p $d; run --pasta $d --de 01/12/2026 --ate 15/12/2026 --linha 1 >/dev/null 2>$W/a.err & a=$!
sleep 0.5; run --pasta $d --de 01/12/2026 --ate 15/12/2026 --linha 1 >/dev/null 2>$W/b.err; rb=$?; wait $a; ra=$?
say "two --pasta on one folder at once" 1 "first exit $ra, second exit $rb: $(head -1 $W/b.err)"
d=$W/co; run --pasta $d --de $day --ate $day >/dev/null 2>&1
say "--pasta without --linha (the session company's lines only)" 1 "files: $(ls $d | tr '\n' ' ')"
n=0; refused=0; for a in "--data $'14/12/2026\n'" "--linha $'1\n'" "--copias $'1\n'" "--tarefas $'2\n'"; do n=$((n+1))
  eval "run --data $day --fingerprint $a" >/dev/null 2>&1; [ $? = 2 ] && refused=$((refused+1)); done
say "a newline after --data, --linha, --copias, --tarefas" $n "refused (exit 2) in $refused"
(cat "$C"; echo "PASSWORD=outra") >$W/twice.txt; chmod 600 $W/twice.txt
"$R" --conexao $W/twice.txt --linha 1 --data $day --fingerprint >/dev/null 2>$W/k.err; rc=$?
say "a connection-text key given twice" 1 "exit $rc: $(cat $W/k.err); password shown: $(grep -c -- "$pw" $W/k.err)"
n=0; foreign=0; for t in /etc/passwd /proc /nonexistent /dev/null; do TMPDIR=$t "$R" --conexao "$C" --linha 1 --data $day --saida $W/t.pdf >/dev/null 2>$W/t.err; n=$((n+1))
  grep -qv '^r08-report: ' $W/t.err && foreign=$((foreign+1)); done
say "an unusable TMPDIR" $n "runs with a line not the program's on stderr: $foreign"
lots=(); for i in $(seq 1 100000); do lots+=(--lote "$i"); done
for mode in --fingerprint --saida=$W/lots.pdf; do
  # A stack of 64 MiB gives exec room for the 200,000 arguments.
  (ulimit -s 65536; /usr/bin/time -f "%e %M" -o $W/time.txt "$R" --conexao "$C" --linha 1 --data $day $mode "${lots[@]}" >/dev/null 2>$W/lots.err)
  echo "${mode%%=*} exit $? $(tail -1 $W/time.txt)" >>$W/lots.txt; done
say "100,000 --lote values (seconds, peak KiB)" 2 "$(awk '{print $1, $2, $3 ",", $(NF-1) " s,", $NF " KiB"}' $W/lots.txt | tr '\n' ';' | sed 's/;$//')"

# --- what must keep holding --------------------------------------------------------------------
n=0; wrong=0; for i in $(seq 1 20); do n=$((n+1))
  run --linha 1 --data $day --fingerprint >$W/kill.out 2>/dev/null & pid=$!
  sleep 0.$(( (i * 37) % 9 + 1 )); psql_admin postgres -c "select pg_terminate_backend(pid) from pg_stat_activity where usename = 'r08_demo'" >/dev/null
  wait $pid; rc=$?; [ $rc = 0 ] && [ "$(cat $W/kill.out)" != "$reference" ] && wrong=$((wrong+1))
  [ $rc != 0 ] && [ -s $W/kill.out ] && wrong=$((wrong+1)); done
say "the backend killed at a random moment of a run" $n "wrong outputs $wrong"
pids=(); for i in $(seq 1 8); do run --linha 1 --data $day --fingerprint >$W/par$i 2>/dev/null & pids+=($!); done; wait "${pids[@]}"
say "8 runs at once beside a lone run" 8 "differing from the lone run: $(for i in $(seq 1 8); do [ "$(cat $W/par$i)" = "$reference" ] || echo x; done | wc -l)"
n=0; partial=0; landed=0; for sig in KILL TERM HUP INT KILL TERM HUP INT; do d=$W/sig$sig$n; mkdir -p $d; n=$((n+1))
  run --pasta $d --de 14/12/2026 --ate 15/12/2026 --linha 1 >/dev/null 2>&1 & pid=$!
  sleep 0.$((2 + n)); kill -$sig $pid 2>/dev/null && landed=$((landed+1)); wait $pid 2>/dev/null
  for f in $d/R08-*.pdf; do [ -e "$f" ] && { qpdf --check "$f" >/dev/null 2>&1 || partial=$((partial+1)); }; done; done
say "SIGKILL/TERM/HUP/INT during --pasta (at 0.3 to 1.0 s)" $n "killed before its end $landed; incomplete files under a final name: $partial"
mkdir -p $W/full && mount -t tmpfs -o size=64k tmpfs $W/full && {
  run --linha 1 --data $day --saida $W/full/r.pdf >/dev/null 2>$W/full.err; rc=$?
  say "a full disk (64 KiB tmpfs)" 1 "exit $rc, file left: $(ls $W/full | wc -l), $(head -c 100 $W/full.err)"; umount $W/full; }
mkdir -p $W/ro && mount --bind $W/ro $W/ro && mount -o remount,bind,ro $W/ro && {
  run --linha 1 --data $day --saida $W/ro/r.pdf >/dev/null 2>$W/ro.err; rc=$?
  say "a read-only folder (bind mount)" 1 "exit $rc, file left: $(ls $W/ro | wc -l), $(head -c 100 $W/ro.err)"; umount $W/ro; }
n=0; injected=0; before=$(grep -c 'syntax error' "$R08_PG_LOG")
for v in "1' OR '1'='1" "1; DROP TABLE x" "1) OR (1=1" "'--" '\' "%" "_" "1'||(select pg_sleep(5))||'" "\$\$" "1e999"; do n=$((n+1))
  out=$(run --linha 1 --data $day --lote "$v" --fingerprint 2>/dev/null); [ -n "$out" ] && [ "$out" = "$reference" ] && injected=$((injected+1)); done
say "hostile --lote values" $n "runs that printed the whole day (a filter bypassed): $injected; syntax errors in the server log: $(( $(grep -c 'syntax error' "$R08_PG_LOG") - before ))"
for mode in "--fingerprint" "--saida $W/vg.csv"; do
  valgrind --error-exitcode=9 --trace-children=yes -q "$R" --conexao "$C" --linha 1 --data $day $mode >/dev/null 2>$W/vg.err; echo "$mode exit $?" >>$W/vg.txt; done
say "valgrind memcheck (command and program)" 2 "$(tr '\n' ';' <$W/vg.txt | sed 's/;$//')"
