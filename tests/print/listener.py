#!/usr/bin/env python3
"""A stand-in for a label printer's raw port, on 127.0.0.1 only.

Usage: listener.py MODE PORT_FILE [OUT_DIR]
Writes the port it listens on to PORT_FILE once it listens, then, by MODE:
  save         takes each connection in turn and saves what it receives, up to the
               client's close, as OUT_DIR/job-N.bin (N from 1), then closes its half
  save-slow    the same, but closes its half a tenth of a second after saving the job, as
               a printer slow to confirm: a client ended meanwhile has had its job printed
  close-early  takes each connection, reads a few bytes and closes with the rest unread,
               which resets the connection
  no-accept    never accepts: its queue of waiting connections is filled by one connection
               of its own, so that further connection requests go unanswered
A ZPL printer that answers its host status question "~HS" in the published format (three
strings framed by STX and ETX), and saves jobs as "save" does:
  zpl-ready          ready; after a job its labels remaining count down, one label every
                     0.3 s, from the job's labels (each ^XA...^XZ once, or ^PQn times)
  zpl-out-of-labels  the paper-out flag is set
  zpl-paused         the pause flag is set
  zpl-head-open      the head-up flag is set
  zpl-stuck          after a job its labels remaining never fall
  zpl-runs-out       after a job it counts down, and runs out of labels with one left
The mode may be changed while it runs by writing another into OUT_DIR/mode.

Every printer takes a connection that carries nothing but "~HS" as a question, not as a job:
the "save" modes do not answer it (a printer with its status turned off), the "zpl-" modes
do. Each question is counted as a line of OUT_DIR/questions.log.
It runs until it is stopped; it ends by itself after an hour at most.
"""
import os
import re
import signal
import socket
import sys
import time

mode, port_file = sys.argv[1], sys.argv[2]
out_dir = sys.argv[3] if len(sys.argv) > 3 else None
signal.alarm(3600)

QUERY = b"~HS"
LABEL_SECONDS = 0.3

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(0 if mode == "no-accept" else 8)
port = server.getsockname()[1]

if mode == "no-accept":
    # With a backlog of 0 the kernel's queue holds one connection; this one fills it.
    filler = socket.create_connection(("127.0.0.1", port), timeout=5)

with open(port_file + ".tmp", "w") as f:
    f.write(str(port))
os.rename(port_file + ".tmp", port_file)

if mode == "no-accept":
    signal.pause()


def current_mode():
    try:
        with open(os.path.join(out_dir, "mode")) as f:
            return f.read().strip() or mode
    except (OSError, TypeError):
        return mode


# The job being printed: how many labels it has and when it began.
printing = {"labels": 0, "since": 0.0}


def labels_of(job):
    labels = 0
    for format_ in re.findall(rb"\^XA(.*?)\^XZ", job, re.S):
        copies = re.search(rb"\^PQ(\d+)", format_)
        labels += int(copies.group(1)) if copies else 1
    return labels


def host_status(now):
    state = current_mode()
    paper_out = state == "zpl-out-of-labels"
    paused = state == "zpl-paused"
    head_open = state == "zpl-head-open"
    done = int((now - printing["since"]) / LABEL_SECONDS)
    remaining = max(0, printing["labels"] - done)
    if state == "zpl-stuck":
        remaining = printing["labels"]
    elif state == "zpl-runs-out" and printing["labels"] > 0 and remaining <= 1:
        remaining, paper_out = 1, True
    return (
        b"\x02030,%d,%d,1218,000,0,0,0,000,0,0,0\x03\r\n"
        b"\x02001,0,%d,0,1,2,6,0,%08d,1,000\x03\r\n"
        b"\x021234,0\x03\r\n" % (paper_out, paused, head_open, remaining)
    )


def record_question():
    with open(os.path.join(out_dir, "questions.log"), "a") as f:
        f.write("~HS\n")


jobs = 0
while True:
    connection, _ = server.accept()
    if mode == "close-early":
        connection.recv(10)
        connection.close()
        continue
    received = bytearray()
    is_job = False
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            break
        received += chunk
        # Questions stand at the start of a connection; anything else makes it a job.
        while not is_job and received.startswith(QUERY):
            del received[: len(QUERY)]
            record_question()
            if current_mode().startswith("zpl-"):
                connection.sendall(host_status(time.monotonic()))
        if received and not QUERY.startswith(bytes(received[: len(QUERY)])):
            is_job = True
    if is_job:
        jobs += 1
        path = os.path.join(out_dir, "job-%d.bin" % jobs)
        with open(path + ".tmp", "wb") as f:
            f.write(received)
        os.rename(path + ".tmp", path)
        printing["labels"] = labels_of(bytes(received))
        printing["since"] = time.monotonic()
    if mode == "save-slow":
        time.sleep(0.1)
    connection.close()
