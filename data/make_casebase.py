#!/usr/bin/env python3
"""Writes data/Aquarix2010.dat, the case base bundled with the program.

The data are SYNTHETIC: invented substances, invented references and effect
classes drawn from a simple dose-response rule with noise. They only give the
program a case base of the right shape whose predictions behave plausibly
(effects rise with toxic units). They are not published results.

Standard library only; a fixed seed makes the output identical on every run.
Usage: make_casebase.py [output path]
"""
import math
import os
import sys

SEED = 2010
EOL = "\r\n"

HEADER_LINES = [
    "#002 AQUARIX - do not change this line",
    "{",
    "AQUARIX data",
    "Substance as CasNo - international unique identifier",
    "Experiment (=Part of experiment) as unique integer",
    "Strings may be enclosed by ' (only required if the",
    " " * 31 + "string has ' and \" signs in it)",
    "",
    "Data types:",
    "Float = real value",
    "String = category",
    "Memo = long free string including eoln",
    "Integer = integer value",
    "Boolean = logical value (True/False)",
    "TimeSeries = Time series (date-Float,date-Float etc);",
    "}",
    "{",
    "SYNTHETIC EXAMPLE DATA - NOT PUBLISHED RESULTS.",
    "Every substance, property, experiment, reference and effect class in",
    "this file was invented by data/make_casebase.py (fixed seed) to give the",
    "program a case base of the expected layout. Do not use these numbers",
    "for any risk assessment.",
    "}",
]

# Organism groups per substance type: (5-class name, full name, short stem).
INSECT_GROUPS = [
    ("Algae and macrophytes", "Effect on algae and macrophytes"),
    ("Community metabolism", "Effect on community metabolism"),
    ("Fish", "Effect on fish"),
    ("Insects", "Effect on insects"),
    ("Macrocrustacea", "Effect on macrocrustacea"),
    ("Microcrustacea", "Effect on microcrustacea"),
    ("Other macro-invertebrates", "Effect on other macro-invertebrates"),
    ("Rotifers", "Effect on rotifers"),
]
HERB_GROUPS = [
    ("Community metabolism", "Effect on community metabolism"),
    ("Fish and Tadpoles", "Effect on fish and Tadpoles"),
    ("Macrocrustaceans & Insects", "Effect on macrocrustaceans & insects"),
    ("Macrophytes", "Effect on macrophytes"),
    ("Molluscs", "Effect on molluscs"),
    ("Periphyton", "Effect on periphyton"),
    ("Phytoplankton", "Effect on phytoplankton"),
    ("Zooplankton", "Effect on zooplankton"),
]
FUNG_GROUPS = [
    ("Microcrustacea", "Effect on microcrustacea"),
    ("Macrocrustacea", "Effect on macrocrustacea"),
    ("Insecta", "Effect on insecta"),
    ("Other zooplankton taxa", "Effect on other zooplankton taxa"),
    ("Other macro-invertebrate taxa", "Effect on other macro-invertebrate taxa"),
    ("Fish and tadpoles", "Effect on fish and tadpoles"),
    ("Phytoplankton", "Effect on phytoplankton"),
    ("Periphytic algae", "Effect on periphytic algae"),
    ("Macrophytes", "Effect on macrophytes"),
    ("DO-pH metabolism", "Effect on DO-pH metabolism"),
    ("Decomposition", "Effect on decomposition"),
]
TYPES = {
    "Insecticide": ("I", INSECT_GROUPS),
    "Herbicide": ("H", HERB_GROUPS),
    "Fungicide": ("F", FUNG_GROUPS),
}
COMBINED = [
    ("Community metabolism", "Effect on community metabolism", "max4",
     ["(F) DO-pH metabolism", "(F) Decomposition", "(H) Community metabolism",
      "(I) Community metabolism"]),
    ("Algae and macrophytes", "Effect on algae and macrophytes", "max7",
     ["(F) Phytoplankton", "(F) Periphytic algae", "(F) Macrophytes", "(H) Macrophytes",
      "(H) Periphyton", "(H) Phytoplankton", "(I) Algae and macrophytes"]),
    ("Fish and tadpoles", "Effect on fish and tadpoles", "max3",
     ["(F) Fish and tadpoles", "(H) Fish and Tadpoles", "(I) Fish"]),
    ("Macroinvertebrates", "Effect on macro-invertebrates", "max8",
     ["(F) Macrocrustacea", "(F) Insecta", "(F) Other macro-invertebrate taxa",
      "(H) Macrocrustaceans & Insects", "(H) Molluscs", "(I) Insects", "(I) Macrocrustacea",
      "(I) Other macro-invertebrates"]),
    ("Zooplankton", "Effect on zooplankton", "max5",
     ["(F) Microcrustacea", "(F) Other zooplankton taxa", "(H) Zooplankton",
      "(I) Microcrustacea", "(I) Rotifers"]),
]

