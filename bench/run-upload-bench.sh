#!/bin/sh
# Upload benchmark: a file (1 GiB by default) goes to one local receiver twice in the same run,
# once by a curl loop posting the same chunks with the same sizes, once by the upload worker.
# curl is told not to wait for a "100 Continue" (the receiver does not send one).
# Prints both times, the ratio (curl time / worker time; 0.8 or more is the goal) and the
# worker's peak resident memory. Run after the build: bench/run-upload-bench.sh [BUILD_DIR] [MiB]
set -eu
BUILD=${1:-build}
MIB=${2:-1024}
CHUNK=10485760   # the chunk size the worker uses for files from 100 MiB to 10 GiB
[ "$MIB" -lt 100 ] && CHUNK=5242880
RECEIVER=$BUILD/bench/upload_receiver
WORKER=$BUILD/bench/upload_bench
[ -x "$RECEIVER" ] && [ -x "$WORKER" ] || { echo "build first: cmake --build $BUILD" >&2; exit 2; }

WORK=$(mktemp -d)
FIFO=$WORK/receiver.in
trap 'exec 3>&- 2>/dev/null; rm -rf "$WORK"' EXIT
head -c "$((MIB * 1048576))" /dev/urandom > "$WORK/big.mp4"
mkdir "$WORK/chunks"
split -a 4 -d -b "$CHUNK" "$WORK/big.mp4" "$WORK/chunks/c"

mkfifo "$FIFO"
"$RECEIVER" < "$FIFO" > "$WORK/receiver.out" &
exec 3> "$FIFO"
for i in $(seq 50); do grep -q PORT "$WORK/receiver.out" 2>/dev/null && break; sleep 0.1; done
PORT=$(sed -n 's/^PORT //p' "$WORK/receiver.out")
URL=http://127.0.0.1:$PORT
CHUNKS=$(ls "$WORK/chunks" | wc -l)

now() { date +%s.%N; }
start=$(now)
n=0
for c in "$WORK"/chunks/c*; do
    curl -sS -o /dev/null -H "Expect:" -H "X-Access-Token: bench-token" \
        -F filePath=/d -F fileId=bench -F fileName=bench.mp4 -F resourceName=n -F storeType=0 -F nameType=1 \
        -F fileSize=$((MIB * 1048576)) -F chunkSize=$CHUNK -F chunk=$n -F chunks=$CHUNKS \
        -F "file=@$c;filename=big.mp4" "$URL/bench/upload2"
    n=$((n + 1))
done
curl_seconds=$(echo "$(now) - $start" | bc)

"$WORKER" "$WORK/big.mp4" "$URL" > "$WORK/worker.out"
cat "$WORK/worker.out"
worker_seconds=$(sed -n 's/^worker_seconds //p' "$WORK/worker.out")
before=$(sed -n 's/^worker_rss_before_kb //p' "$WORK/worker.out")
peak=$(sed -n 's/^worker_peak_rss_kb //p' "$WORK/worker.out")
echo "file_mib $MIB chunks $CHUNKS"
echo "curl_seconds $curl_seconds"
echo "ratio_curl_over_worker $(echo "scale=2; $curl_seconds / $worker_seconds" | bc)"
echo "worker_peak_rss_mb $((peak / 1024)) growth_mb $(((peak - before) / 1024))"
