#!/usr/bin/env python3
"""The plug-in's host state as an LV2 host holds it, made and read without the plug-in.

The state block is JUCE's copyXmlToBinary of a "ThudcraftState" element that holds the kick's
"ThudcraftPreset" document: the magic number 0x21324356 and the text's length (both 32-bit
little-endian), the XML on one line and a terminating zero. JUCE's LV2 wrapper stores that block
as the string property <URI:StateString>, written with MemoryBlock::toBase64Encoding: the byte
count, a dot, then six bits a character from the block read as one little-endian bit stream,
through JUCE's own alphabet (not RFC 4648's).

    thudcraft_state.py preset-bundle URI PRESET.tcpreset LABEL BUNDLE_DIR
        writes an LV2 preset bundle whose state is the preset, for a host to load by LABEL
    thudcraft_state.py check URI SESSION.ardour
        reads the plug-in's state that an Ardour session saved and says whether it holds a kick
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_MAGIC = 0x21324356


def juce_base64_encode(block):
    bits = int.from_bytes(block, "little")
    chars = (len(block) * 8 + 5) // 6
    return "%d.%s" % (len(block), "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(chars)))


def juce_base64_decode(text):
    count, _, chars = text.partition(".")
    bits = 0
    for i, char in enumerate(chars):
        bits |= JUCE_BASE64.index(char) << (6 * i)
    size = int(count)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def xml_to_binary(xml_text):
    body = xml_text.encode("utf-8") + b"\0"
    return XML_MAGIC.to_bytes(4, "little") + (len(body) - 1).to_bytes(4, "little") + body


def xml_from_binary(block):
    if len(block) <= 8 or int.from_bytes(block[:4], "little") != XML_MAGIC:
        return None
    length = int.from_bytes(block[4:8], "little")
    return block[8:8 + length].decode("utf-8")


def state_block(preset_path):
    """The plug-in's state block that holds the kick of a .tcpreset file."""
    preset = ET.parse(preset_path).getroot()
    if preset.tag != "ThudcraftPreset":
        sys.exit("%s is not a Thudcraft preset" % preset_path)
    state = ET.Element("ThudcraftState")
    state.append(preset)
    for element in state.iter():  # no line breaks between elements, as JUCE writes it
        element.tail = None
        if element.text is not None and not element.text.strip():
            element.text = None
    text = '<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(state, encoding="unicode")
    return xml_to_binary(text)


def state_string(preset_path):
    """The StateString of a state that holds the kick of a .tcpreset file."""
    return juce_base64_encode(state_block(preset_path))


def write_preset_bundle(uri, preset_path, label, bundle):
    os.makedirs(bundle, exist_ok=True)
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
    with open(os.path.join(bundle, "manifest.ttl"), "w") as manifest:
        manifest.write(prefixes + "<preset.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n"
                       "\trdfs:seeAlso <preset.ttl> .\n" % uri)
    with open(os.path.join(bundle, "preset.ttl"), "w") as preset:
        preset.write(prefixes + "<preset.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n"
                     "\trdfs:label \"%s\" ;\n\tstate:state [\n\t\t<%s:StateString> \"%s\"\n\t] .\n"
                     % (uri, label, uri, state_string(preset_path)))


def saved_state_file(uri, session_file):
    """The state.ttl that an Ardour session file points to for the plug-in: Ardour keeps each
    LV2 plug-in's state in plugins/<processor id>/<state-dir>/ beside the session file."""
    for processor in ET.parse(session_file).getroot().iter("Processor"):
        if processor.get("unique-id") == uri and processor.find("lv2") is not None:
            return os.path.join(os.path.dirname(session_file), "plugins", processor.get("id"),
                                processor.find("lv2").get("state-dir"), "state.ttl")
    sys.exit("%s holds no processor %s" % (session_file, uri))


def check_saved_state(uri, session_file):
    """Exits with a message unless the saved state holds a ThudcraftState with a preset."""
    state_ttl = saved_state_file(uri, session_file)
    text = open(state_ttl).read()
    found = re.search(r"<%s:StateString>\s+\"([^\"]*)\"" % re.escape(uri), text)
    if found is None:
        sys.exit("%s has no %s:StateString" % (state_ttl, uri))
    block = juce_base64_decode(found.group(1))
    xml_text = xml_from_binary(block)
    if xml_text is None:
        sys.exit("the saved state is %d bytes and not JUCE's binary XML: the plug-in stores no document"
                 % len(block))
    root = ET.fromstring(xml_text)
    if root.tag != "ThudcraftState" or root.find("ThudcraftPreset") is None:
        sys.exit("the saved state is a <%s> without a ThudcraftPreset" % root.tag)
    layers = [layer.get("file") for layer in root.iter("Layer")]
    print("the saved state holds a kick of %d layers: %s" % (len(layers), ", ".join(f or "-" for f in layers)))


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "preset-bundle" and len(sys.argv) == 6:
        write_preset_bundle(*sys.argv[2:])
    elif command == "check" and len(sys.argv) == 4:
        check_saved_state(*sys.argv[2:])
    else:
        sys.exit(__doc__)
