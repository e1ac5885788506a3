#!/usr/bin/env python3
# Writes sticker.png: a round die-cut sticker (white border, a sun over a
# hill) with a soft shadow on a transparent ground, 4x4 samples a pixel.
# Plain python3 (zlib), so the fixture can be remade anywhere.
import math, struct, zlib

W = H = 320
CX, CY, R = 156.0, 152.0, 136.0
BORDER = 11.0

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))

def sticker(x, y):
    """Straight RGBA (0..1) of the sticker at a point, alpha 0 outside it."""
    d = math.hypot(x - CX, y - CY)
    if d > R:
        return (0, 0, 0, 0)
    if d > R - BORDER:
        return (0.98, 0.97, 0.95, 1)
    sky = mix((0.36, 0.62, 0.90), (0.78, 0.90, 0.98), (y - (CY - R)) / (2 * R))
    c = sky
    sx, sy = CX + 30, CY - 28
    ds = math.hypot(x - sx, y - sy)
    a = math.atan2(y - sy, x - sx)
    if ds < 34:
        c = mix((1.0, 0.86, 0.25), (1.0, 0.70, 0.15), ds / 34)
    elif ds < 58 and math.cos(a * 10) > 0.55:
        c = (1.0, 0.80, 0.30)
    hill = CY + 40 + 22 * math.sin((x - CX) / 38)
    if y > hill:
        c = mix((0.38, 0.66, 0.30), (0.22, 0.48, 0.20), min((y - hill) / 80, 1))
    return c + (1,)

def shadow(x, y):
    d = math.hypot(x - CX - 7, y - CY - 9)
    return 0.32 * max(0.0, min(1.0, (R + 6 - d) / 12))

rows = []
N = 4
for py in range(H):
    row = bytearray([0])
    for px in range(W):
        acc = [0.0, 0.0, 0.0, 0.0]
        for sy in range(N):
            for sx in range(N):
                x, y = px + (sx + 0.5) / N, py + (sy + 0.5) / N
                r, g, b, a = sticker(x, y)
                s = shadow(x, y) * (1 - a)
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a + s
        alpha = acc[3] / (N * N)
        cover = max(alpha, 1e-9)
        col = [min(1.0, acc[i] / (N * N) / cover) for i in range(3)]
        if alpha <= 0:
            col = [0, 0, 0]
        row += bytes([round(col[0] * 255), round(col[1] * 255), round(col[2] * 255), round(alpha * 255)])
    rows.append(bytes(row))

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
with open("sticker.png", "wb") as f:
    f.write(png)
