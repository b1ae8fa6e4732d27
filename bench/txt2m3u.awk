# TXT to M3U by the extended reading's rules for plain "name,address" lines,
# as plainly as awk can say them, to measure playlist-convert -x against: the
# name ends at the comma before the address's scheme. Run with LC_ALL=C;
# lines end in CR LF or LF; the result has no byte-order mark.
{ sub(/\r$/, "") }
NR == 1 {
    sub(/^\357\273\277/, "")
    printf "#EXTM3U\r\n"
}
match($0, /,[a-z]+:\/\//) {
    printf "#EXTINF:-1,%s\r\n%s\r\n", substr($0, 1, RSTART - 1), substr($0, RSTART + 1)
}