# Substance classes: type, mode of action, molecule group, name suffix, count,
# log10 ranges of HC50 (ug/l), DT50 (d), Koc (l/kg), Henry (Pa m3/mol), and
# the sensitivity of each organism group (added to log10 of the toxic units).
CLASSES = [
    ("Insecticide", "AChE inhibition", "Organophosphate", "fos", 5,
     (0.0, 1.5), (0.0, 1.3), (2.5, 4.0), (-4.0, -1.0),
     [-1.6, -1.7, -1.3, 0.2, 0.35, 0.25, -0.7, -1.1]),
    ("Insecticide", "AChE inhibition", "Carbamate", "carb", 2,
     (1.0, 2.3), (-0.3, 1.0), (1.5, 2.8), (-6.0, -3.0),
     [-1.8, -1.8, -1.2, 0.25, 0.2, 0.15, -0.8, -1.0]),
    ("Insecticide", "Sodium channel modulation", "Pyrethroid", "thrin", 4,
     (-1.5, -0.3), (-0.3, 0.8), (4.5, 5.8), (-2.0, 0.5),
     [-1.5, -1.6, -0.9, 0.2, 0.4, 0.3, -0.6, -1.2]),
    ("Insecticide", "nAChR agonism", "Neonicotinoid", "pridine", 3,
     (1.3, 2.6), (0.5, 1.8), (1.5, 2.7), (-9.0, -7.0),
     [-2.0, -1.9, -2.2, 0.5, -0.9, -1.0, -0.5, -1.5]),
    ("Insecticide", "Chitin synthesis inhibition", "Benzoylurea", "fluron", 2,
     (-0.5, 0.7), (0.3, 1.5), (3.5, 4.8), (-5.0, -2.0),
     [-1.8, -1.8, -2.0, 0.1, 0.3, 0.45, -0.5, -1.3]),
    ("Herbicide", "Photosystem II inhibition", "Triazine", "azine", 4,
     (1.2, 2.2), (0.8, 1.8), (1.8, 2.8), (-5.0, -3.0),
     [-0.2, -2.3, -1.6, 0.05, -1.7, 0.25, 0.35, -1.0]),
    ("Herbicide", "Photosystem II inhibition", "Phenylurea", "uron", 3,
     (0.8, 1.9), (0.7, 1.7), (2.0, 3.0), (-6.0, -4.0),
     [-0.3, -2.2, -1.5, 0.1, -1.6, 0.3, 0.3, -1.1]),
    ("Herbicide", "ALS inhibition", "Sulfonylurea", "sulfuron", 3,
     (-0.3, 1.0), (0.5, 1.5), (1.0, 2.0), (-9.0, -7.0),
     [-1.2, -2.5, -2.0, 0.5, -2.0, -0.8, -1.0, -1.6]),
    ("Herbicide", "Auxin mimicry", "Phenoxy acid", "oxyprop", 2,
     (2.5, 3.5), (0.5, 1.3), (1.0, 2.0), (-6.0, -4.0),
     [-1.3, -2.3, -1.8, 0.45, -1.8, -1.0, -1.2, -1.7]),
    ("Herbicide", "VLCFA inhibition", "Chloroacetamide", "chlor", 2,
     (1.0, 2.2), (0.7, 1.5), (2.0, 2.7), (-4.0, -2.0),
     [-0.6, -2.0, -1.6, 0.2, -1.7, 0.1, 0.2, -1.2]),
    ("Fungicide", "Sterol biosynthesis inhibition", "Triazole", "conazole", 4,
     (2.3, 3.4), (1.0, 2.0), (2.5, 3.5), (-6.0, -3.0),
     [-0.3, -0.5, -0.6, -0.5, -0.7, -0.9, -0.2, -0.3, -0.2, -0.9, -0.8]),
    ("Fungicide", "Respiration inhibition (QoI)", "Strobilurin", "strobin", 3,
     (1.0, 2.0), (-0.3, 0.8), (2.5, 3.5), (-7.0, -4.0),
     [0.35, 0.2, -0.3, 0.0, -0.5, -0.8, -0.4, -0.5, -1.0, -1.0, -0.7]),
    ("Fungicide", "Multi-site activity", "Dithiocarbamate", "zeb", 2,
     (1.5, 2.5), (-0.5, 0.3), (2.5, 3.3), (-5.0, -3.0),
     [-0.1, -0.3, -0.5, -0.2, -0.6, -0.5, 0.1, 0.0, -0.8, -0.9, -0.7]),
    ("Fungicide", "Multi-site activity", "Chloronitrile", "thalonil", 1,
     (1.2, 2.0), (0.0, 0.8), (3.0, 3.8), (-3.0, -1.0),
     [0.0, -0.2, -0.4, -0.1, -0.5, -0.3, 0.15, 0.1, -0.7, -0.8, -0.6]),
]
PREFIXES = ["Zy", "Quor", "Vel", "Trax", "Ormi", "Pel", "Dax", "Ruv", "Kel", "Sab", "Tor",
            "Ilv", "Mex", "Fan", "Gor", "Lup", "Bry", "Cav", "Hel", "Jor", "Wen", "Yst", "Ulv"]
