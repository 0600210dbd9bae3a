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
It runs until it is stopped; it ends by itself after an hour at most.
"""
import os
import signal
import socket
import sys
import time

mode, port_file = sys.argv[1], sys.argv[2]
out_dir = sys.argv[3] if len(sys.argv) > 3 else None
signal.alarm(3600)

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

count = 0
while True:
    connection, _ = server.accept()
    count += 1
    if mode == "close-early":
        connection.recv(10)
        connection.close()
        continue
    received = bytearray()
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            break
        received += chunk
    path = os.path.join(out_dir, "job-%d.bin" % count)
    with open(path + ".tmp", "wb") as f:
        f.write(received)
    os.rename(path + ".tmp", path)
    if mode == "save-slow":
        time.sleep(0.1)
    connection.close()
