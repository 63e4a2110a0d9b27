"""Plays notes into a JACK MIDI input port: a JACK client with one MIDI output, connected to the
given port, reading commands from stdin, one a line: "note N" plays note N (on, held for 250 ms,
off, then 250 ms of rest); "sleep S" waits S seconds. Prints "ok" after each command.

Usage: play.py DESTINATION_PORT
"""
import queue
import sys
import time

import jack

client = jack.Client("thudcraft-idle-notes")
port = client.midi_outports.register("out")
events = queue.Queue()


@client.set_process_callback
def process(frames):
    port.clear_buffer()
    while True:
        try:
            message = events.get_nowait()
        except queue.Empty:
            break
        port.write_midi_event(0, message)


def main():
    with client:
        client.connect(port, sys.argv[1])
        for line in sys.stdin:
            words = line.split()
            if words[:1] == ["note"]:
                note = int(words[1])
                events.put(bytes([0x90, note, 100]))
                time.sleep(0.25)
                events.put(bytes([0x80, note, 0]))
                time.sleep(0.25)
            elif words[:1] == ["sleep"]:
                time.sleep(float(words[1]))
            print("ok", flush=True)


if __name__ == "__main__":
    main()
