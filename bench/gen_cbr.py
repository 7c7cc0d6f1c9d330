#!/usr/bin/env python3
"""Writes a synthetic case base for the cross-validation benchmark: four
continuous conditional variables and 24 binary responses that depend on
them with noise, as a Kerno data file and, with the same numbers, as a CSV
for the peer."""
import random
import sys

N_COND, N_RESP = 4, 24

def main(cases, dat_path, csv_path):
    rnd = random.Random(4)
    coef = [[rnd.gauss(0, 1) for _ in range(N_COND)] for _ in range(N_RESP)]
    cond = [f"x{j + 1}" for j in range(N_COND)]
    resp = [f"r{k + 1}" for k in range(N_RESP)]
    with open(dat_path, "w", newline="") as dat, open(csv_path, "w", newline="") as csv:
        dat.write("#001 cross-validation benchmark\r\n")
        dat.write('\r\n["Records" variables]\r\n')
        for v in cond:
            dat.write(f"{v},BASE,{v},Float;\r\n")
        for v in resp:
            dat.write(f"{v},BASE,{v},Integer;\r\n")
        dat.write('\r\n["Records" data]\r\n')
        csv.write(",".join(["Case"] + cond + resp) + "\n")
        for c in range(1, cases + 1):
            x = [round(rnd.lognormvariate(1, 0.8), 6), round(rnd.uniform(0, 100), 6),
                 round(rnd.gauss(20, 5), 6), round(rnd.uniform(0, 1), 6)]
            z = [(x[0] - 3.7) / 3.3, (x[1] - 50) / 29, (x[2] - 20) / 5, (x[3] - 0.5) / 0.29]
            y = [1 if sum(a * b for a, b in zip(coef[k], z)) + rnd.gauss(0, 1) > 0 else 0 for k in range(N_RESP)]
            for v, value in zip(cond + resp, x + y):
                dat.write(f"{c},{v},{value};\r\n")
            csv.write(",".join(str(v) for v in [c] + x + y) + "\n")

if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2], sys.argv[3])
