#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The README's recipe for converting many documents on several machines, run for real: two sshd
# of this script's own, each on a port of its own on 127.0.0.1 with host and client keys made
# here, stand in for two machines with Pagecast installed (each its own home folder and cache of
# profiles); GNU parallel sends each document to a machine and brings its output folder back.
# Every document's output must come back, nothing may stay on the machines, the one broken
# document must fail in the job log, and parallel must count it. Both sshd are started and stopped here; the LibreOffices kept on the
# machines are ended by their ids at the end.
# Usage: tests/recipes/several-machines.sh BUILD_DIR FIXTURES_DIR
# Exits 77 (skipped) where sshd, rsync or GNU parallel is missing.
set -euo pipefail
build=$(realpath "$1")
fixtures=$(realpath "$2")

for tool in /usr/sbin/sshd ssh ssh-keygen rsync parallel; do
  command -v "$tool" >/dev/null || { echo "several-machines: skipped, $tool is missing"; exit 77; }
done

fail() {
  echo "several-machines: $*" >&2
  exit 1
}

# sshd's and ssh's configurations and parallel's --ssh take paths as words: a folder whose name
# holds nothing they would split, wherever the clone lies; removed at the end.
work=$(mktemp -d /tmp/pagecast-machines.XXXXXX)
sshd_pids=()
cleanup() {
  for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sshd_pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
  # The LibreOffices kept on this script's caches, by their ids.
  local pids
  pids=$(pgrep -f -- "UserInstallation=file://$work/") && kill -KILL $pids 2>/dev/null
  while pgrep -f -- "UserInstallation=file://$work/" >/dev/null; do sleep 0.05; done
  rm -rf "$work"
}
trap cleanup EXIT

# "Installed": pagecast on the path of every machine (a link to the build's program, which finds
# its office module beside itself).
mkdir -p "$work/bin"
ln -s "$build/pagecast" "$work/bin/pagecast"

ssh-keygen -q -t ed25519 -N '' -C several-machines -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"
# sshd wants its privilege separation folder, which a machine that never ran it lacks.
[ -d /run/sshd ] || mkdir -m 755 /run/sshd 2>/dev/null ||
  { echo "several-machines: skipped, /run/sshd is missing and cannot be made"; exit 77; }

# A free port on 127.0.0.1: nothing answers there.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

: > "$work/ssh_config"
: > "$work/known_hosts"
for machine in host1 host2; do
  folder=$work/$machine
  mkdir -p "$folder/cache" "$folder/home" "$folder/tmp"
  ssh-keygen -q -t ed25519 -N '' -C "$machine" -f "$folder/host_key"
  port=$(free_port)
  cat > "$folder/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $folder/host_key
PidFile none
AuthorizedKeysFile $work/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
AllowUsers $(id -un)
SetEnv PATH=$work/bin:/usr/local/bin:/usr/bin:/bin HOME=$folder/home XDG_CACHE_HOME=$folder/cache TMPDIR=$folder/tmp
# Each machine a home folder of its own, where the documents come and go.
ForceCommand cd $folder/home && exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOF
  /usr/sbin/sshd -D -e -f "$folder/sshd_config" 2> "$folder/sshd.log" &
  sshd_pids+=($!)
  echo "[127.0.0.1]:$port $(cat "$folder/host_key.pub")" >> "$work/known_hosts"
  cat >> "$work/ssh_config" <<EOF
Host $machine
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $work/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
EOF
  for _ in $(seq 200); do
    ssh -F "$work/ssh_config" "$machine" true 2>/dev/null && break
    sleep 0.05
  done
  ssh -F "$work/ssh_config" "$machine" true || fail "$machine does not answer: $(cat "$folder/sshd.log")"
done

# The inbox: the test documents twice over, and one that is broken.
mkdir -p "$work/here/inbox" "$work/here/cache"
for copy in 1 2; do
  for document in report.doc report.docx workbook.xls workbook.xlsx slides.ppt slides.pptx; do
    cp "$fixtures/$document" "$work/here/inbox/${document%.*}-${document##*.}-$copy.${document##*.}"
  done
done
head -c 3000 /dev/urandom > "$work/here/inbox/broken.docx"
count=$(find "$work/here/inbox" -type f | wc -l)

# The recipe as the README gives it.
cd "$work/here"
status=0
XDG_CACHE_HOME=$work/here/cache PATH=$work/bin:$PATH PAGECAST_OFFICE_KEEP=30 \
  parallel --ssh "ssh -F $work/ssh_config" --env PAGECAST_OFFICE_KEEP \
  --sshlogin 2/host1,2/host2 --workdir ... --joblog joblog \
  --transferfile {} --return out/{/} --cleanup \
  'mkdir -p out/{/} && pagecast {} out/{/} 1 1 150' ::: inbox/* || status=$?

[ "$status" -eq 1 ] || fail "parallel counted $status failures, not 1: $(cat joblog)"
failed=$(awk -F '\t' 'NR > 1 && ($7 != 0 || $8 != 0) { print $7, $9 }' joblog)
[ "$failed" = "255 mkdir -p out/broken.docx && pagecast inbox/broken.docx out/broken.docx 1 1 150" ] ||
  fail "the job log's failures: $failed"
[ "$(awk 'NR > 1' joblog | wc -l)" -eq "$count" ] || fail "not every document is in the job log"
for machine in host1 host2; do
  awk -F '\t' -v m="$machine" 'NR > 1 && $2 == m && $7 == 0 { found = 1 } END { exit !found }' \
    joblog || fail "no document was converted on $machine: $(cat joblog)"
done
for document in inbox/*; do
  name=$(basename "$document")
  [ "$name" = broken.docx ] && continue
  [ -s "out/$name/${name%.*}.pdf" ] || fail "no PDF came back for $name"
  [ -s "out/$name/_001.jpg" ] || fail "no pictures came back for $name"
done
leftover=$(find "$work/host1/home" "$work/host2/home" -type f | head -3)
[ -z "$leftover" ] || fail "left on the machines: $leftover"
echo "several-machines: $count documents, $((count - 1)) converted on host1 and host2," \
  "the broken one in the job log"
