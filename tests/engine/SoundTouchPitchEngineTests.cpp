// Real-time behaviour of the SoundTouch pitch engine.
