"""What the bench scripts read of running processes in /proc."""

import os


def children(pid):
    """The process ids of `pid`'s children, of all its threads."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as file:
            found += [int(child) for child in file.read().split()]
    return found
