#!/usr/bin/env node
// Prints what an M3U list holds as an independent M3U parser reads it, one JSON
// line for the header and one per channel, so two lists compare line by line:
//   node parse.js LIST.m3u
// The parser gives each channel's name, address, group (group-title or
// #EXTGRP) and request headers (#EXTVLCOPT, |User-Agent=..., attributes), and
// the raw lines it took for the entry. It knows a fixed set of attributes and
// quoted values only, so every attribute, quoted or not, the duration and the
// # lines attached to the entry are read here from those raw lines.
// Exit status: 0 read, 1 not read, 77 the parser is not installed.
'use strict';

const fs = require('fs');

let parser;
try {
  parser = require('iptv-playlist-parser');
} catch (e) {
  process.stderr.write(
    "the M3U judge's parser is not installed (npm ci in tests/judge; scripts/install-deps.sh runs it)\n");
  process.exit(77);
}

// Every key=value on a line, values quoted or not, keys sorted: the order
// attributes are written in carries nothing.
function attributesOf(text) {
  const found = {};
  const re = /([^\s=",]+)=(?:"([^"]*)"|([^\s",]*))/g;
  for (let m; (m = re.exec(text)) !== null;) {
    if (!(m[1] in found)) {
      found[m[1]] = m[2] !== undefined ? m[2] : m[3];
    }
  }
  return Object.fromEntries(Object.keys(found).sort().map(k => [k, found[k]]));
}

// The part of an #EXTINF line before the name: up to the first comma outside
// double quotes, as the parser cuts the name off.
function attributePart(extinf) {
  let quoted = false;
  for (let i = 0; i < extinf.length; ++i) {
    if (extinf[i] === '"') {
      quoted = !quoted;
    } else if (extinf[i] === ',' && !quoted) {
      return extinf.slice(0, i);
    }
  }
  return extinf;
}

function main(file) {
  // A byte-order mark is the encoding's, not a line of the list.
  let text = fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, '');
  // The parser takes only lists that begin with #EXTM3U; a list without the
  // header holds the same channels.
  if (!/^#EXTM3U/.test(text)) {
    text = '#EXTM3U\n' + text;
  }
  const playlist = parser.parse(text);
  const lines = [JSON.stringify({header: attributesOf(playlist.header.raw.slice('#EXTM3U'.length))})];
  for (const item of playlist.items) {
    // The parser joins the entry's lines with CR LF, the #EXTINF line first.
    const raw = item.raw.split('\r\n').map(l => l.trim());
    const head = attributePart(raw[0]).replace(/^#EXTINF:/, '');
    const duration = /^\s*([-+]?[0-9]+(?:\.[0-9]+)?)/.exec(head);
    lines.push(JSON.stringify({
      name: item.name.trim(),
      url: item.url,
      duration: duration ? Number(duration[1]) : null,
      group: item.group.title,
      http: item.http,
      attributes: attributesOf(duration ? head.slice(duration[0].length) : head),
      directives: raw.slice(1).filter(l => l.startsWith('#')),
    }));
  }
  process.stdout.write(lines.join('\n') + '\n');
}

if (process.argv.length !== 3) {
  process.stderr.write('usage: parse.js LIST.m3u\n');
  process.exit(1);
}
try {
  main(process.argv[2]);
} catch (e) {
  process.stderr.write(`${process.argv[2]}: ${e.message}\n`);
  process.exit(1);
}