MIDDLES = ["a", "e", "i", "o", "ra", "le", "no", "ti", "ve", "xa", "do", "mi"]
AUTHORS = ["Vermeer", "Lindqvist", "Ostrova", "Halloran", "Brandt", "Castellano", "Nakamura",
           "Okafor", "Petit", "Rasmussen", "Szabo", "Tiwari", "Van Loon", "Whitcombe", "Yilmaz",
           "Zeller", "Aalto", "Delacroix", "Fenwick", "Groot"]
HYDROLOGY = ["Lentic", "Lentic", "Lentic", "Lotic"]
SYSTEMS = ["outdoor microcosms", "outdoor mesocosms", "experimental ditches",
           "indoor microcosms", "artificial streams", "enclosures in a pond"]


class Random:
    """Mersenne Twister draws only through random(), so the output never
    depends on how a Python version implements choice or gauss."""

    def __init__(self, seed):
        import random
        self._r = random.Random(seed)

    def uniform(self, a, b):
        return a + (b - a) * self._r.random()

    def below(self, n):
        return min(n - 1, int(self._r.random() * n))

    def pick(self, items):
        return items[self.below(len(items))]

    def chance(self, p):
        return self._r.random() < p

    def normal(self, sd):
        u1 = max(self._r.random(), 1e-12)
        u2 = self._r.random()
        return sd * math.sqrt(-2 * math.log(u1)) * math.cos(2 * math.pi * u2)


def cas_number(body):
    """A CAS-style code with a correct check digit."""
    digits = str(body)
    head, mid = digits[:-2], digits[-2:]
    check = sum((i + 1) * int(d) for i, d in enumerate(reversed(head + mid))) % 10
    return f"{head}-{mid}-{check}"


def sig(x, digits=3):
    return f"{x:.{digits}g}"


def peak(c, n, d, k):
    if n < 0:
        return c
    best = cur = c
    for _ in range(1, n):
        cur = cur * math.exp(-k * d) + c
        best = max(best, cur)
    return best


def twa(c, n, d, k, T):
    if n < 0:
        if T <= d:
            return c
        w = T - d
        return (c * d + c * (1 - math.exp(-k * w)) / k) / T
    C, S, A = [c], [0.0], [0.0]
    for i in range(1, n):
        e = math.exp(-k * d)
        C.append(C[-1] * e + c)
        S.append(S[-1] + d)
        A.append(A[-1] + C[-2] * (1 - e) / k)
    best = 0.0
    for i in range(n):
        h = S[i] + T
        j = i
        while j + 1 < n and S[j + 1] <= h:
            j += 1
        area = A[j] + C[j] * (1 - math.exp(-k * (h - S[j]))) / k
        best = max(best, (area - A[i]) / T)
    return best


def valid_name(name):
    out = "_" if name[0].isdigit() else ""
    for ch in name[len(out):]:
        out += ch if (ch.isascii() and (ch.isalnum() or ch == "_")) else "_"
    return out


def field(text):
    if "'" in text:
        return '"' + text + '"'
    if any(ch in text for ch in '",;'):
        return "'" + text + "'"
    return text


def make_substances(rnd):
    used, subs = set(), []
    for (typ, moa, group, suffix, count, hc50, dt50, koc, henry, sens) in CLASSES:
        for _ in range(count):
            while True:
                name = rnd.pick(PREFIXES) + rnd.pick(MIDDLES) + suffix
                if name not in used:
                    used.add(name)
                    break
            while True:
                cas = cas_number(rnd.below(900000) + 99000000)
                if cas not in {s["CAS"] for s in subs}:
                    break
            subs.append({
                "CAS": cas, "FullName": name.capitalize(), "Type_sub": typ,
                "Mode of action": moa, "Molecule group": group,
                "HC50": 10 ** rnd.uniform(*hc50), "DT50": 10 ** rnd.uniform(*dt50),
                "Koc": 10 ** rnd.uniform(*koc), "Henry": 10 ** rnd.uniform(*henry),
                "sens": sens,
            })
    # A few gaps, as in real compilations: one substance without DT50 (its
    # cases get a peak but no time-weighted toxic units), two without Henry.
    subs[7]["DT50"] = None
    subs[3]["Henry"] = None
    subs[30]["Henry"] = None
    return subs


