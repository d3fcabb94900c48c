# Shared by the tests that run the README's recipes on real schedulers:
# a generated folder, one whole run to compare with, the README's block,
# and the checks every recipe must pass. Sourced; BIN (the folder of
# tarvel-batch) and README are set by the caller.

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

require_root() { [ "$(id -u)" -eq 0 ] || skip "needs root to start its daemons"; }
require_programs() {
  local p
  for p in "$@"; do command -v "$p" >/dev/null || skip "$p is not installed"; done
}

# A port nothing listens on, from a range of our own.
spare_port() {
  local port
  for ((port = 20000 + RANDOM % 20000; ; port++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# The code block after the README's line "<!-- tested: NAME -->".
readme_block() {
  awk -v marker="<!-- tested: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$README"
}

# Waits until a command succeeds, for at most `limit` seconds (a stuck
# daemon must not hang CI); the condition is what is waited for.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || { echo "gave up waiting for $what" >&2; return 1; }
    sleep 0.2
  done
}

# $1/in: three demo folders and a long file (ten minutes of noise) that
# keeps one shard busy long enough to be stopped half way; $1/whole: one
# whole run of it, with its report.
make_inputs() {
  local work=$1 bytes=$((44100 * 4 * 600))
  for album in a b c; do "$BIN/tarvel-make-demo" "$work/in/$album" >/dev/null; done
  {
    printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
    printf '\x01\x00\x02\x00'; le32 44100; le32 $((44100 * 4)); printf '\x04\x00\x10\x00'
    printf 'data'; le32 "$bytes"
    head -c "$bytes" /dev/urandom
  } > "$work/in/long.wav"
  "$BIN/tarvel-batch" "$work/in" "$work/whole" -q --report "$work/whole.json" >/dev/null || fail "the whole run"
}
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }

# The shard whose report lists the long file.
shard_of_long_file() {
  local report
  for report in "$1"/*.json; do
    jq -e '.rows[] | select(.file == "long.wav")' "$report" >/dev/null && { basename "$report" .json; return; }
  done
  fail "no report lists long.wav"
}

# The outputs are the whole run's, byte for byte, with nothing beside
# them (no part file), and the reports together list every row once.
check_shards() {
  local out=$1 reports=$2 work=$3
  diff -r "$work/whole" "$out" || fail "the shards' outputs differ from the whole run's"
  jq -r '.rows[] | .subfolder + .file' "$work/whole.json" | sort > "$work/rows.expected"
  jq -s -r '[.[].rows[]] | .[] | .subfolder + .file' "$reports"/*.json | sort > "$work/rows.joined"
  diff "$work/rows.expected" "$work/rows.joined" || fail "the joined reports do not list every row once"
  jq -s -e '[.[].rows[].status] | all(. == "ok" or . == "skipped_exists")' "$reports"/*.json >/dev/null \
    || fail "a row of the joined reports is neither converted nor skipped"
}

# Takes a shard's outputs and report away, so that it runs anew.
forget_shard() {
  local out=$1 reports=$2 shard=$3
  jq -r '.rows[] | .subfolder + .file' "$reports/$shard.json" | while read -r row; do rm -f "$out/$row"; done
  rm -f "$reports/$shard.json"
}
