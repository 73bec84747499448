#!/usr/bin/env python3
"""Our readability counts and formulas against PyPI textstat 0.7.13, through the command line.

Imports tests/fixtures/language/readability_sample.md into a scratch project, runs
`folioforge check DIR --proofread --format json` and checks, per chapter of 500 words or more:
- our eight scores are the published formulas over our own counts (within 1e-9);
- textstat's scores are the same published formulas over textstat's counts, where its
  coefficients are the published ones;
- our counts and scores are close to textstat's on the same text: words within 1%, syllables
  within 3%, Flesch Reading Ease within 3, Flesch-Kincaid grade within 0.5.

textstat reads NLTK's cmudict at run time and would download it; the test builds that corpus
from the same CMU dictionary the build ships (one line per pronunciation: word, variant number,
phones) into a temporary NLTK_DATA. textstat itself goes into a virtual environment under
build-deps/ on first use.

Usage: readability_textstat_test.py [BUILD_DIR]
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
FOLIOFORGE = BUILD / "bin" / "folioforge"
CMUDICT = BUILD / "bin" / "resources" / "language" / "cmudict.dict"
SAMPLE = ROOT / "tests" / "fixtures" / "language" / "readability_sample.md"
VENV = ROOT / "build-deps" / "textstat-venv"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def textstat_python():
    python = VENV / "bin" / "python"
    marker = VENV / ".textstat-0.7.13"
    if not marker.exists():
        subprocess.run([sys.executable, "-m", "venv", str(VENV)], check=True)
        subprocess.run([str(python), "-m", "pip", "install", "-q", "textstat==0.7.13"], check=True)
        marker.touch()
    return python


def nltk_data(into):
    corpus = Path(into) / "corpora" / "cmudict"
    corpus.mkdir(parents=True)
    variant = re.compile(r"^(.*)\((\d+)\)$")
    with open(CMUDICT, encoding="utf-8") as src, open(corpus / "cmudict", "w", encoding="utf-8") as out:
        for line in src:
            line = line.split("#", 1)[0].split()
            if len(line) < 2:
                continue
            word, number = line[0], "1"
            m = variant.match(word)
            if m:
                word, number = m.group(1), m.group(2)
            out.write(f"{word} {number} {' '.join(line[1:])}\n")


def chapters_of(markdown):
    """The sample's chapters as (title, text) with paragraphs separated by blank lines."""
    out = []
    for part in re.split(r"^# ", markdown, flags=re.M):
        if not part.strip():
            continue
        title, _, body = part.partition("\n")
        out.append((title.strip(), body.strip()))
    return out


def published(c):
    """The formulas as published, over a dict of counts."""
    w, s = c["words"], c["sentences"]
    return {
        "fleschReadingEase": 206.835 - 1.015 * (w / s) - 84.6 * (c["syllables"] / w),
        "fleschKincaidGrade": 0.39 * (w / s) + 11.8 * (c["syllables"] / w) - 15.59,
        "automatedReadabilityIndex": 4.71 * (c["letters"] / w) + 0.5 * (w / s) - 21.43,
        "colemanLiau": 0.0588 * (c["letters"] / w * 100) - 0.296 * (s / w * 100) - 15.8,
        "gunningFog": 0.4 * ((w / s) + 100 * (c["complexPolysyllables"] / w)),
        "smog": 1.043 * math.sqrt(c["polysyllables"] * (30 / s)) + 3.1291,
        "spache": 0.121 * (w / s) + 0.082 * (c["spacheUnfamiliar"] / w * 100) + 0.659,
    }


def dale_chall_grade(cloze):
    for floor, grade in ((58, 1), (54, 2), (50, 3), (45, 4), (40, 6), (35, 8), (30, 10), (25, 12), (20, 15)):
        if cloze >= floor:
            return grade
    return 16


