#!/usr/bin/env python3
"""Writes data/Aquarix2010.dat, the case base bundled with the program.

The data are SYNTHETIC. The substances are real pesticides with their real
CAS numbers, but their properties are rounded illustrative values, and every
experiment, reference and effect class is invented: the effect class of each
organism group is drawn from a simple dose-response rule with noise
(effect_class below). The file only gives the program a case base of the
right shape whose predictions behave plausibly. It holds no observations.

Standard library only; a fixed seed makes the output identical on every run.
Usage: make_casebase.py [--studies N] [output path]
--studies sets the number of studies beyond one per substance (default 160,
the bundled file); larger numbers give case bases for timing the program.
"""
import argparse
import math
import os

SEED = 2010
# Studies beyond one per substance; with 3 to 6 concentrations each this
# gives about a thousand cases.
EXTRA_STUDIES = 160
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
    "SYNTHETIC EXAMPLE DATA - NOT OBSERVATIONS, NOT PUBLISHED RESULTS.",
    "The substances are real pesticides with their CAS numbers, but their",
    "properties are rounded illustrative values, and every experiment,",
    "reference and effect class was invented by tools/make_casebase.py",
    "(fixed seed) from a simple dose-response rule with noise, to give the",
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

# Sensitivity of each organism group (added to log10 of the toxic units) per
# molecule group, with the group's type and mode of action. Insecticides
# bear hardest on arthropods, herbicides on primary producers.
CLASSES = {
    "Organophosphate": ("Insecticide", "AChE inhibition",
                        [-1.6, -1.7, -1.3, 0.2, 0.35, 0.25, -0.7, -1.1]),
    "Carbamate": ("Insecticide", "AChE inhibition",
                  [-1.8, -1.8, -1.2, 0.25, 0.2, 0.15, -0.8, -1.0]),
    "Pyrethroid": ("Insecticide", "Sodium channel modulation",
                   [-1.5, -1.6, -0.9, 0.2, 0.4, 0.3, -0.6, -1.2]),
    "Neonicotinoid": ("Insecticide", "nAChR agonism",
                      [-2.0, -1.9, -2.2, 0.5, -0.9, -1.0, -0.5, -1.5]),
    "Benzoylurea": ("Insecticide", "Chitin synthesis inhibition",
                    [-1.8, -1.8, -2.0, 0.1, 0.3, 0.45, -0.5, -1.3]),
    "Organochlorine": ("Insecticide", "GABA-gated chloride channel blocking",
                       [-1.7, -1.6, 0.0, 0.3, 0.2, -0.2, -0.6, -1.2]),
    "Phenylpyrazole": ("Insecticide", "GABA-gated chloride channel blocking",
                       [-1.8, -1.7, -1.2, 0.4, 0.3, 0.0, -0.6, -1.3]),
    "Triazine": ("Herbicide", "Photosystem II inhibition",
                 [-0.2, -2.3, -1.6, 0.05, -1.7, 0.25, 0.35, -1.0]),
    "Triazinone": ("Herbicide", "Photosystem II inhibition",
                   [-0.3, -2.3, -1.6, 0.05, -1.7, 0.25, 0.35, -1.0]),
    "Phenylurea": ("Herbicide", "Photosystem II inhibition",
                   [-0.3, -2.2, -1.5, 0.1, -1.6, 0.3, 0.3, -1.1]),
    "Sulfonylurea": ("Herbicide", "ALS inhibition",
                     [-1.2, -2.5, -2.0, 0.5, -2.0, -0.8, -1.0, -1.6]),
    "Phenoxy acid": ("Herbicide", "Auxin mimicry",
                     [-1.3, -2.3, -1.8, 0.45, -1.8, -1.0, -1.2, -1.7]),
    "Chloroacetamide": ("Herbicide", "VLCFA inhibition",
                        [-0.6, -2.0, -1.6, 0.2, -1.7, 0.1, 0.2, -1.2]),
    "Glycine derivative": ("Herbicide", "EPSPS inhibition",
                           [-1.5, -2.5, -2.0, 0.0, -2.0, -0.8, -0.6, -1.8]),
    "Triazole": ("Fungicide", "Sterol biosynthesis inhibition",
                 [-0.3, -0.5, -0.6, -0.5, -0.7, -0.9, -0.2, -0.3, -0.2, -0.9, -0.8]),
    "Strobilurin": ("Fungicide", "Respiration inhibition (QoI)",
                    [0.35, 0.2, -0.3, 0.0, -0.5, -0.8, -0.4, -0.5, -1.0, -1.0, -0.7]),
    "Dithiocarbamate": ("Fungicide", "Multi-site activity",
                        [-0.1, -0.3, -0.5, -0.2, -0.6, -0.5, 0.1, 0.0, -0.8, -0.9, -0.7]),
    "Chloronitrile": ("Fungicide", "Multi-site activity",
                      [0.0, -0.2, -0.4, -0.1, -0.5, -0.3, 0.15, 0.1, -0.7, -0.8, -0.6]),
    "Benzimidazole": ("Fungicide", "Beta-tubulin assembly inhibition",
                      [0.1, -0.2, -0.4, 0.2, 0.35, -0.6, -0.8, -0.8, -1.0, -0.9, -0.6]),
}

