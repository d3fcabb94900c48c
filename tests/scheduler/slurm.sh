#!/usr/bin/env bash
# The README's Slurm script, submitted as it stands to a single-node Slurm
# started here (munged, slurmctld and slurmd in the foreground, with a
# configuration of their own in a scratch folder), as an array of 4 over a
# generated folder; then one shard cancelled half way with scancel and
# submitted again.
# Usage: slurm.sh BIN_DIR README   (exit 77: skipped, with the reason)
set -euo pipefail
BIN=$(realpath "$1")
README=$(realpath "$2")
source "$(dirname "$0")/common.sh"

require_root
require_programs munged slurmctld slurmd sbatch squeue scancel sinfo jq
export PATH="$BIN:$PATH"

work=$(mktemp -d)
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/munge" "$work/slurm/spool" "$work/slurm/state" "$work/shared/reports" "$work/tmp"
chmod 700 "$work/munge"

# munge: a key made for the test, a socket of its own.
head -c 1024 /dev/urandom > "$work/munge/key"
chmod 400 "$work/munge/key"
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/key" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" 2>/dev/null &
daemons+=($!)
wait_for 30 "munged" test -S "$work/munge/socket" || fail "munged did not start: $(cat "$work/munge/log")"

export SLURM_CONF="$work/slurm/slurm.conf"
cat > "$SLURM_CONF" <<CONF
ClusterName=tarvel
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(spare_port)
SlurmdPort=$(spare_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdParameters=config_overrides
MpiDefault=none
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
# The recipe asks for 4 cores and 16 GiB a task: the node says it has them.
NodeName=localhost NodeAddr=127.0.0.1 CPUs=16 RealMemory=65536 State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -i -f "$SLURM_CONF" 2>/dev/null &
daemons+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" 2>/dev/null &
daemons+=($!)
node_idle() { [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]; }
wait_for 120 "the node to be idle" node_idle || fail "Slurm did not start: $(tail -n 20 "$work/slurm/"*.log)"

readme_block slurm > "$work/tarvel.sh"
grep -q '^#SBATCH' "$work/tarvel.sh" || fail "no Slurm script in the README"
make_inputs "$work/shared"
shared=$work/shared
export TMPDIR=$work/tmp  # the jobs' temporary folders, where the test sees them come
cd "$work"

echo "== the array of 4"
sbatch --wait --array=1-4 tarvel.sh "$shared/in" "$shared/out" "$shared/reports" 4 >/dev/null \
  || fail "the array failed: $(cat slurm-*.out)"
check_shards "$shared/out" "$shared/reports" "$shared"

echo "== one shard cancelled half way, then submitted again"
shard=$(shard_of_long_file "$shared/reports")
forget_shard "$shared/out" "$shared/reports" "$shard"
job=$(sbatch --parsable --array="$shard" tarvel.sh "$shared/in" "$shared/out" "$shared/reports" 4)
converting() { compgen -G "$TMPDIR/tarvel-batch-*" >/dev/null; }
wait_for 300 "the shard to start" converting || fail "the shard did not start"
scancel "$job"
gone() { [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && ! converting; }
wait_for 300 "the cancelled shard to end" gone || fail "the cancelled shard did not end"
jq -e '.summary.aborted' "$shared/reports/$shard.json" >/dev/null || fail "the shard was not stopped half way"
[ -z "$(find "$shared/out" -name '*.tarvel-part')" ] || fail "a part file is left"
[ ! -e "$shared/out/long.wav" ] || fail "the file being converted was written"
sbatch --wait --array="$shard" tarvel.sh "$shared/in" "$shared/out" "$shared/reports" 4 >/dev/null \
  || fail "the shard submitted again failed"
check_shards "$shared/out" "$shared/reports" "$shared"
echo "passed"