def main():
    python = textstat_python()
    with tempfile.TemporaryDirectory() as scratch:
        project = Path(scratch) / "book"
        subprocess.run([str(FOLIOFORGE), "import", str(SAMPLE), "--output", str(project)],
                       check=True, stdout=subprocess.DEVNULL)
        report = json.loads(subprocess.run(
            [str(FOLIOFORGE), "check", str(project), "--proofread", "--format", "json"],
            check=True, capture_output=True, text=True).stdout)

        nltk_dir = Path(scratch) / "nltk"
        nltk_data(nltk_dir)
        chapters = chapters_of(SAMPLE.read_text(encoding="utf-8"))
        probe = r"""
import json, sys, textstat
textstat.set_lang('en_US')
textstat.set_rounding(False)
out = []
for text in json.load(sys.stdin):
    out.append({
        'words': textstat.lexicon_count(text),
        'sentences': textstat.sentence_count(text),
        'syllables': textstat.syllable_count(text),
        'letters': textstat.letter_count(text),
        'fleschReadingEase': textstat.flesch_reading_ease(text),
        'fleschKincaidGrade': textstat.flesch_kincaid_grade(text),
        'automatedReadabilityIndex': textstat.automated_readability_index(text),
        'smog': textstat.smog_index(text),
        'polysyllables': textstat.polysyllabcount(text),
    })
print(json.dumps(out))
"""
        env = dict(os.environ, NLTK_DATA=str(nltk_dir))
        theirs = json.loads(subprocess.run([str(python), "-c", probe], input=json.dumps([t for _, t in chapters]),
                                           check=True, capture_output=True, text=True, env=env).stdout)

    ours = [scene for chapter in report["chapters"] for scene in chapter["scenes"]]
    check(len(ours) == len(chapters), f"{len(chapters)} chapters imported, {len(ours)} scenes reported")
    for (title, _), scene, ts in zip(chapters, ours, theirs):
        c = scene["counts"]
        print(f"{title}: ours words {c['words']} sentences {c['sentences']} syllables {c['syllables']};"
              f" textstat words {ts['words']} sentences {ts['sentences']} (sentences of two words or fewer"
              f" dropped) syllables {ts['syllables']}")
        if c["words"] < 500:
            check(False, f"{title}: the sample chapter has fewer than 500 words")
            continue
        expected = published(c)
        for key, value in expected.items():
            check(abs(scene["readability"][key] - value) < 1e-9,
                  f"{title}: our {key} {scene['readability'][key]} is not the published {value}")
        cloze = 64 - 0.95 * (c["daleChallDifficult"] / c["words"] * 100) - 0.69 * (c["words"] / c["sentences"])
        check(scene["readability"]["daleChallGrade"] == dale_chall_grade(cloze), f"{title}: Dale-Chall grade")

        # textstat's own scores follow the published formulas over its counts where its
        # coefficients are the published ones (its ARI counts characters, not the letters it
        # reports, so it is left out).
        theirs_published = published({**ts, "complexPolysyllables": 0, "spacheUnfamiliar": 0})
        for key in ("fleschReadingEase", "fleschKincaidGrade", "smog"):
            check(abs(ts[key] - theirs_published[key]) < 1e-9,
                  f"{title}: textstat {key} {ts[key]} differs from the formula over its counts {theirs_published[key]}")

        check(abs(c["words"] - ts["words"]) <= 0.01 * ts["words"], f"{title}: words {c['words']} vs {ts['words']}")
        check(abs(c["syllables"] - ts["syllables"]) <= 0.03 * ts["syllables"],
              f"{title}: syllables {c['syllables']} vs {ts['syllables']}")
        fre, fk = scene["readability"]["fleschReadingEase"], scene["readability"]["fleschKincaidGrade"]
        print(f"  Flesch ours {fre:.2f} textstat {ts['fleschReadingEase']:.2f};"
              f" Flesch-Kincaid ours {fk:.2f} textstat {ts['fleschKincaidGrade']:.2f}")
        check(abs(fre - ts["fleschReadingEase"]) <= 3, f"{title}: Flesch {fre} vs {ts['fleschReadingEase']}")
        check(abs(fk - ts["fleschKincaidGrade"]) <= 0.5, f"{title}: Flesch-Kincaid {fk} vs {ts['fleschKincaidGrade']}")

    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("readability matches textstat")
    return 0


if __name__ == "__main__":
    sys.exit(main())
