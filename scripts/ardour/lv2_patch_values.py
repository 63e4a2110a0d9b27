#!/usr/bin/env python3
"""The parameter values an LV2 host holds for the plug-in, from what the plug-in tells it.

An LV2 host learns the values of the plug-in's parameters (lv2:Parameter, JUCE's host
parameters) only from the patch:Set messages the plug-in writes on its output atom port; it
starts from the declared lv2:default. This is the smallest such host, on ctypes: it loads the
plug-in's library, runs it the way a host does (urid:map, options, bounded blocks), restores
a state as a host does for a preset or a session it opens, and keeps the last value of every
patch:Set it reads.

    lv2_patch_values.py BUNDLE URI PRESET.tcpreset
        1. a fresh instance restores the preset's kick as its state (a host's preset), runs,
           and the values it told are compared with the kick's;
        2. the host saves that instance's state, a second fresh instance restores it (a session
           saved and reopened), runs, and its values are compared again;
        3. a MIDI controller (CC 20, Master Pitch) moves on that instance: the host's values are
           compared with the kick the instance then saves as its state.

The kick's values come from the preset file through the parameter table as the plug-in
declares it (dsp.ttl: one lv2:Parameter per host parameter, its identifier being the table's
host id; a value the preset does not hold stays at its default, clamped into the range).
Prints one line per step and every value that differs; exits with status 1 when one does.
"""
import ctypes as C
import os
import re
import struct
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import thudcraft_state  # noqa: E402

ATOM = "http://lv2plug.in/ns/ext/atom#"
PATCH = "http://lv2plug.in/ns/ext/patch#"
MIDI_EVENT = "http://lv2plug.in/ns/ext/midi#MidiEvent"
MASTER_PITCH_CONTROLLER = 20
BUF_SIZE = "http://lv2plug.in/ns/ext/buf-size#"
STATE_INTERFACE = "http://lv2plug.in/ns/ext/state#interface"
RATE = 44100.0
BLOCK = 512
OUT_CAPACITY = 1 << 16


class Feature(C.Structure):
    _fields_ = [("uri", C.c_char_p), ("data", C.c_void_p)]


MAP_FN = C.CFUNCTYPE(C.c_uint32, C.c_void_p, C.c_char_p)
UNMAP_FN = C.CFUNCTYPE(C.c_char_p, C.c_void_p, C.c_uint32)


class UridMap(C.Structure):
    _fields_ = [("handle", C.c_void_p), ("map", MAP_FN)]


class UridUnmap(C.Structure):
    _fields_ = [("handle", C.c_void_p), ("unmap", UNMAP_FN)]


class Option(C.Structure):
    _fields_ = [("context", C.c_int), ("subject", C.c_uint32), ("key", C.c_uint32), ("size", C.c_uint32),
                ("type", C.c_uint32), ("value", C.c_void_p)]


class Descriptor(C.Structure):
    _fields_ = [("uri", C.c_char_p),
                ("instantiate", C.CFUNCTYPE(C.c_void_p, C.c_void_p, C.c_double, C.c_char_p, C.c_void_p)),
                ("connect_port", C.CFUNCTYPE(None, C.c_void_p, C.c_uint32, C.c_void_p)),
                ("activate", C.CFUNCTYPE(None, C.c_void_p)),
                ("run", C.CFUNCTYPE(None, C.c_void_p, C.c_uint32)),
                ("deactivate", C.CFUNCTYPE(None, C.c_void_p)),
                ("cleanup", C.CFUNCTYPE(None, C.c_void_p)),
                ("extension_data", C.CFUNCTYPE(C.c_void_p, C.c_char_p))]


STORE_FN = C.CFUNCTYPE(C.c_int, C.c_void_p, C.c_uint32, C.c_void_p, C.c_size_t, C.c_uint32, C.c_uint32)
RETRIEVE_FN = C.CFUNCTYPE(C.c_void_p, C.c_void_p, C.c_uint32, C.POINTER(C.c_size_t), C.POINTER(C.c_uint32),
                          C.POINTER(C.c_uint32))


