"""Writes the payloads the extraction tests embed: OUTDIR NAME=SIZE...

The bytes follow a fixed pseudo-random sequence, so that a chunk written at
the wrong offset or twice never looks right."""
import os
import sys


def payload(size, seed):
    state = seed
    out = bytearray(size)
    for i in range(size):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (state >> 16) & 0xFF
    return bytes(out)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for seed, spec in enumerate(sys.argv[2:], start=1):
        name, size = spec.split("=")
        data = payload(int(size), seed)
        path = os.path.join(outdir, name)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
