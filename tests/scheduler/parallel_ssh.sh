#!/usr/bin/env bash
# The README's GNU parallel --sshlogin recipe as it stands, its three hosts
# all this machine through an sshd started here (its own port, host key,
# client key and configuration in a scratch folder), over a generated
# folder; then the host of one shard killed half way (kill -9 of its
# tarvel-batch) and that shard run again.
# Usage: parallel_ssh.sh BIN_DIR README   (exit 77: skipped, with the reason)
set -euo pipefail
BIN=$(realpath "$1")
README=$(realpath "$2")
source "$(dirname "$0")/common.sh"

require_root
require_programs parallel ssh ssh-keygen jq
[ -x /usr/sbin/sshd ] || skip "openssh-server is not installed"

work=$(mktemp -d)
sshd_pid=
cleanup() {
  [ -z "$sshd_pid" ] || { kill "$sshd_pid" 2>/dev/null; wait "$sshd_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/ssh" "$work/shared/reports" "$work/tmp" "$work/home"
chmod 700 "$work/ssh"
port=$(spare_port)
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
echo "[127.0.0.1]:$port $(cat "$work/ssh/host_key.pub")" > "$work/ssh/known_hosts"

# The "hosts" run the build's tarvel-batch, and their temporary folders
# land where the test sees them come.
cat > "$work/ssh/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
SetEnv PATH=$BIN:/usr/bin:/bin TMPDIR=$work/tmp
CONF
cat > "$work/ssh/config" <<CONF
Host host1 host2 host3
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $work/ssh/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
CONF
mkdir -p /run/sshd  # the privilege separation folder sshd insists on
/usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" 2>"$work/ssh/sshd.log" &
sshd_pid=$!
export PARALLEL_SSH="ssh -F $work/ssh/config"
export HOME=$work/home  # parallel keeps its state there
mkdir -p "$HOME/.parallel" && touch "$HOME/.parallel/will-cite"
answers() { ssh -F "$work/ssh/config" host1 true 2>/dev/null; }
wait_for 30 "sshd" answers || fail "sshd did not start: $(cat "$work/ssh/sshd.log")"

readme_block parallel-ssh > "$work/recipe.sh"
grep -q -- '--sshlogin' "$work/recipe.sh" || fail "no --sshlogin recipe in the README"
sed -i "s|/shared/|$work/shared/|g" "$work/recipe.sh"
make_inputs "$work/shared"
shared=$work/shared

echo "== the three shards"
bash "$work/recipe.sh" || fail "the recipe failed"
check_shards "$shared/out" "$shared/reports" "$shared"

echo "== one shard's tarvel-batch killed half way, then run again"
shard=$(shard_of_long_file "$shared/reports")
forget_shard "$shared/out" "$shared/reports" "$shard"
sed "s|::: 1 2 3|::: $shard|" "$work/recipe.sh" > "$work/again.sh"
bash "$work/again.sh" &
recipe=$!
converting() { compgen -G "$work/tmp/tarvel-batch-*" >/dev/null; }
wait_for 300 "the shard to start" converting || fail "the shard did not start"
# Its lanes' temporary folders are named after its process (tarvel-batch-PID-K).
folder=$(compgen -G "$work/tmp/tarvel-batch-*" | head -n 1)
pid=${folder##*/tarvel-batch-}
pid=${pid%%-*}
kill -KILL "$pid"
! wait "$recipe" || fail "the killed shard was reported done"
[ ! -e "$shared/reports/$shard.json" ] || fail "the killed shard wrote a report"
bash "$work/again.sh" || fail "the shard run again failed"
[ -z "$(compgen -G "$work/tmp/tarvel-batch-*")" ] || fail "the killed run's temporary folders are left"
check_shards "$shared/out" "$shared/reports" "$shared"
echo "passed"
