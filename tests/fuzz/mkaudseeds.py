#!/usr/bin/env python3
# Writes the seed corpora of fuzz_orvaud_wav and fuzz_orvaud_bundle: small wave
# files of each format the reader takes, a few it refuses, and bundles in the
# engine's layout (libs/orvaud/AUDFORMAT.md). Run from anywhere; the files go to
# corpus_orvaud_wav/ and corpus_orvaud_bundle/ beside this script.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')

def wave(tag, ch, rate, bits, data, ext=False, extra=b''):
    align = ch * bits // 8
    fmt = struct.pack('<HHIIHH', 0xFFFE if ext else tag, ch, rate, rate * align, align, bits)
    if ext:
        fmt += struct.pack('<HHIH', 22, bits, 3 if ch == 2 else 4, tag) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    body = b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'data', data) + extra
    return b'RIFF' + struct.pack('<I', len(body)) + body

def pcm16(samples):
    return b''.join(struct.pack('<h', s) for s in samples)

waves = {
    'pcm8.wav': wave(1, 1, 8000, 8, bytes(range(0, 256, 17))),
    'pcm16.wav': wave(1, 1, 44100, 16, pcm16([0, 1000, -1000, 32767, -32768])),
    'stereo16.wav': wave(1, 2, 48000, 16, pcm16([1, -1, 2, -2, 3, -3])),
    'pcm24.wav': wave(1, 1, 22050, 24, b'\x00\x00\x80\xff\xff\x7f\x01\x02\x03'),
    'pcm32.wav': wave(1, 2, 96000, 32, struct.pack('<4i', 1 << 30, -(1 << 30), 5, -5)),
    'float.wav': wave(3, 1, 44100, 32, struct.pack('<3f', 0.5, -1.5, 0.0)),
    'double.wav': wave(3, 1, 44100, 64, struct.pack('<2d', 0.25, -0.25)),
    'ext.wav': wave(1, 2, 44100, 16, pcm16([7, 8, 9, 10]), ext=True),
    'odd-list.wav': b'RIFF\x00\x00\x00\x00WAVE' + chunk(b'LIST', b'abc') + wave(1, 1, 44100, 16, pcm16([5]))[12:],
    'cut.wav': wave(1, 1, 44100, 16, pcm16(range(50)))[:60],
    'adpcm.wav': wave(2, 1, 44100, 4, b'\x01\x02'),
    'huge-data.wav': wave(1, 1, 44100, 16, b'')[:-4] + struct.pack('<I', 0xFFFFFFFF),
}

def bundle(blocks):
    samples = b''.join(pcm16(s) for _, s in blocks)
    idx = struct.pack('<II', 1, len(blocks))
    at = 0
    for name, s in blocks:
        idx += struct.pack('<II', at, len(s)) + bytes([len(name)]) + name
        at += len(s)
    form = wave(1, 1, 44100, 16, samples, extra=chunk(b'orvb', idx))
    return form

bundles = {
    'empty.bun': bundle([]) + chunk(b'wrk4', b'MSWK'),
    'two.bun': bundle([(b'orv00000001.wav', [1, 2, 3]), (b'orv00000002.wav', [4, 5])]) + chunk(b'wrk4', b'x'),
    'junk-first.bun': chunk(b'JUNK', b'abc') + bundle([(b'orv0000000a.wav', [9] * 10)]),
    'bad-index.bun': bundle([(b'orv00000001.wav', [1, 2])])[:-3],
}

for folder, files in (('corpus_orvaud_wav', waves), ('corpus_orvaud_bundle', bundles)):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(here, folder, name), 'wb') as f:
            f.write(data)