def effect_class(score, persistent, long_study, rnd):
    if score < -1.0:
        return 1
    if score < -0.45:
        return 2
    if not long_study:
        return 4 if score > 0.2 or rnd.chance(0.3) else 3
    if score > 1.0 or (persistent and score > 0.55):
        return 5
    return 3


def make_studies(rnd, subs):
    refs, exps, cases = [], [], []
    numrec = 0
    order = list(range(len(subs)))
    # Every substance gets at least one study; the rest go to random ones.
    plan = order + [rnd.below(len(subs)) for _ in range(40)]
    for refno, si in enumerate(plan, start=1):
        s = subs[si]
        prefix, groups = TYPES[s["Type_sub"]]
        authors = [rnd.pick(AUTHORS) for _ in range(1 + rnd.below(3))]
        year = 1985 + rnd.below(25)
        system = rnd.pick(SYSTEMS)
        short = authors[0] + (" et al." if len(authors) > 2 else
                              (" & " + authors[1] if len(authors) == 2 else "")) + f" {year}"
        full = (", ".join(a + " " + chr(65 + rnd.below(26)) + "." for a in authors)
                + f" ({year}). Effects of {s['FullName'].lower()} in {system}. "
                "Synthetic example reference, not a published study.")
        refs.append((refno, short, full))
        hydrology = "Lotic" if system == "artificial streams" else rnd.pick(HYDROLOGY)
        u = rnd.uniform(0, 1)
        if u < 0.5 or s["DT50"] is None:
            applic, duration = 1, None
        elif u < 0.85:
            applic, duration = 2 + rnd.below(7), float(rnd.pick([3, 4, 5, 7, 7, 10, 14]))
        else:
            applic, duration = -1, float(rnd.pick([14, 21, 28, 42, 56, 84]))
        expos = "single/pulse" if applic == 1 else "multiple/constant"
        long_study = rnd.chance(0.75)
        observed = [g for g in range(len(groups)) if rnd.chance(0.75)] or [3]
        levels = 3 + rnd.below(4)
        factor = rnd.uniform(2.0, 4.0)
        log_tu = rnd.uniform(-2.6, -0.5)
        for _ in range(levels):
            numrec += 1
            conc = float(sig(10 ** log_tu * s["HC50"]))
            log_tu += math.log10(factor)
            tu = conc / s["HC50"]
            if s["DT50"] is None:
                exposure = tu
                persistent = False
            else:
                k = math.log(2) / s["DT50"]
                p = peak(tu, applic, duration or 0.0, k)
                t7 = twa(tu, applic, duration or 0.0, k, 7)
                exposure = math.sqrt(p * t7) if t7 > 0 else p
                persistent = s["DT50"] > 20 or applic != 1
            exps.append((numrec, conc, applic, duration, hydrology, expos, refno))
            effects = {}
            for g in observed:
                score = math.log10(exposure) + s["sens"][g] + rnd.normal(0.3)
                effects[f"({prefix}) {groups[g][0]}"] = effect_class(score, persistent,
                                                                     long_study, rnd)
            cases.append((s["CAS"], numrec, effects))
    return refs, exps, cases


