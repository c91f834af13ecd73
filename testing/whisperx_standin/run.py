# A stand-in for the local recogniser runtime, scripted per test through
# "behaviour.json" beside this file. It records its command line and
# environment in "seen.json" and answers as the behaviour says.
import json, os, sys, time

here = os.path.dirname(os.path.abspath(__file__))


def behaviour():
    with open(os.path.join(here, "behaviour.json")) as f:
        return json.load(f)


def output(b, audio):
    samples = os.path.getsize(audio) // 4
    return {"whisperx": "stand-in", "model": os.path.basename(args["--model"]),
            "words": b.get("words", []), "unaligned": 0,
            "timing_s": {"load": 1.5, "transcribe": 2.0, "align": -1, "samples": samples}}


def answer(b, audio, out):
    mode = b.get("mode", "ok")
    if mode == "network":
        # A runtime may write much else before the attempt ("noise_kb").
        for k in range(b.get("noise_kb", 0) * 16):
            sys.stderr.write("downloading %08d ...........................................\n" % k)
        sys.stderr.write("VANTREL_NETWORK_ATTEMPT huggingface.co\n")
        sys.stderr.flush()
    if mode == "hang":
        time.sleep(3600)
    if mode in ("crash", "error"):
        for k in range(8):
            sys.stderr.write("trace %d\n" % k)
        sys.stderr.flush()
        return mode
    with open(out, "w") as f:
        if mode == "garbage":
            f.write("{not json")
        else:
            json.dump(output(b, audio), f)
    return "crash_after" if mode == "crash_after" else "ok"


argv = sys.argv[1:]
args = {}
for k in range(len(argv)):
    if argv[k].startswith("--") and k + 1 < len(argv) and not argv[k + 1].startswith("--"):
        args[argv[k]] = argv[k + 1]
with open(os.path.join(here, "seen.json"), "a") as f:
    f.write(json.dumps({"argv": sys.argv, "isolated": sys.flags.isolated,
                        "env": dict(os.environ), "cwd": os.getcwd()}) + "\n")

if "--serve" in argv:
    time.sleep(behaviour().get("load_s", 0))
    for line in sys.stdin:
        req = json.loads(line)
        b = behaviour()
        got = answer(b, req["audio"], req["out"])
        if got == "crash":
            sys.exit(3)
        print("ok" if got in ("ok", "crash_after") else "error: scripted failure", flush=True)
else:
    got = answer(behaviour(), args["--audio"], args["--out"])
    sys.exit({"ok": 0, "crash_after": 1, "crash": 3, "error": 2}[got])
