#!/usr/bin/env python3
"""VST3 preset files (.vstpreset) of the plug-in, made and read without the plug-in.

A .vstpreset, as Steinberg's SDK (and so Ardour's "Save preset") writes it: "VST3", a 32-bit
version (1), the plug-in's class id as 32 ASCII characters and the 64-bit offset of the chunk
list, all little-endian (48 bytes); then the chunks; then the list: "List", a 32-bit count and,
per chunk, its 4-character id ("Comp" for the component's state, "Cont" for the controller's,
"Info" for metadata) with its 64-bit offset and size. The component chunk is the plug-in's state
block (see thudcraft_state.py), which JUCE's VST3 wrapper may follow with a few private bytes of
its own that end in "JUCEPrivateData".

    vst3_preset.py write CLASS_ID PRESET.tcpreset OUT.vstpreset
        writes a preset whose component state is the kick of a .tcpreset file
    vst3_preset.py check FILE.vstpreset PRESET.tcpreset
        says whether a preset (one a host saved) holds the kick of the .tcpreset file: the same
        layer samples and the same layer gains
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from thudcraft_state import state_block, xml_from_binary  # noqa: E402

HEADER_BYTES = 48
JUCE_PRIVATE_MAGIC = b"JUCEPrivateData"


def write_preset(class_id, preset_path, out_path):
    if len(class_id) != 32:
        sys.exit("a VST3 class id has 32 characters, not %d" % len(class_id))
    component = state_block(preset_path)
    list_offset = HEADER_BYTES + len(component)
    header = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", list_offset)
    chunk_list = b"List" + struct.pack("<i", 1) + b"Comp" + struct.pack("<qq", HEADER_BYTES, len(component))
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "wb") as out:
        out.write(header + component + chunk_list)


def component_state(path):
    """The component chunk of a .vstpreset, without JUCE's private trailer."""
    data = open(path, "rb").read()
    if len(data) < HEADER_BYTES or data[:4] != b"VST3":
        sys.exit("%s is not a VST3 preset" % path)
    list_offset = struct.unpack("<q", data[40:48])[0]
    if data[list_offset:list_offset + 4] != b"List":
        sys.exit("%s has no chunk list" % path)
    count = struct.unpack("<i", data[list_offset + 4:list_offset + 8])[0]
    for i in range(count):
        entry = list_offset + 8 + 20 * i
        chunk_id = data[entry:entry + 4]
        offset, size = struct.unpack("<qq", data[entry + 4:entry + 20])
        if chunk_id == b"Comp":
            chunk = data[offset:offset + size]
            if chunk.endswith(JUCE_PRIVATE_MAGIC):
                # ... block, 0 (64-bit), private data, its size (64-bit), the magic
                private_size = struct.unpack("<q", chunk[-len(JUCE_PRIVATE_MAGIC) - 8:-len(JUCE_PRIVATE_MAGIC)])[0]
                chunk = chunk[:len(chunk) - len(JUCE_PRIVATE_MAGIC) - 16 - private_size]
            return chunk
    sys.exit("%s has no component state" % path)


def layer_signature(preset_root):
    return [(layer.get("file"), layer.get("gainDb")) for layer in preset_root.iter("Layer")]


def check_preset(path, preset_path):
    """Exits with a message unless the preset's state holds the .tcpreset file's kick."""
    xml_text = xml_from_binary(component_state(path))
    if xml_text is None:
        sys.exit("the component state of %s is not JUCE's binary XML" % path)
    root = ET.fromstring(xml_text)
    saved = root.find("ThudcraftPreset")
    if root.tag != "ThudcraftState" or saved is None:
        sys.exit("%s holds a <%s> without a ThudcraftPreset" % (path, root.tag))
    expected = layer_signature(ET.parse(preset_path).getroot())
    found = layer_signature(saved)
    # The plug-in writes the library's folder where the file has %LibraryPath%; compare file names.
    same = [(os.path.basename(f or "").replace("\\", "/").split("/")[-1], g) for f, g in found] == \
           [(os.path.basename(f or "").replace("\\", "/").split("/")[-1], g) for f, g in expected]
    if not same:
        sys.exit("%s holds another kick: %s instead of %s" % (path, found, expected))
    print("the preset %s holds the kick of %s" % (os.path.basename(path), os.path.basename(preset_path)))


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "write" and len(sys.argv) == 5:
        write_preset(*sys.argv[2:])
    elif command == "check" and len(sys.argv) == 4:
        check_preset(*sys.argv[2:])
    else:
        sys.exit(__doc__)
