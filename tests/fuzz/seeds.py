#!/usr/bin/env python3
"""Writes the fuzz target's seed inputs: tests/fuzz/seeds.py [FOLDER], by default tests/fuzz/corpus.

Each seed is a short script in the target's input form (see HostileHost.cpp): a byte of options, then steps. Together
they put every class through the ordinary life of a host's object, and try each kind of step and each misbehaviour of
the source and the listeners at least once, so that the fuzzer starts from inputs that reach deep.
"""
import pathlib
import sys

STEPS = ["create", "wire", "setting", "raw-setting", "enable", "save", "load", "begin", "end", "negotiate", "fill",
         "read", "clip", "source-answer", "listen", "unlisten", "analyze", "blend", "apply", "fail-call", "release",
         "misc", "state-bytes", "property-list"]
# In the order of host/Catalogue.cpp, which is how the target numbers them.
CLASSES = ["bilingual", "normalize", "level", "fade-in", "fade-out", "gate", "denoise", "dc-offset", "stretch-gauss",
           "stretch-overlap", "stretch-wsola", "time-tone", "time-tone-obsolete", "add", "crossfade", "fade-out-in",
           "pitch", "vocal-cancel"]
EFFECTS = {"time-tone-obsolete": "apply", "vocal-cancel": "apply", "add": "blend", "crossfade": "blend",
           "fade-out-in": "blend"}
# Indices into the target's tables.
MONO, STEREO, SURROUND, ALL_CHANNELS, NO_CHANNEL = 0, 1, 2, 3, 4
REACTIONS = ["nothing", "fail", "cancel", "remove-itself", "add-another", "clear-status", "disable", "set-setting",
             "announce"]
SOURCE = 1  # A wiring target: 0 none, 1 the source, 2 + slot an object.
FILTERS = [name for name in CLASSES if name not in EFFECTS]
# Clip shapes (see Shape in HostileHost.cpp): the kind in bits 5 and 6, loud in bit 7, the pitch below.
TONE, LOUD_TO_SILENT, FULL_SCALE, BURST, SILENCE = 8, 0x20 | 8, 0x40 | 3, 0x60 | 8, 0
# Setting values (see SettingValue): 16 is the range's low end and 216 its high end; from 240 on, the specials.
NAN, INF, MINUS_INF, DENORMAL, LOW_STEP, HIGH_STEP, DOUBLE_MAX = 240, 241, 242, 243, 251, 252, 255
# Setting routes: SetSettingData, the typed setter, or SetSettingData with a wrong size (bits 2 and up choose it).
DATA, TYPED, WRONG_SIZE = 0, 2, 3
# The lies of LyingReader: sizes, then what ReadData says that it read.
SIZE_LIES = {"size-plus-one": 1, "size-minus-one": 2, "size-2^31": 3, "size-2^32-1": 4, "size-zero": 5}
READ_LIES = {"read-more": 1, "read-2^32-1": 2, "read-one-short": 3, "read-none": 4, "read-twice-asked": 5}


