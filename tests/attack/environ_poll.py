# Starts r08-report with R08_CONEXAO and reads /proc/PID/environ as fast as it can from the moment
# exec returns until the run ends: in how many runs, and in how many reads, the text was seen.
import os, subprocess, sys
conn = open(sys.argv[1]).read()
runs = int(sys.argv[2]); seen_runs = 0; reads = 0; seen_reads = 0
for i in range(runs):
    env = dict(os.environ); env["R08_CONEXAO"] = conn
    p = subprocess.Popen([sys.argv[3], "--linha", "1", "--data", "14/12/2026", "--fingerprint"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = False
    while p.poll() is None:
        try:
            data = open(f"/proc/{p.pid}/environ", "rb").read()
        except Exception:
            break
        reads += 1
        if b"R08_CONEXAO=" in data or b"PASSWORD=" in data:
            seen = True; seen_reads += 1
    p.wait()
    seen_runs += seen
print(f"runs={runs} runs_seen={seen_runs} reads={reads} reads_seen={seen_reads}")
