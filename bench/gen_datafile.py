#!/usr/bin/env python3
"""Writes the same synthetic cases twice: as a Kerno data file and as one
flat CSV with a row per case, for comparing our reader with a mainstream CSV
reader on the same data. The case base's layout has three linked tables; the
generic layout (--generic) is a data set as the command line reads it: one
String key per case and four variables."""
import random
import sys

def main(cases, dat_path, csv_path):
    rnd = random.Random(2026)
    n_subst = max(1, cases // 100)
    types = ["Insecticide", "Herbicide", "Fungicide"]
    modes = ["AChE inhibitor", "Photosynthesis inhibitor", "Sterol inhibitor", "Pyrethroid"]
    hydro = ["lentic", "lotic"]
    expos = ["pulse", "continuous", "repeated"]
    substances = []
    for i in range(n_subst):
        substances.append({
            "CAS": f"{1000 + i}-{i % 90 + 10}-{i % 9}",
            "Name": f"Substance {i}",
            "HC50": round(rnd.lognormvariate(0, 2), 6),
            "Type": rnd.choice(types),
            "ModeOfAction": rnd.choice(modes),
            "DT50": round(rnd.uniform(0.5, 60), 3),
            "Koc": round(rnd.lognormvariate(5, 1), 2),
        })
    exp_vars = ["Hydrology", "Exposure", "Conc", "Applic", "Duration", "RefNo"]
    rec_vars = [f"Effect{k}" for k in range(1, 8)]
    with open(dat_path, "w", newline="") as dat, open(csv_path, "w", newline="") as csv:
        dat.write("#001 benchmark data\r\n")
        dat.write('\r\n["CAS" variables]\r\n')
        dat.write("Name,BASE,Substance name,String;\r\nHC50,BASE,Median hazardous concentration,Float;\r\n"
                  "Type,BASE,Type,String;\r\nModeOfAction,BASE,Mode of action,String;\r\n"
                  "DT50,BASE,Half-life (d),Float;\r\nKoc,BASE,Koc,Float;\r\n")
        dat.write('\r\n["Numrec" variables]\r\n')
        dat.write("Hydrology,BASE,Hydrology,String;\r\nExposure,BASE,Exposure regime,String;\r\n"
                  "Conc,BASE,Concentration (ug/l),Float;\r\nApplic,BASE,Applications,Integer;\r\n"
                  "Duration,BASE,Duration (d),Float;\r\nRefNo,BASE,Reference,Integer;\r\n")
        dat.write('\r\n["Records" variables]\r\n')
        for v in rec_vars:
            dat.write(f"{v},BASE,Effect class {v[-1]},Integer;\r\n")
        dat.write('\r\n["CAS" data]\r\n')
        for s in substances:
            for k in ["Name", "HC50", "Type", "ModeOfAction", "DT50", "Koc"]:
                dat.write(f"{s['CAS']},{k},{s[k]};\r\n")
        csv.write(",".join(["CAS", "Numrec", "Name", "HC50", "Type", "ModeOfAction", "DT50", "Koc"]
                           + exp_vars + rec_vars) + "\r\n")
        exps, recs = [], []
        for c in range(1, cases + 1):
            s = substances[rnd.randrange(n_subst)]
            e = {"Hydrology": rnd.choice(hydro), "Exposure": rnd.choice(expos),
                 "Conc": round(rnd.lognormvariate(0, 2), 6), "Applic": rnd.randint(1, 5),
                 "Duration": round(rnd.uniform(1, 120), 1), "RefNo": rnd.randint(1, 500)}
            r = {v: rnd.randint(1, 5) for v in rec_vars}
            exps.append((c, e))
            recs.append((s["CAS"], c, r))
            csv.write(",".join(str(x) for x in
                               [s["CAS"], c, s["Name"], s["HC50"], s["Type"], s["ModeOfAction"], s["DT50"], s["Koc"]]
                               + [e[k] for k in exp_vars] + [r[v] for v in rec_vars]) + "\r\n")
        dat.write('\r\n["Numrec" data]\r\n')
        for c, e in exps:
            for k in exp_vars:
                dat.write(f"{c},{k},{e[k]};\r\n")
        dat.write('\r\n["Records" data]\r\n')
        for cas, c, r in recs:
            for v in rec_vars:
                dat.write(f"{cas},{c},{v},{r[v]};\r\n")

def generic(cases, dat_path, csv_path):
    rnd = random.Random(2027)
    classes = ["low", "medium", "high"]
    with open(dat_path, "w", newline="") as dat, open(csv_path, "w", newline="") as csv:
        dat.write("#001 KERNO data file\r\n")
        dat.write('\r\n["Records" variables]\r\n')
        dat.write("X1,BASE,First input,Float;\r\nX2,BASE,Second input,Float;\r\n"
                  "Count,BASE,Count,Integer;\r\nClass,BASE,Class,String;\r\n")
        dat.write('\r\n["Records" data]\r\n')
        csv.write("Case,X1,X2,Count,Class\r\n")
        for c in range(1, cases + 1):
            key = f"case{rnd.randrange(10**9):09d}-{c}"
            row = {"X1": round(rnd.gauss(0, 1), 6), "X2": round(rnd.lognormvariate(0, 1), 6),
                   "Count": rnd.randint(0, 1000), "Class": rnd.choice(classes)}
            for k, v in row.items():
                dat.write(f"{key},{k},{v};\r\n")
            csv.write(",".join(str(x) for x in [key] + list(row.values())) + "\r\n")

if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0] == "--generic":
        generic(int(args[1]), args[2], args[3])
    else:
        main(int(args[0]), args[1], args[2])