class StateInterface(C.Structure):
    _fields_ = [("save", C.CFUNCTYPE(C.c_int, C.c_void_p, STORE_FN, C.c_void_p, C.c_uint32, C.c_void_p)),
                ("restore", C.CFUNCTYPE(C.c_int, C.c_void_p, RETRIEVE_FN, C.c_void_p, C.c_uint32, C.c_void_p))]


class Urids:
    """The host's URID map, shared by every instance (as one host has one)."""

    def __init__(self):
        self.ids, self.uris = {}, {}
        self.map_fn = MAP_FN(lambda _handle, uri: self.map(uri.decode()))
        self.unmap_fn = UNMAP_FN(lambda _handle, urid: self.uris.get(urid, "").encode())
        self.map_struct = UridMap(None, self.map_fn)
        self.unmap_struct = UridUnmap(None, self.unmap_fn)

    def map(self, uri):
        if uri not in self.ids:
            self.ids[uri] = len(self.ids) + 1
            self.uris[self.ids[uri]] = uri
        return self.ids[uri]


def read_parameters(dsp_ttl):
    """{host id: (label, default, minimum, maximum)} of every lv2:Parameter in dsp.ttl."""
    parameters = {}
    for block in open(dsp_ttl).read().split("\n\n"):
        found = re.match(r"plug:(\S+)\n\ta lv2:Parameter ;", block)
        if found is None:
            continue
        numbers = {key: float(re.search(r"lv2:%s\s+([-+0-9.eE]+)" % key, block).group(1))
                   for key in ("default", "minimum", "maximum")}
        label = re.search(r'rdfs:label "([^"]*)"', block).group(1)
        parameters[found.group(1)] = (label, numbers["default"], numbers["minimum"], numbers["maximum"])
    return parameters


def read_ports(dsp_ttl):
    """[(index, kinds, symbol)] of every port of the plug-in."""
    text = open(dsp_ttl).read()
    ports = []
    for block in re.findall(r"\[\n(\t\ta lv2:[^\]]*?)\]", text):
        index = re.search(r"lv2:index (\d+)", block)
        symbol = re.search(r'lv2:symbol "([^"]*)"', block)
        if index is not None and symbol is not None:
            ports.append((int(index.group(1)), re.search(r"a ([^;]*);", block).group(1), symbol.group(1)))
    return ports


def kick_values(preset_path, parameters, root=None):
    """{host id: value} the kick of a preset (or of a preset element) gives each host parameter."""
    root = root if root is not None else ET.parse(preset_path).getroot()
    layers = {int(layer.get("index")): layer for layer in root.findall("Layer")}
    master = root.find("MasterKnobs")
    values = {}
    for host_id, (_label, default, minimum, maximum) in parameters.items():
        owner, _, field = host_id.partition("_")
        element = master if owner == "master" else layers.get(int(owner[len("layer"):]))
        text = element.get(field) if element is not None else None
        value = default if text is None else float(text)
        values[host_id] = min(max(value, minimum), maximum)
    return values