# Real substances with their CAS numbers. HC50 (ug/l), DT50 in water (d), Koc
# (l/kg) and Henry constant (Pa m3/mol) are rounded values of the order found
# in the literature, chosen for illustration only: they are not a reviewed
# data set. None marks a value left out on purpose, as in real compilations.
SUBSTANCES = [
    ("Chlorpyrifos", "2921-88-2", "Organophosphate", 0.5, 5, 8150, 0.48),
    ("Diazinon", "333-41-5", "Organophosphate", 3, 10, 609, 0.061),
    ("Malathion", "121-75-5", "Organophosphate", 5, 1, 1800, 0.001),
    ("Parathion-methyl", "298-00-0", "Organophosphate", 8, 3, 240, 0.0086),
    ("Azinphos-methyl", "86-50-0", "Organophosphate", 2, 2, 1110, 0.00026),
    ("Dimethoate", "60-51-5", "Organophosphate", 50, 10, 30, 1.4e-6),
    ("Fenitrothion", "122-14-5", "Organophosphate", 5, 3, 2000, 0.0097),
    ("Chlorfenvinphos", "470-90-6", "Organophosphate", 2, 5, 680, 0.0059),
    ("Carbaryl", "63-25-2", "Carbamate", 20, 2, 300, 7.4e-5),
    ("Carbofuran", "1563-66-2", "Carbamate", 10, 5, 22, 5e-5),
    ("Pirimicarb", "23103-98-2", "Carbamate", 50, 7, 388, 3.3e-5),
    ("Lambda-cyhalothrin", "91465-08-6", "Pyrethroid", 0.05, 1, 157000, 0.02),
    ("Deltamethrin", "52918-63-5", "Pyrethroid", 0.03, 1, 460000, 0.031),
    ("Cypermethrin", "52315-07-8", "Pyrethroid", 0.1, 2, 300000, 0.02),
    ("Esfenvalerate", "66230-04-4", "Pyrethroid", 0.1, 2, 250000, 0.0048),
    ("Permethrin", "52645-53-1", "Pyrethroid", 0.5, 3, 100000, 0.19),
    ("Bifenthrin", "82657-04-3", "Pyrethroid", 0.05, 5, 236000, 0.0074),
    ("Imidacloprid", "138261-41-3", "Neonicotinoid", 50, 30, 225, 1.7e-10),
    ("Thiacloprid", "111988-49-9", "Neonicotinoid", 30, 20, 615, 5e-10),
    ("Thiamethoxam", "153719-23-4", "Neonicotinoid", 200, 30, 56, 4.7e-10),
    ("Acetamiprid", "135410-20-7", "Neonicotinoid", 100, 10, 200, 5.3e-8),
    ("Diflubenzuron", "35367-38-5", "Benzoylurea", 1, 5, 4600, 9.1e-5),
    ("Teflubenzuron", "83121-18-0", "Benzoylurea", 0.5, 10, 25000, 1e-5),
    ("Lufenuron", "103055-07-8", "Benzoylurea", 0.2, 15, 38000, 0.035),
    ("Endosulfan", "115-29-7", "Organochlorine", 2, 4, 11500, 1.48),
    ("Lindane", "58-89-9", "Organochlorine", 10, 30, 1100, 0.15),
    ("Fipronil", "120068-37-3", "Phenylpyrazole", 1, 3, 800, 2.3e-5),
    ("Atrazine", "1912-24-9", "Triazine", 100, 40, 100, 1.5e-4),
    ("Simazine", "122-34-9", "Triazine", 150, 40, 130, 5.6e-5),
    ("Terbutryn", "886-50-0", "Triazine", 20, 30, 2430, 0.0015),
    ("Prometryn", "7287-19-6", "Triazine", 30, 30, 400, 0.0012),
    ("Cyanazine", "21725-46-2", "Triazine", 100, 20, 190, 4e-7),
    ("Hexazinone", "51235-04-2", "Triazinone", 50, 50, 54, 3e-7),
    ("Metribuzin", "21087-64-9", "Triazinone", 50, 20, 60, 2e-5),
    ("Diuron", "330-54-1", "Phenylurea", 20, 40, 680, 2e-6),
    ("Linuron", "330-55-2", "Phenylurea", 30, 20, 843, 2e-4),
    ("Isoproturon", "34123-59-6", "Phenylurea", 60, 30, 122, 1.5e-5),
    ("Metobromuron", "3060-89-7", "Phenylurea", 100, 20, 200, 3e-4),
    ("Metsulfuron-methyl", "74223-64-6", "Sulfonylurea", 5, 20, 12, 4.5e-11),
    ("Triasulfuron", "82097-50-5", "Sulfonylurea", 10, 25, 60, 8e-5),
    ("Chlorsulfuron", "64902-72-3", "Sulfonylurea", 5, 30, 40, 3.5e-11),
    ("Rimsulfuron", "122931-48-0", "Sulfonylurea", 20, 10, 50, 8.3e-8),
    ("2,4-D", "94-75-7", "Phenoxy acid", 2000, 10, 39, 4e-6),
    ("MCPA", "94-74-6", "Phenoxy acid", 2000, 15, 74, 5.5e-5),
    ("Mecoprop-P", "16484-77-8", "Phenoxy acid", 3000, 20, 30, 2.2e-4),
    ("S-Metolachlor", "87392-12-9", "Chloroacetamide", 50, 30, 200, 0.0022),
    ("Alachlor", "15972-60-8", "Chloroacetamide", 20, 20, 335, 0.0032),
    ("Metazachlor", "67129-08-2", "Chloroacetamide", 30, 20, 54, 5.9e-5),
    ("Glyphosate", "1071-83-6", "Glycine derivative", 5000, 30, 1424, None),
    ("Propiconazole", "60207-90-1", "Triazole", 1000, 40, 1086, 9.2e-5),
    ("Tebuconazole", "107534-96-3", "Triazole", 1000, 40, 769, 1e-5),
    ("Epoxiconazole", "133855-98-8", "Triazole", 500, 50, 1073, 4.7e-4),
    ("Difenoconazole", "119446-68-3", "Triazole", 300, 30, 3760, 9e-7),
    ("Azoxystrobin", "131860-33-8", "Strobilurin", 50, 10, 589, 7.4e-9),
    ("Pyraclostrobin", "175013-18-0", "Strobilurin", 10, 2, 9304, 5.3e-6),
    ("Trifloxystrobin", "141517-21-7", "Strobilurin", 20, 1, 2377, 0.0023),
    ("Mancozeb", "8018-01-7", "Dithiocarbamate", 100, None, 998, 5.9e-4),
    ("Chlorothalonil", "1897-45-6", "Chloronitrile", 50, 2, 850, 0.025),
    ("Carbendazim", "10605-21-7", "Benzimidazole", 100, 30, 225, None),
]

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


