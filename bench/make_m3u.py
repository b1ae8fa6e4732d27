#!/usr/bin/env python3
"""Writes a channel list of N entries to standard output, the same list for
the same N: names mix ASCII and Chinese and some hold commas; addresses are
http, rtmp and udp. By default UTF-8 M3U with a byte-order mark and CR LF
breaks; --txt writes a TXT list (name,address lines) instead, and
--encoding gb18030 the list as saved on Chinese systems, without a mark."""
import argparse
import sys

WORDS = ["中央", "卫视", "新闻", "体育", "电影", "少儿", "综艺", "News", "Sport", "Movie", "HD", "4K"]
SCHEMES = ["http://live.example.net/{}/index.m3u8", "rtmp://media.example.org/live/{}",
           "udp://@239.0.{}.{}:5000"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("--txt", action="store_true")
    parser.add_argument("--encoding", choices=["utf-8", "gb18030"], default="utf-8")
    args = parser.parse_args()
    out = sys.stdout.buffer
    encoding = args.encoding
    mark = "\ufeff" if encoding == "utf-8" else ""
    out.write((mark + ("" if args.txt else "#EXTM3U\r\n")).encode(encoding))
    lines = []
    for i in range(args.count):
        name = WORDS[i % len(WORDS)] + WORDS[(i * 7) % len(WORDS)] + " " + str(i)
        if i % 10 == 3:
            name += ", 备用"
        scheme = SCHEMES[i % len(SCHEMES)]
        address = scheme.format(i % 250, i % 199) if "{}.{}" in scheme else scheme.format(i)
        lines.append(f"{name},{address}\r\n" if args.txt else f"#EXTINF:-1,{name}\r\n{address}\r\n")
        if len(lines) == 10000:
            out.write("".join(lines).encode(encoding))
            lines.clear()
    out.write("".join(lines).encode(encoding))


if __name__ == "__main__":
    main()
