# Real-time guard, host stress and concurrency tests.
