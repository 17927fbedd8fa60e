"""Solves a spot through ctypes and prints how each hand starts. With quandrel-service running:

    python3 solve.py build/release/libquandrel.so SESSION KEY.json
"""
import ctypes, itertools, json, pathlib, sys, time

library, session, key = ctypes.CDLL(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3]).read_text()


def call(name, *texts):
    function = getattr(library, name)
    function.restype = ctypes.POINTER(ctypes.c_uint16)
    units = function(*(None if text is None else (text + "\0").encode("utf-16-le") for text in texts))
    length = next(i for i in itertools.count() if units[i] == 0)
    reply = json.loads(ctypes.string_at(units, 2 * length).decode("utf-16-le"))
    ctypes.CDLL(None).free(units)
    if reply["statusCode"] != 200:
        sys.exit(f"{name}: {reply}")
    return json.loads(reply["content"])


entry = call("Calculate", key, session)["historyRecord"]
while entry["historyStatus"] != "Finished":
    if entry["historyStatus"] == "Failed":
        sys.exit(f"The solve failed: {entry}")
    time.sleep(0.1)
    entry = next(e for e in call("Poll", session, None)["history"] if e["id"] == entry["id"])

ip, oop = call("GetAggregatedNodeInfo", json.dumps({"guid": entry["id"]}), session)["content"]
for hand in oop["starters"]:
    print(f"{hand['name']:3}  EV {hand['ev']:7.2f}  checks {hand['probabilities'][0]:4.0%}")
