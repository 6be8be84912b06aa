# Helpers the benchmark scripts share; sourced, with $work set to the
# script's scratch folder.

# min / median / max of the numbers on standard input.
spread() {
    sort -g | awk '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.3f / %.3f / %.3f", v[1], m, v[NR] }'
}

# A clip of testsrc2 pictures and a stereo tone in $work.
make_clip() { # name size seconds codec-args...
    local name=$1 size=$2 seconds=$3
    shift 3
    ffmpeg -hide_banner -nostdin -loglevel error -y \
        -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
        -ac 2 "$@" "$work/$name"
}
