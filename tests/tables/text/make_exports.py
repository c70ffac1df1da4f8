#!/usr/bin/env python3
"""Writes the three CSV exports of this folder (see NOTES.md): 500 rows each, CR LF line
ends, the first column counting from 0, 1 or 2. Deterministic: a rerun gives the same bytes."""
import random

NAMES = ["Schmidt", "Meyer", "Dubois", "Rossi", "Novak", "Silva", "Jensen", "Kowalski", "Nagy",
         "Garcia", "Smith", "Ivanova"]
CITIES = ["Berlin", "Lyon", "Porto", "Gdansk", "Brno", "Aarhus", "Turin", "Sevilla", "Leeds",
          "Graz", "Ghent", "Cork"]


def export(start, seed=10, rows=500):
    r = random.Random(seed)
    lines = []
    for i in range(start, start + rows):
        lines.append(f"{i},{r.choice(NAMES)},{r.choice(CITIES)},{r.randint(1, 9999)}."
                     f"{r.randint(0, 99):02d},2024-{r.randint(1, 12):02d}-{r.randint(1, 28):02d}\r\n")
    return "".join(lines).encode()


for start in (0, 1, 2):
    with open(f"export_{start}.csv", "wb") as out:
        out.write(export(start))
