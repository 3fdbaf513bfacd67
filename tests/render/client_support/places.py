"""Where the harness finds the checkout's parts: its root, the sample game,
the committed fixtures and the test peers."""
import os

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SAMPLES = os.path.join(SOURCE, "samples")
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
PEERS = os.path.join(SOURCE, "tests", "peers")
