# M3U to DPL by the converter's rules, as plainly as awk can say them, to
# measure playlist-convert against. Run with LC_ALL=C, so that bytes are
# bytes; lines end in CR LF or LF; the result has no byte-order mark.
{ sub(/\r$/, "") }
NR == 1 {
    sub(/^\357\273\277/, "")
    if (toupper(substr($0, 1, 7)) != "#EXTM3U") exit
    printf "DAUMPLAYLIST\r\n"
}
pending {
    n++
    printf "%d*file*%s\r\n%d*title*%s\r\n%d*played*0\r\n", n, $0, n, name, n
    pending = 0
}
(at = index($0, "#EXTINF:-1,")) {
    name = substr($0, at + 11)
    pending = 1
}
