import sys


def log(message):
    print(f"tavrinel: {message}", file=sys.stderr, flush=True)
