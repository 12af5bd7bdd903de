#!/usr/bin/env bash
# The idle-moment experiment: r08-report on the large demo day (15/12/2026, line 1)
# with one kind of filter, its database session ended with pg_terminate_backend
# the first time pg_stat_activity shows it idle after it wrote the screen's keys
# (scratch table ZANTO.CLAUSULA_IN). A run must then end with exit 1 and one
# line, never with a report; one that still ends with 0 must have printed the
# rows a lone run prints (the kill came after its last statement).
#
#   ./run exec bench/idle-kill-experiment.sh [TRIES] [OUT_DIR]
#
# Prints one line per filter kind: tries, idle moments hit, exits 1, reports
# right, wrong reports; the lone run after the tries must be right.
set -uo pipefail

tries=${1:-20}
out=${2:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/.." && pwd)
report="${R08_REPORT:-$root/build/bin/r08-report}"
psql=(/usr/lib/postgresql/15/bin/psql -X -q -At -h "$R08_PG_SOCKET" -p "$R08_PG_PORT" -U "$R08_PG_ADMIN")
mkdir -p "$out"
connection="$out/conexao.txt"
(umask 077; printf 'SERVER NAME=%s:%s/%s\nUSER NAME=%s\nPASSWORD=%s\nDEFAULT COMPANY=1\n' "$R08_PG_SOCKET" \
  "$R08_PG_PORT" "$R08_PLANT_DB" "$R08_DB_LOGIN" "$R08_DB_PASSWORD" >"$connection")

declare -A filters=(
  [lote]="--lote 1 --lote 2 --lote 3 --lote 4 --lote 5 --lote 6 --lote 7"
  [camara]="--camara 201 --camara 202 --camara 203 --camara 204 --camara 205 --camara 206 --camara 207"
  [habilitacao]="--habilitacao UE --habilitacao CHI"
)

fingerprint_of() { pdfinfo -meta "$1" 2>/dev/null | sed -n 's/.*<r08:impressaoDigital>\(.*\)<.*/\1/p'; }

# Ends the run's session the first time it is idle after the screen's keys are in the
# scratch table (rows of keys 1, 3 or 4 stamped with its backend); prints the last
# statement it ran. Fails when the run ended first.
kill_when_idle() {
  local runner=$1 row pid state written query
  while kill -0 "$runner" 2>/dev/null; do
    row=$("${psql[@]}" -d "$R08_PLANT_DB" -F '|' -c "
      SELECT a.pid, a.state,
             EXISTS (SELECT 1 FROM zanto.clausula_in_sessao s
                      WHERE s.sessao_pid = a.pid AND s.sessao_inicio = a.backend_start AND s.chave IN (1, 3, 4)),
             replace(left(a.query, 50), E'\n', ' ')
        FROM pg_stat_activity a
       WHERE a.usename = '$R08_DB_LOGIN' AND a.datname = '$R08_PLANT_DB'" | head -n 1)
    IFS='|' read -r pid state written query <<<"$row"
    if [ -n "$pid" ] && [ "$written" = t ] && [ "$state" = idle ]; then
      "${psql[@]}" -d postgres -c "SELECT pg_terminate_backend($pid)" >/dev/null
      echo "$query"
      return 0
    fi
  done
  return 1
}

for kind in lote camara habilitacao; do
  # shellcheck disable=SC2206
  args=(--conexao "$connection" --linha 1 --data 15/12/2026 ${filters[$kind]})
  "$report" "${args[@]}" --saida "$out/$kind-lone.pdf" 2>"$out/$kind-lone.err" || echo "$kind: lone run failed"
  lone=$(fingerprint_of "$out/$kind-lone.pdf")
  hits=0 failed=0 right=0 wrong=0 other=0
  for i in $(seq 1 "$tries"); do
    file="$out/$kind-$i.pdf"
    echo "o arquivo anterior" >"$file"
    "$report" "${args[@]}" --saida "$file" 2>"$out/$kind-$i.err" &
    runner=$!
    moment=$(kill_when_idle "$runner") && hits=$((hits + 1))
    wait "$runner"
    code=$?
    echo "$kind $i exit=$code moment=[$moment] $(head -c 200 "$out/$kind-$i.err")" >>"$out/log.txt"
    if [ "$code" -eq 1 ]; then
      [ "$(cat "$file")" = "o arquivo anterior" ] && [ "$(wc -l <"$out/$kind-$i.err")" -eq 1 ] &&
        failed=$((failed + 1)) || other=$((other + 1))
    elif [ "$code" -eq 0 ] && [ "$(fingerprint_of "$file")" = "$lone" ]; then
      right=$((right + 1))
    elif [ "$code" -eq 0 ]; then
      wrong=$((wrong + 1))
    else
      other=$((other + 1))
    fi
  done
  "$report" "${args[@]}" --saida "$out/$kind-after.pdf" 2>/dev/null
  after=$([ "$(fingerprint_of "$out/$kind-after.pdf")" = "$lone" ] && echo right || echo WRONG)
  echo "$kind: tries=$tries idle-kills=$hits exit1-previous-file-kept=$failed exit0-right=$right" \
       "WRONG-REPORTS=$wrong other=$other next-run=$after"
done