class Instance:
    """One instance of the plug-in in the host, its ports connected, run block by block."""

    def __init__(self, library, bundle, uri, urids, ports):
        self.urids = urids
        lib = C.CDLL(library)
        lib.lv2_descriptor.restype = C.POINTER(Descriptor)
        self.descriptor = next(d.contents for d in (lib.lv2_descriptor(i) for i in range(8))
                               if d and d.contents.uri.decode() == uri)
        self.block_length = C.c_int32(BLOCK)
        self.sequence_size = C.c_int32(OUT_CAPACITY)
        int_type = urids.map(ATOM + "Int")
        self.options = (Option * 3)(Option(0, 0, urids.map(BUF_SIZE + "maxBlockLength"), 4, int_type,
                                           C.cast(C.pointer(self.block_length), C.c_void_p)),
                                    Option(0, 0, urids.map(BUF_SIZE + "sequenceSize"), 4, int_type,
                                           C.cast(C.pointer(self.sequence_size), C.c_void_p)),
                                    Option(0, 0, 0, 0, 0, None))
        self.feature_list = [Feature(b"http://lv2plug.in/ns/ext/urid#map", C.cast(C.pointer(urids.map_struct), C.c_void_p)),
                             Feature(b"http://lv2plug.in/ns/ext/urid#unmap",
                                     C.cast(C.pointer(urids.unmap_struct), C.c_void_p)),
                             Feature(b"http://lv2plug.in/ns/ext/options#options", C.cast(self.options, C.c_void_p)),
                             Feature(BUF_SIZE.encode() + b"boundedBlockLength", None)]
        self.features = (C.POINTER(Feature) * (len(self.feature_list) + 1))(
            *[C.pointer(f) for f in self.feature_list], None)
        self.handle = self.descriptor.instantiate(None, RATE, (bundle.rstrip("/") + "/").encode(),
                                                  C.cast(self.features, C.c_void_p))
        if not self.handle:
            sys.exit("the plug-in did not instantiate")
        self.buffers = []
        for index, kinds, symbol in ports:
            if "AudioPort" in kinds:
                buffer = (C.c_float * BLOCK)()
            elif "AtomPort" in kinds:
                buffer = (C.c_uint8 * OUT_CAPACITY)()
                if "InputPort" in kinds:
                    self.input = buffer
                else:
                    self.output = buffer
            else:
                buffer = (C.c_float * 1)(1.0 if symbol == "enabled" else 0.0)  # not bypassed
            self.buffers.append(buffer)
            self.descriptor.connect_port(self.handle, index, C.cast(buffer, C.c_void_p))
        self.descriptor.activate(self.handle)
        self.state = C.cast(self.descriptor.extension_data(STATE_INTERFACE.encode()),
                            C.POINTER(StateInterface)).contents

    def run(self, blocks, told, midi=b""):
        """Runs blocks, putting every patch:Set the plug-in writes into told {URI: value}; a MIDI
        message given goes to the first block's first frame."""
        sequence, chunk = self.urids.map(ATOM + "Sequence"), self.urids.map(ATOM + "Chunk")
        for block in range(blocks):
            events = b""
            if midi and block == 0:
                events = (struct.pack("<qII", 0, len(midi), self.urids.map(MIDI_EVENT)) + midi).ljust(
                    16 + ((len(midi) + 7) & ~7), b"\0")
            header = struct.pack("<IIII", 8 + len(events), sequence, 0, 0)
            C.memmove(self.input, header + events, len(header) + len(events))
            C.memmove(self.output, (C.c_uint32 * 2)(OUT_CAPACITY - 8, chunk), 8)
            self.descriptor.run(self.handle, BLOCK)
            self.read_patch_sets(bytes(self.output), told)
            time.sleep(0.01)  # a host's block time: the plug-in's message thread may run

    def read_patch_sets(self, data, told):
        u = self.urids
        size = int.from_bytes(data[0:4], "little")
        offset, end = 16, 8 + size
        while offset + 16 <= end:
            atom_size = int.from_bytes(data[offset + 8:offset + 12], "little")
            atom_type = int.from_bytes(data[offset + 12:offset + 16], "little")
            body = data[offset + 16:offset + 16 + atom_size]
            offset += 16 + ((atom_size + 7) & ~7)
            if atom_type != u.map(ATOM + "Object") or int.from_bytes(body[4:8], "little") != u.map(PATCH + "Set"):
                continue
            properties, position = {}, 8
            while position + 16 <= len(body):
                key = int.from_bytes(body[position:position + 4], "little")
                value_size = int.from_bytes(body[position + 8:position + 12], "little")
                value_type = int.from_bytes(body[position + 12:position + 16], "little")
                properties[key] = (value_type, body[position + 16:position + 16 + value_size])
                position += 16 + ((value_size + 7) & ~7)
            prop = properties.get(u.map(PATCH + "property"))
            value = properties.get(u.map(PATCH + "value"))
            if prop and value and value[0] == u.map(ATOM + "Float"):
                told[u.uris[int.from_bytes(prop[1][:4], "little")]] = C.c_float.from_buffer_copy(value[1][:4]).value

    def restore(self, properties):
        """Restores a state given as {key URI: (type URI, bytes)}, as a host does."""
        keep = {}

        def retrieve(_handle, key, size, type_, flags):
            uri = self.urids.uris.get(key)
            if uri not in properties:
                return None
            type_uri, value = properties[uri]
            keep[uri] = C.create_string_buffer(value, len(value))
            size[0], type_[0], flags[0] = len(value), self.urids.map(type_uri), 0
            return C.cast(keep[uri], C.c_void_p).value

        callback = RETRIEVE_FN(retrieve)
        status = self.state.restore(self.handle, callback, None, 0, C.cast(self.features, C.c_void_p))
        if status != 0:
            sys.exit("the plug-in refused the state (status %d)" % status)

    def save(self):
        saved = {}

        def store(_handle, key, value, size, type_, _flags):
            saved[self.urids.uris[key]] = (self.urids.uris[type_], C.string_at(value, size))
            return 0

        callback = STORE_FN(store)
        self.state.save(self.handle, callback, None, 0, C.cast(self.features, C.c_void_p))
        return saved