def frames(n):
    """The bytes that Script::Frames reads as about n frames: two up to 7648, else five that give n exactly."""
    if n > 7648:
        return [0xF0, *n.to_bytes(4, "little")]
    return min(([s, b] for s in range(1, 0xF0) for b in range(256)), key=lambda sb: abs(sb[0] * (sb[1] + 1) // 8 - n))


def step(name, slot=0, *arguments):
    return [STEPS.index(name), slot, *arguments]


def media(mask=STEREO, rate=0, start=0, length=2048):
    return [mask, rate, 1, *frames(start), *frames(length)]


def create(slot, name):
    return step("create", slot, CLASSES.index(name))


def setting(slot, which, value, how=DATA):
    return step("setting", slot, which, value, how)


def clip(mask=STEREO, rate=0, length=4000, shape=TONE, offered=(), pieces=0):
    """The source's clip, the types that it offers in its place, and the most frames of an answer (0 for no limit)."""
    offer = [2 if len(offered) == 1 else 3 if offered else 0] + [byte for type in offered for byte in type]
    return step("clip", 0, mask, rate, *frames(length), shape, *offer, *([1, *frames(pieces)] if pieces else [0]))


def life(slot=0):
    """Begin, negotiate, read everything in blocks of 1024, save, reload the state, and end."""
    return (step("begin", slot) + step("negotiate", slot, 0) + step("read", slot, 1, *frames(1024), *frames(0)) +
            step("save", slot) + step("load", slot, 0, 0) + step("end", slot))


def listen(slot, on_modify="nothing", on_status="nothing", argument=0):
    return step("listen", slot, REACTIONS.index(on_modify), argument, REACTIONS.index(on_status), argument)


def answer(*arguments, fills_only=True):
    """What the source does with a request; with fills_only, negotiations pass it by."""
    arguments = [arguments[0] | (8 if fills_only else 0), *arguments[1:]]
    return step("source-answer", 0, *(arguments + [0] * 12)[:12])


def seeds():
    for name in CLASSES:
        if name in EFFECTS:
            body = create(0, name) + setting(0, 0, 120) + step("save", 0) + step("load", 0, 0, 0)
            if EFFECTS[name] == "blend":
                block = media(length=512) + [0, 2, TONE]
                body += step("blend", 0, 0, 64, *block, *block, *block)
            else:
                body += step("apply", 0, *media(length=512), 2, FULL_SCALE)
            yield name, [0] + body
        else:
            body = create(0, name) + step("wire", 0, 0, SOURCE) + clip() + setting(0, 1, 150) + life()
            yield name, [0] + body
            yield name + "-unsynchronised", [1] + body

    chain = (clip(length=6000) + create(0, "fade-in") + create(1, "gate") + create(2, "normalize") +
             step("wire", 0, 0, SOURCE) + step("wire", 1, 0, 2) + step("wire", 2, 0, 3) + setting(0, 1, 60))
    yield "chain-of-three", [0] + chain + life(2)
    yield "chain-released-midway", [0] + chain + step("begin", 2) + step("release", 1) + step("read", 2, 0, 1, 200, 0, 0)
    yield "chain-rewired", [1] + chain + step("wire", 2, 0, 2) + step("wire", 1, 0xFF, 0) + life(2)

    pair = clip() + create(0, "fade-in") + create(1, "level") + step("wire", 0, 0, SOURCE) + step("wire", 1, 0, 2)
    # The source misbehaves in the nth request after the scripted answer: errors, nothing, misfits and re-entry.
    yield "source-fails", [0] + pair + answer(1, 0) + answer(1, 3) + life(1)
    yield "source-answers-nothing", [0] + pair + answer(2, 0) + answer(2, 1) + life(1)
    yield "source-answers-wider", [0] + clip(mask=STEREO) + create(0, "gate") + step("wire", 0, 0, SOURCE) + \
        answer(3, 1, SURROUND) + life()
    yield "source-answers-longer", [0] + pair + answer(3, 8 + 32, 200, 255) + life(1)
    yield "source-negotiates-oddly", [0] + pair + answer(3, 2, *media(mask=ALL_CHANNELS, rate=3), fills_only=False) + \
        life(1)
    yield "source-announces-in-fill", [0] + pair + answer(4, 0x02) + life(1)
    yield "source-announces-in-negotiation", [1] + pair + answer(4, 0x12, fills_only=False) + life(1)
    yield "source-calls-setter", [0] + pair + answer(5, 0, 1, 90) + life(1)
    yield "source-sends-status", [0] + pair + answer(6) + life(1)
    yield "source-rewires", [0] + pair + answer(7, 1, 0, 0) + life(1)
    yield "source-offers-types", [0] + clip(offered=[media(mask=MONO)]) + create(0, "pitch") + \
        step("wire", 0, 0, SOURCE) + life()
    yield "source-in-pieces", [0] + clip(pieces=100) + create(0, "stretch-overlap") + step("wire", 0, 0, SOURCE) + life()
    yield "stretch-wider-answer", [0] + clip(mask=MONO) + create(0, "stretch-overlap") + setting(0, 1, 30) + \
        step("wire", 0, 0, SOURCE) + answer(3, 1, STEREO) + life()

    analysing = clip() + create(0, "normalize") + step("wire", 0, 0, SOURCE)
    for reaction in ["cancel", "clear-status", "disable", "remove-itself", "add-another", "fail"]:
        yield "status-" + reaction, [0] + analysing + listen(0, on_status=reaction) + life()
    yield "modify-remove-itself", [1] + analysing + listen(0, on_modify="remove-itself") + setting(0, 2, 80)
    yield "modify-add-another", [0] + analysing + listen(0, on_modify="add-another") + \
        setting(0, 2, 80) + setting(0, 2, 20)
    yield "modify-sets", [0] + analysing + listen(0, on_modify="set-setting", argument=4) + setting(0, 2, 80)
    yield "analyze-with-progress", [0] + analysing + step("analyze", 0, 0x80) + step("unlisten", 0, 0)

    yield "failing-host", [0] + pair + step("fail-call", 0, 7) + life(1) + step("fail-call", 0, 0) + life(1)
    # The listener's removal fails when the filter goes, and the source then calls the sink that it kept.
    yield "sink-outlives-filter", [0] + clip() + create(0, "gate") + step("wire", 0, 0, SOURCE) + \
        step("fail-call", 0, 0x41, 0) + step("release", 0) + step("fail-call", 0, 0) + create(1, "fade-in") + \
        step("wire", 1, 0, SOURCE) + answer(4, 0x12, fills_only=False) + step("negotiate", 1, 0) + step("begin", 1) + \
        step("read", 1, 1, *frames(512), *frames(0)) + step("end", 1)
    yield "null-synchronizer", [0] + step("fail-call", 0, 0x81) + create(0, "gate") + create(1, "gate")
    yield "mutated-state", [0] + create(0, "level") + step("save", 0) + \
        step("load", 0, 0, 5, 0, 0, 3, 0x80, 1, 1, 2, 2, 5, 1, 2, 6, 0, 9)
    yield "raw-settings", [0] + create(0, "time-tone") + step("raw-setting", 0, 2, 3, 1, 2, 3, 8) + \
        step("raw-setting", 0, 0xFF, 0, 4) + step("enable", 0, 2) + step("enable", 0, 0)
    yield "odd-fill-entries", [0] + pair + step("begin", 1) + \
        step("fill", 1, 0, 3, *media(mask=NO_CHANNEL), 2, *media(rate=4, length=7000), 1, 8, *media(), 3, 0) + \
        step("end", 1)
    yield "modifications-and-names", [0] + create(0, "gate") + create(1, "crossfade") + step("misc", 0, 0, 1, 0, 0, 9) + \
        step("misc", 0, 1, 3, 7, 8) + step("misc", 0, 2, 200) + step("misc", 1, 3, 1, 0, 0, 40) + \
        step("misc", 0, 4, 20) + step("misc", 0, 5, 1, 0, 8)
    misfit_blend = media(length=4096) + [0, 1, 4, TONE]
    yield "blend-misfit-records", [0] + create(0, "crossfade") + step("blend", 0, 0, 64, *misfit_blend * 3)
    yield from hostile_seeds()


def each_filter(body):
    """The steps for every filter class in turn, in slot 0: `body` gives those after the class is made."""
    return [byte for name in FILTERS for byte in create(0, name) + body(name)]


def hostile_seeds():
    """Inputs that reach the checks of answers, saved records and numbers in few mutations."""
    # A source's answer that misfits what was asked, for every filter: longer than its buffer, longer than asked,
    # in a buffer of another frame size, in another layout, and not at the frame asked for.
    misfits = {
        "longer-than-its-buffer": [8 | 32 | 64, 8, 255, 4],
        "longer-than-asked": [8, 200, 255],
        "in-a-short-new-buffer": [32 | 64, 2],
        "in-another-layout": [1, SURROUND],
        "elsewhere": [4, 7],
    }
    for kind, change in misfits.items():
        for name in FILTERS:
            yield f"answer-{kind}-{name}", [0] + clip() + create(0, name) + step("wire", 0, 0, SOURCE) + \
                answer(3, *change) + answer(3, *change) + life()
    # Answers of no frames where the frames were asked for, which leave an analysis with nothing to measure.
    for name in FILTERS:
        yield "answer-nothing-" + name, [0] + clip() + create(0, name) + step("wire", 0, 0, SOURCE) + \
            answer(2, 0) + answer(2, 0) + life()

    # A source that serves the first fill and then runs dry, which leaves an analysis that follows it with nothing.
    for name in ["dc-offset", "normalize", "level", "denoise"]:
        yield "answer-then-nothing-" + name, [0] + clip() + create(0, name) + step("wire", 0, 0, SOURCE) + \
            answer(0) + answer(2, 0) + answer(2, 0) + life()

    # Saved states that lie: the reader misreports sizes for every record of every class, after its state was saved
    # with a record of user data of 20 bytes.
    user_data = step("misc", 0, 1, 5, 0, 20, 0, 0)
    for lie, number in SIZE_LIES.items():
        yield "reader-" + lie, [0] + each_filter(
            lambda name: user_data + step("save", 0) + step("state-bytes", 0, 1, 0, 0, number, 0, 0))
    for lie, number in READ_LIES.items():
        yield "reader-" + lie, [0] + each_filter(
            lambda name: user_data + step("save", 0) + step("state-bytes", 0, 1, 0, 0, 0, number, 0))
    # Records one byte short and one byte long of the settings that they bind to, which follow the two chunks that
    # open a state (the load step's change 8).
    for kind, longer in (("short", 0), ("long", 1)):
        edits = [byte for entry in range(2, 7) for byte in (8, entry, longer)]
        yield f"records-{kind}", [0] + each_filter(lambda name: step("save", 0) + step("load", 0, 0, 5, *edits))
    # A saved state's counts and sizes made huge or cut, and encodings that end early or claim too much.
    # Three counts or sizes become 2^32 - 1, 2^31 and 2^31 - 1; one becomes one less and the bytes end 9 after it.
    huge = step("state-bytes", 0, 1, 0, 3, 5, 4, 6, 3, 7, 5)
    yield "state-huge-sizes", [0] + each_filter(lambda name: step("save", 0) + huge)
    cut = step("state-bytes", 0, 1, 0, 1, 3, 0x80 | 9)
    yield "state-truncated", [0] + each_filter(lambda name: step("save", 0) + cut)
    header_only = step("state-bytes", 0, 0, 0)
    huge_count = step("state-bytes", 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF)
    huge_record = step("state-bytes", 0, 0, 25, 1, 0, 0, 0, 1, *[0x11] * 16, 0xFF, 0xFF, 0xFF, 0x7F)
    yield "state-bytes-odd", [0] + create(0, "gate") + header_only + huge_count + huge_record + create(1, "level") + \
        step("state-bytes", 1, 0, 8, 1, 0, 0, 0, 2, 1, 2, 3)

    # Every setting of every class at the numbers that break arithmetic, by every route, then a life: a NaN or an
    # infinity that is taken, or that a kernel makes of loud, silent or full-scale content, shows.
    specials = [NAN, INF, MINUS_INF, DENORMAL, LOW_STEP, HIGH_STEP, DOUBLE_MAX]
    for route, how in (("data", DATA), ("typed", TYPED), ("wrong-size", WRONG_SIZE | 4)):
        for name in FILTERS:
            extremes = [byte for which in range(12) for byte in setting(0, which, specials[which % len(specials)], how)]
            yield f"extremes-{route}-{name}", [0] + clip(shape=LOUD_TO_SILENT) + create(0, name) + \
                step("wire", 0, 0, SOURCE) + extremes + life()
    for shape_name, shape in (("silence", SILENCE), ("full-scale", FULL_SCALE), ("burst", BURST)):
        for name in ["normalize", "level", "denoise", "dc-offset", "gate", "time-tone"]:
            yield f"content-{shape_name}-{name}", [0] + clip(length=20000, shape=shape) + create(0, name) + \
                step("wire", 0, 0, SOURCE) + setting(0, 1, 216) + life()
    for name in EFFECTS:
        extremes = [byte for which in range(3) for byte in setting(0, which, specials[which])]
        if EFFECTS[name] == "blend":
            block = media(length=512) + [0, 2, FULL_SCALE]
            action = step("blend", 0, 0, 64, *block, *block, *block)
        else:
            action = step("apply", 0, *media(length=512), 2, BURST)
        yield "extremes-" + name, [0] + create(0, name) + extremes + action

    # Long clips, which the analysing kernels need to find quiet parts and levels, and odd layouts and rates.
    for name in ["denoise", "level", "normalize", "stretch-gauss", "time-tone"]:
        yield "long-" + name, [0] + clip(length=44100, shape=BURST) + create(0, name) + step("wire", 0, 0, SOURCE) + \
            life()
    for mask, rate in ((SURROUND, 2), (ALL_CHANNELS, 3), (MONO, 6), (5, 7)):
        yield f"layout-{mask}-rate-{rate}", [0] + clip(mask=mask, rate=rate, length=3000) + \
            each_filter(lambda name: step("wire", 0, 0, SOURCE) + step("read", 0, 1, *frames(700), *frames(0)))

    # The additive blend's property list: values, names, texts, items, listeners and edits.
    listing = [byte for what in range(12)
               for byte in step("property-list", 0, what, what * 37 % 256, 0xFF, 0, what & 1)]
    yield "property-list", [0] + create(0, "add") + listing


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "corpus")
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds():
        (folder / name).write_bytes(bytes(data))


if __name__ == "__main__":
    main()
