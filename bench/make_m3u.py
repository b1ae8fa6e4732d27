#!/usr/bin/env python3
"""Writes a channel list of N entries as UTF-8 M3U with a byte-order mark and
CR LF breaks to standard output, the same list for the same N: names mix ASCII
and Chinese and some hold commas; addresses are http, rtmp and udp."""
import sys

WORDS = ["中央", "卫视", "新闻", "体育", "电影", "少儿", "综艺", "News", "Sport", "Movie", "HD", "4K"]
SCHEMES = ["http://live.example.net/{}/index.m3u8", "rtmp://media.example.org/live/{}",
           "udp://@239.0.{}.{}:5000"]


def main():
    count = int(sys.argv[1])
    out = sys.stdout.buffer
    out.write("\ufeff#EXTM3U\r\n".encode())
    lines = []
    for i in range(count):
        name = WORDS[i % len(WORDS)] + WORDS[(i * 7) % len(WORDS)] + " " + str(i)
        if i % 10 == 3:
            name += ", 备用"
        scheme = SCHEMES[i % len(SCHEMES)]
        address = scheme.format(i % 250, i % 199) if "{}.{}" in scheme else scheme.format(i)
        lines.append(f"#EXTINF:-1,{name}\r\n{address}\r\n")
        if len(lines) == 10000:
            out.write("".join(lines).encode())
            lines.clear()
    out.write("".join(lines).encode())


if __name__ == "__main__":
    main()
