"""Plays a kick every 250 ms into Thudcraft in jalv and moves Master Pitch every 100 ms for 60 s,
counting the xruns JACK reports. Runs on a JACK server already started (JACK_DEFAULT_SERVER).

Master Pitch moves through its MIDI controller (CC 20 sweeps -24..+24 semitones), sent at the
start of the next block: jalv 1.6's console sets control ports only, and JUCE's LV2 parameters
are patch properties. The value reaches the layers as host automation does, before the block.
Usage: pitch_automation.py PLUGIN_URI STATE_FOLDER
"""
import gc
import math
import os
import random
import subprocess
import sys
import threading
import time

import jack

KICK_PERIOD_S = 0.25
PITCH_PERIOD_S = 0.1
SESSION_S = float(os.environ.get("SESSION_SECONDS", "60"))
SWEEP_SEMITONES = 2.0
SWEEP_PERIOD_S = 3.7  # not a multiple of the kick period: kicks meet every pitch of the sweep
SECTION_PITCHES = [0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -1.5]
NOTE = 60
MOVE_PITCH = os.environ.get("MOVE_PITCH", "1") == "1"  # 0: the same controller stream, Master Pitch still
PITCH_CONTROLLER = 20
PITCH_RANGE_SEMITONES = 24.0
NOTE_ON = bytes((0x90, NOTE, 120))
CONTROLLER_EVENTS = [bytes((0xB0, PITCH_CONTROLLER, value)) for value in range(128)]


def start_jalv(uri, state):
    jalv = subprocess.Popen(["jalv", "-n", "thudcraft", "-x", "-l", state, uri], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
    lines = []
    threading.Thread(target=lambda: lines.extend(jalv.stdout), daemon=True).start()
    return jalv, lines


def main():
    uri, state = sys.argv[1:3]
    # The process callback runs in JACK's real-time thread under Python's lock: no garbage
    # collection pause and no long hold of that lock by the other threads may delay it.
    gc.disable()
    sys.setswitchinterval(0.0002)
    jalv, jalv_lines = start_jalv(uri, state)
    client = jack.Client("pitch-automation", no_start_server=True)
    midi_out = client.midi_outports.register("kicks")
    audio_in = [client.inports.register("in_" + side) for side in ("l", "r")]
    xruns = []
    peak = [0.0]
    frames_to_kick = [0]
    pending_pitch = []
    started = [0.0]
    playing = threading.Event()
    period = int(KICK_PERIOD_S * client.samplerate)

    @client.set_xrun_callback
    def xrun(delay):
        if playing.is_set():
            xruns.append((round(time.time() - started[0], 2), delay))

    @client.set_process_callback
    def process(frames):
        midi_out.clear_buffer()
        for port in audio_in:
            block = port.get_array()
            loudest = float(block.max())
            if loudest > peak[0]:
                peak[0] = loudest
        if not playing.is_set():
            return
        if pending_pitch:
            midi_out.write_midi_event(0, CONTROLLER_EVENTS[pending_pitch.pop()])
        if frames_to_kick[0] < frames:
            offset = frames_to_kick[0]
            midi_out.write_midi_event(offset, NOTE_ON)
            frames_to_kick[0] += period
        frames_to_kick[0] -= frames

    client.activate()
    deadline = time.time() + 20
    while not client.get_ports("thudcraft:", is_midi=True, is_input=True):
        if time.time() > deadline or jalv.poll() is not None:
            sys.exit("jalv did not show its ports:\n" + "".join(jalv_lines))
        time.sleep(0.2)
    time.sleep(3)  # the preset's samples load and the first sounds are rendered ahead
    client.connect(midi_out, client.get_ports("thudcraft:", is_midi=True, is_input=True)[0])
    outs = client.get_ports("thudcraft:", is_audio=True, is_output=True)
    for source, port in zip(outs, audio_in):
        client.connect(source, port)
    peak[0] = 0.0

    def set_pitch(semitones):
        value = round((semitones + PITCH_RANGE_SEMITONES) / (2 * PITCH_RANGE_SEMITONES) * 127)
        pending_pitch[:] = [max(0, min(127, value))]

    random.seed(38)
    start = started[0] = time.time()
    playing.set()
    moves = 0
    while (now := time.time() - start) < SESSION_S:
        if not MOVE_PITCH:
            set_pitch(0.0)
        elif now < SESSION_S / 2:
            set_pitch(SWEEP_SEMITONES * math.sin(2 * math.pi * now / SWEEP_PERIOD_S))
        else:
            set_pitch(random.choice(SECTION_PITCHES))
        moves += 1
        time.sleep(PITCH_PERIOD_S - (time.time() - start - now))
    playing.clear()
    time.sleep(0.5)
    print(f"{SESSION_S:.0f} s at {client.samplerate} Hz, {client.blocksize} frames: {int(SESSION_S / KICK_PERIOD_S)} kicks, "
          f"{moves} Master Pitch moves, {len(xruns)} xruns {xruns[:10]}, peak {peak[0]:.3f}")
    client.deactivate()
    client.close()
    jalv.stdin.write("\n")
    jalv.terminate()
    jalv.wait(10)
    if xruns or peak[0] < 0.01:
        sys.exit("xruns or a silent kick; jalv said:\n" + "".join(jalv_lines[-40:]))


main()