def compare(step, told_values, expected, parameters, uri):
    """Compares the host's values (its defaults, then what it was told) with the kick's."""
    stale = []
    for host_id, value in expected.items():
        host = told_values.get(uri + ":" + host_id, parameters[host_id][1])
        if abs(host - value) > 1e-4 * max(1.0, abs(value)):  # the float of a value written as text
            stale.append("  %s (%s): host %.4g, kick %.4g" % (parameters[host_id][0], host_id, host, value))
    told = sum(1 for host_id in expected if uri + ":" + host_id in told_values)
    print("%s: %d of %d host values equal the kick's (%d told by the plug-in)"
          % (step, len(expected) - len(stale), len(expected), told))
    for line in stale:
        print(line)
    return not stale


def state_kick(saved, state_key):
    """The ThudcraftPreset element of a state the plug-in saved."""
    block = thudcraft_state.juce_base64_decode(saved[state_key][1].rstrip(b"\0").decode())
    return ET.fromstring(thudcraft_state.xml_from_binary(block)).find("ThudcraftPreset")


def main(bundle, uri, preset_path):
    dsp_ttl = os.path.join(bundle, "dsp.ttl")
    library = os.path.join(bundle, re.search(r"lv2:binary <([^>]+)>", open(os.path.join(bundle, "manifest.ttl")).read()).group(1))
    parameters = read_parameters(dsp_ttl)
    expected = kick_values(preset_path, parameters)
    ports = read_ports(dsp_ttl)
    urids = Urids()
    state_key = uri + ":StateString"

    first = Instance(library, bundle, uri, urids, ports)
    told = {}
    first.run(4, told)
    text = thudcraft_state.state_string(preset_path).encode()
    first.restore({state_key: (ATOM + "String", text + b"\0")})
    first.run(8, told)
    ok = compare("preset restored", told, expected, parameters, uri)

    saved = first.save()
    second = Instance(library, bundle, uri, urids, ports)
    reopened = {}
    second.run(4, reopened)
    second.restore(saved)
    second.run(8, reopened)
    ok = compare("saved and reopened", reopened, expected, parameters, uri) and ok

    controller = bytes([0xB0, MASTER_PITCH_CONTROLLER, 100])
    second.run(10, reopened, midi=controller)  # the plug-in tells its host every 50 ms
    moved = state_kick(second.save(), state_key)
    ok = compare("a MIDI controller moved Master Pitch", reopened, kick_values(None, parameters, moved), parameters,
                 uri) and ok
    pitch = reopened.get(uri + ":master_pitchSemi", parameters["master_pitchSemi"][1])
    print("  Master Pitch: %+.3f semitones in the host, %+.3f in the kick" % (pitch, float(moved.find("MasterKnobs").get("pitchSemi"))))
    if pitch == expected["master_pitchSemi"]:
        print("  the controller did not move Master Pitch")
        ok = False
    sys.stdout.flush()
    os._exit(0 if ok else 1)  # the plug-in's message thread is JUCE's: no teardown from here


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