def cas_check_digit_ok(cas):
    head, mid, check = cas.split("-")
    digits = head + mid
    return sum((i + 1) * int(d) for i, d in enumerate(reversed(digits))) % 10 == int(check)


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


def make_substances():
    subs = []
    for (name, cas, group, hc50, dt50, koc, henry) in SUBSTANCES:
        assert cas_check_digit_ok(cas), cas
        typ, moa, sens = CLASSES[group]
        subs.append({
            "CAS": cas, "FullName": name, "Type_sub": typ, "Mode of action": moa,
            "Molecule group": group, "HC50": float(hc50),
            "DT50": None if dt50 is None else float(dt50), "Koc": float(koc),
            "Henry": None if henry is None else float(henry), "sens": sens,
        })
    assert len({s["CAS"] for s in subs}) == len(subs)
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


def make_studies(rnd, subs, extra_studies):
    refs, exps, cases = [], [], []
    numrec = 0
    order = list(range(len(subs)))
    # Every substance gets at least one study; the rest go to random ones.
    plan = order + [rnd.below(len(subs)) for _ in range(extra_studies)]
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


def write(path, extra_studies=EXTRA_STUDIES):
    rnd = Random(SEED)
    subs = make_substances()
    refs, exps, cases = make_studies(rnd, subs, extra_studies)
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
    parser = argparse.ArgumentParser(description="Writes a synthetic case base.")
    parser.add_argument("--studies", type=int, default=EXTRA_STUDIES,
                        help="studies beyond one per substance (default %(default)s)")
    parser.add_argument("output", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "Aquarix2010.dat"))
    args = parser.parse_args()
    if args.studies < 0:
        parser.error("--studies must be 0 or more")
    target = args.output
    n_subs, n_exps, n_refs = write(target, args.studies)
    print(f"{target}: {n_subs} substances, {n_exps} experiments, {n_refs} references")
