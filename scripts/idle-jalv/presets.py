"""Writes an LV2 bundle of host presets, one per starter preset of a library folder, each holding
the plug-in's state block as JUCE's LV2 wrapper stores it, so that jalv's console can load them.

Usage: presets.py LIBRARY_DIR PLUGIN_URI BUNDLE_DIR
Prints one line per preset: its URI.
"""
import pathlib
import struct
import sys

# JUCE's MemoryBlock::toBase64Encoding: "<size>." then 6 bits at a time, lowest bits first.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_MAGIC = 0x21324356  # juce::AudioProcessor::copyXmlToBinary


def juce_base64(data: bytes) -> str:
    value = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d." % len(data) + "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(chars))


def state_block(preset_xml: str, library: pathlib.Path) -> bytes:
    body = preset_xml.split("?>", 1)[-1].strip()
    body = body.replace("%LibraryPath%\\", str(library) + "/").replace("%LibraryPath%/", str(library) + "/")
    text = '<ThudcraftState version="1" presetPath="">' + body + "</ThudcraftState>"
    raw = text.encode("utf-8") + b"\0"
    return struct.pack("<II", XML_MAGIC, len(raw) - 1) + raw


def turtle_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main() -> None:
    library, plugin, bundle = pathlib.Path(sys.argv[1]).resolve(), sys.argv[2], pathlib.Path(sys.argv[3])
    bundle.mkdir(parents=True, exist_ok=True)
    manifest = ["@prefix lv2: <http://lv2plug.in/ns/lv2core#> .",
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .",
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .", ""]
    presets = sorted(library.rglob("*.tcpreset"))
    if not presets:
        sys.exit("no starter preset in %s" % library)
    for index, path in enumerate(presets):
        uri = "urn:thudcraft-idle:preset%02d" % index
        name = "preset%02d.ttl" % index
        block = state_block(path.read_text(encoding="utf-8"), library)
        (bundle / name).write_text(
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "<%s> state:state [ <%s:StateString> %s ] .\n" % (uri, plugin, turtle_string(juce_base64(block))),
            encoding="utf-8")
        manifest += ["<%s> a pset:Preset ;" % uri, "    lv2:appliesTo <%s> ;" % plugin,
                     "    rdfs:label %s ;" % turtle_string(path.stem), "    rdfs:seeAlso <%s> ." % name, ""]
        print(uri)
    (bundle / "manifest.ttl").write_text("\n".join(manifest), encoding="utf-8")


if __name__ == "__main__":
    main()