def records_declarations():
    lines = []
    def calc_string(name, full, expr):
        lines.append(f"{name},BASE,{field(full)},Calculated string,{field(expr)};")
    def three_class(name5, name3, full):
        v = valid_name(name5)
        calc_string(name3, full, f"if({v}<3,{v},3)")
    groups_of = {"I": "Effects of insecticides", "H": "Effects of herbicides",
                 "F": "Effects of fungicides", "C": "Combined effects"}
    for typ, (prefix, groups) in TYPES.items():
        for stem, full in groups:
            name5 = f"({prefix}) {stem}"
            lines.append(f"{name5},BASE,{field(full)},String;")
            three_class(name5, f"({prefix}s) {stem}", full)
            lines.append(f"{name5},VARGROUP,{groups_of[prefix]};")
            lines.append(f"({prefix}s) {stem},VARGROUP,{groups_of[prefix]} (3 classes);")
    for stem, full, fn, args in COMBINED:
        name5 = f"(C) {stem}"
        calc_string(name5, full, f"{fn}({','.join(valid_name(a) for a in args)})")
        three_class(name5, f"(Cs) {stem}", full)
        lines.append(f"{name5},VARGROUP,{groups_of['C']};")
        lines.append(f"(Cs) {stem},VARGROUP,{groups_of['C']} (3 classes);")
    tox = [("Peak ToxUnit", "Peak concentration as toxical unit",
            "peak(Conc/HC50,Applic,Duration,ln(2)/DT50)"),
           ("TWA7 ToxUnit", "7 d. average concentration (toxical unit)",
            "twa(Conc/HC50,Applic,Duration,ln(2)/DT50,7)"),
           ("TWA21 ToxUnit", "21 d. average concentration (toxical unit)",
            "twa(Conc/HC50,Applic,Duration,ln(2)/DT50,21)")]
    for name, full, expr in tox:
        lines.append(f"{name},BASE,{field(full)},Calculated,{field(expr)};")
        lines.append(f"{name},VARGROUP,Toxic units;")
    return lines


def write(path):
    rnd = Random(SEED)
    subs = make_substances(rnd)
    refs, exps, cases = make_studies(rnd, subs)
    out = list(HEADER_LINES)

    out += ["", '["CAS" variables]',
            "FullName,BASE,Name of substance,String;",
            "HC50,BASE,Hazardous concentration for 50% of species (ug/l),Float;",
            "DT50,BASE,Dissipation half-life in water (d),Float;",
            "Henry,BASE,Henry constant (Pa m3/mol),Float;",
            "Koc,BASE,Sorption coefficient Koc (l/kg),Float;",
            "Mode of action,BASE,Mode of action,String;",
            "Molecule group,BASE,Molecule group,String;",
            "Type_sub,BASE,Type of substance,String;"]
    out += [f"{v},VARGROUP,Substance;" for v in
            ["FullName", "HC50", "DT50", "Henry", "Koc", "Mode of action", "Molecule group",
             "Type_sub", "CAS"]]
    out += ["", '["Numrec" variables]',
            "Applic,BASE,Number of applications (negative: continuous exposure),Integer;",
            "Conc,BASE,Concentration per application (ug/l),Float;",
            "Duration,BASE,Interval between applications or length of exposure (d),Float;",
            "Expos,BASE,Exposure regime,String;",
            "Hydrology,BASE,Hydrology of the test system,String;",
            "RefNo,BASE,Reference number,Integer;"]
    out += [f"{v},VARGROUP,Experiment;" for v in
            ["Applic", "Conc", "Duration", "Expos", "Hydrology", "Numrec"]]
    out += ["", '["RefNo" variables]',
            "Full reference,BASE,Full reference,Memo;",
            "Reference,BASE,Short reference,String;",
            "Full reference,VARGROUP,Reference;",
            "Reference,VARGROUP,Reference;"]
    out += ["", '["Records" variables]'] + records_declarations()

    out += ["", '["CAS" data]']
    for s in subs:
        for key in ["FullName", "HC50", "DT50", "Henry", "Koc", "Mode of action",
                    "Molecule group", "Type_sub"]:
            v = s[key]
            if v is None:
                continue
            text = sig(v, 3) if isinstance(v, float) else v
            out.append(f"{s['CAS']},{key},{field(text)};")
    out += ["", '["Numrec" data]']
    for numrec, conc, applic, duration, hydrology, expos, refno in exps:
        out.append(f"{numrec},Conc,{sig(conc, 3)};")
        out.append(f"{numrec},Applic,{applic};")
        if duration is not None:
            out.append(f"{numrec},Duration,{sig(duration, 3)};")
        out.append(f"{numrec},Hydrology,{hydrology};")
        out.append(f"{numrec},Expos,{field(expos)};")
        out.append(f"{numrec},RefNo,{refno};")
    out += ["", '["RefNo" data]']
    for refno, short, full in refs:
        out.append(f"{refno},Reference,{field(short)};")
        out.append(f"{refno},Full reference,{field(full)};")
    out += ["", '["Records" data]']
    for cas, numrec, effects in cases:
        for name in sorted(effects):
            out.append(f"{cas},{numrec},{name},{effects[name]};")

    text = EOL.join(out) + EOL
    for bad in "[]{}":
        assert all(bad not in line for line in out[len(HEADER_LINES):]
                   if not line.startswith("[")), bad
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(text)
    return len(subs), len(exps), len(refs)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "Aquarix2010.dat")
    n_subs, n_exps, n_refs = write(target)
    print(f"{target}: {n_subs} substances, {n_exps} experiments, {n_refs} references")
