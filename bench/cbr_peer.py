#!/usr/bin/env python3
"""The peer of bench_cbr: the same leave-one-out predictions with
scikit-learn, written as a practitioner would (one kneighbors query over all
cases, each case excluded from its own neighbours), then the comparison.
    cbr_peer.py <cases.csv> <our predictions.csv> <our timing.json> <repetitions>"""
import json
import sys
import time

import numpy as np
import sklearn
from sklearn.neighbors import NearestNeighbors

K = 50        # nearest cases asked for
EXTRA = 10    # room for distance ties beyond them
N_COND = 4


def predict(X, Y):
    # Normalize: sample standard deviation, as the model's statistics.
    Z = (X - X.mean(axis=0)) / X.std(axis=0, ddof=1)
    nn = NearestNeighbors(n_neighbors=K + 2 + EXTRA).fit(Z)
    dist, idx = nn.kneighbors()  # without X: a case is not its own neighbour
    # Tie rule: the (K+1)-th distance and every following one within 1e-4 of
    # it widen the count L; the L+1 nearest cases are used.
    run = np.cumprod(np.abs(dist[:, K:] - dist[:, K:K + 1]) <= 1e-4, axis=1).sum(axis=1)
    L = K + run
    if (L + 1 > dist.shape[1]).any():
        raise SystemExit("distance ties reach past the query; raise EXTRA")
    used = np.arange(dist.shape[1])[None, :] <= L[:, None]
    with np.errstate(divide="ignore"):
        w = np.where((dist > 1e-30) & used, dist ** -2.0, 0.0)
    sw = w.sum(axis=1)
    # All weights zero (every used case at distance 0): divide by the count.
    den = np.where(np.abs(sw) < 1e-30, used.sum(axis=1), sw)
    out = np.empty((len(X), Y.shape[1]))
    for s in range(0, len(X), 5000):  # Y[idx] of all cases at once would not fit
        e = slice(s, s + 5000)
        out[e] = np.einsum("ij,ijr->ir", w[e], Y[idx[e]]) / den[e, None]
    return out, nn._fit_method


def main(cases_csv, ours_csv, ours_json, reps):
    data = np.loadtxt(cases_csv, delimiter=",", skiprows=1)
    ids, X, Y = data[:, 0].astype(int), data[:, 1:1 + N_COND], data[:, 1 + N_COND:]
    times, walls = [], []
    for _ in range(reps):
        t, w = time.process_time(), time.perf_counter()
        pred, method = predict(X, Y)
        times.append(time.process_time() - t)
        walls.append(time.perf_counter() - w)
    peer, peer_wall = float(np.median(times)), float(np.median(walls))
    ours_rows = np.loadtxt(ours_csv, delimiter=",", skiprows=1, ndmin=2)
    ours = np.full_like(pred, np.nan)
    pos = {i: p for p, i in enumerate(ids)}
    for row in ours_rows:
        ours[pos[int(row[0])]] = row[1:]
    diff = float(np.nanmax(np.abs(ours - pred)))
    if np.isnan(ours).any() or not diff <= 1e-9:
        raise SystemExit(f"predictions differ: max |ours - peer| = {diff:g}, {int(np.isnan(ours).sum())} missing")
    o = json.load(open(ours_json))
    t_ours, w_ours = o["median_cpu_s"], o["median_wall_s"]
    print(f"{len(X)} cases, {o['threads']} thread(s): CPU ours {t_ours:.4f} s, scikit-learn {sklearn.__version__} "
          f"({method}) {peer:.4f} s, ratio {t_ours / peer:.2f}; wall ours {w_ours:.4f} s, scikit-learn "
          f"{peer_wall:.4f} s, ratio {w_ours / peer_wall:.2f}; predictions agree (max diff {diff:.1e}); "
          f"median of {reps}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]))
