#!/usr/bin/env python3
"""The VST3 plug-in's state as Ardour keeps it, holding the kick of a .tcpreset file.

A VST3 state stream, as Steinberg's SDK writes a .vstpreset and Ardour a plug-in's state in its
session: "VST3", a 32-bit version (1), the plug-in's class id as 32 ASCII characters and the
64-bit offset of the chunk list, all little-endian (48 bytes); the component state ("Comp": the
plug-in's state block, see thudcraft_state.py, which JUCE's VST3 wrapper takes whole when it
does not end in its own private data); then the list: "List", a 32-bit count and, per chunk,
its id with its 64-bit offset and size.

    vst3_state.py session SESSION.ardour CLASS_ID PRESET.tcpreset
        puts the kick into the saved session, as the state of its VST3 Thudcraft (the <chunk>
        of its <vst3> node, base64), as if the session had been saved with that kick
"""
import base64
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from thudcraft_state import juce_base64_decode, state_string  # noqa: E402

HEADER_BYTES = 48


def state_stream(class_id, preset_path):
    if len(class_id) != 32:
        sys.exit("a VST3 class id has 32 characters, not %d" % len(class_id))
    if ET.parse(preset_path).getroot().tag != "ThudcraftPreset":
        sys.exit("%s is not a Thudcraft preset" % preset_path)
    component = juce_base64_decode(state_string(preset_path))
    header = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", HEADER_BYTES + len(component))
    chunk_list = b"List" + struct.pack("<i", 1) + b"Comp" + struct.pack("<qq", HEADER_BYTES, len(component))
    return header + component + chunk_list


def put_into_session(session_file, class_id, preset_path):
    text = open(session_file, encoding="utf-8").read()
    plugin = re.search(r"<vst3\b[^>]*>.*?</vst3>", text, re.S)
    if plugin is None or "<chunk>" not in plugin.group(0):
        sys.exit("%s holds no VST3 plug-in state" % session_file)
    encoded = base64.b64encode(state_stream(class_id, preset_path)).decode("ascii")
    replaced = re.sub(r"<chunk>[^<]*</chunk>", "<chunk>%s</chunk>" % encoded, plugin.group(0), count=1)
    with open(session_file, "w", encoding="utf-8") as out:
        out.write(text[:plugin.start()] + replaced + text[plugin.end():])
    print("the session's VST3 state now holds the kick of %s" % os.path.basename(preset_path))


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "session":
        put_into_session(*sys.argv[2:])
    else:
        sys.exit(__doc__)
