#!/usr/bin/env python3
"""Writes a channel list of N entries to standard output, the same list for
the same N: names mix ASCII and Chinese and some hold commas; addresses are
http, rtmp and udp. By default UTF-8 M3U with a byte-order mark and CR LF
breaks; --txt writes a TXT list (name,address lines) instead, and
--encoding gb18030 the list as saved on Chinese systems, without a mark.

With --grouped, M3U entries carry a tvg-name and a group-title of five, and
every seventh repeats the address of the one six before it, as real lists
do; with --start K the numbers begin at K, so lists made apart do not repeat
each other."""
import argparse
import sys

WORDS = ["中央", "卫视", "新闻", "体育", "电影", "少儿", "综艺", "News", "Sport", "Movie", "HD", "4K"]
SCHEMES = ["http://live.example.net/{}/index.m3u8", "rtmp://media.example.org/live/{}",
           "udp://@239.0.{}.{}:5000"]
GROUPS = ["央视", "卫视", "体育", "电影", "News"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("--txt", action="store_true")
    parser.add_argument("--encoding", choices=["utf-8", "gb18030"], default="utf-8")
    parser.add_argument("--grouped", action="store_true")
    parser.add_argument("--start", type=int, default=0)
    args = parser.parse_args()
    out = sys.stdout.buffer
    encoding = args.encoding
    mark = "\ufeff" if encoding == "utf-8" else ""
    out.write((mark + ("" if args.txt else "#EXTM3U\r\n")).encode(encoding))
    lines = []
    repeated = ""
    for i in range(args.start, args.start + args.count):
        name = WORDS[i % len(WORDS)] + WORDS[(i * 7) % len(WORDS)] + " " + str(i)
        if i % 10 == 3:
            name += ", 备用"
        scheme = SCHEMES[i % len(SCHEMES)]
        address = scheme.format(i % 250, i % 199) if "{}.{}" in scheme else scheme.format(i)
        if args.txt:
            lines.append(f"{name},{address}\r\n")
        elif not args.grouped:
            lines.append(f"#EXTINF:-1,{name}\r\n{address}\r\n")
        else:
            group = GROUPS[i % len(GROUPS)]
            if i % 7 == 6:
                address = repeated
            elif i % 7 == 0:
                repeated = address
            lines.append(f'#EXTINF:-1 tvg-name="{name}" group-title="{group}",{name}\r\n'
                         f"{address}\r\n")
        if len(lines) == 10000:
            out.write("".join(lines).encode(encoding))
            lines.clear()
    out.write("".join(lines).encode(encoding))


if __name__ == "__main__":
    main()
