"""Writes a jalv state folder whose plug-in state is a Thudcraft host state block holding a preset.

The block is what the plug-in's getStateInformation writes (JUCE's binary XML: a magic number, the
text's length, the text) around the preset's document, in JUCE's own base64 (MemoryBlock).
Usage: write_state.py PLUGIN_URI PRESET.tcpreset FOLDER
"""
import struct
import sys

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
BINARY_XML_MAGIC = 0x21324356


def juce_base64(data: bytes) -> str:
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return str(len(data)) + "." + "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(chars))


def main():
    uri, preset, folder = sys.argv[1:4]
    document = open(preset, encoding="utf-8").read()
    if document.startswith("<?xml"):
        document = document[document.index("?>") + 2:]
    text = ('<ThudcraftState version="1">' + document + "</ThudcraftState>").encode("utf-8") + b"\0"
    block = struct.pack("<II", BINARY_XML_MAGIC, len(text) - 1) + text
    with open(folder + "/state.ttl", "w", encoding="utf-8") as out:
        out.write(
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
            f"<> a pset:Preset ;\n\tlv2:appliesTo <{uri}> ;\n"
            f'\tstate:state [ <{uri}:StateString> "{juce_base64(block)}" ] .\n'
        )
    with open(folder + "/manifest.ttl", "w", encoding="utf-8") as out:
        out.write(
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
            f"<state.ttl> a pset:Preset ;\n\tlv2:appliesTo <{uri}> ;\n\trdfs:seeAlso <state.ttl> .\n"
        )


main()
