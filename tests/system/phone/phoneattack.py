"""Attackers of the phone service for its test and its benchmark: clients at
loopback addresses of their own that keep connections open with half a
request each, and one that guesses passwords."""
import multiprocessing
import selectors
import socket
import threading
import time

HALF = b"GET /getstatus HTTP/1.1\r\nHost: x\r\n"


class SlowRequests:
    """Keeps `per_address` connections open from each address, each with
    half a request that never ends; one the server ends is opened again.
    Counts the connections the server ended: refused (without a word) and
    dropped (with its answer to a request that did not come in time). Runs
    in a process of its own, so that the phone's client beside it keeps its
    pace."""

    def __init__(self, port, addresses, per_address=60):
        ctx = multiprocessing.get_context("fork")
        self._refused, self._dropped = ctx.Value("l", 0), ctx.Value("l", 0)
        self._stop = ctx.Event()
        self.proc = ctx.Process(target=_slow_requests, daemon=True,
                                args=(port, addresses, per_address, self._refused, self._dropped, self._stop))
        self.proc.start()

    @property
    def refused(self):
        return self._refused.value

    @property
    def dropped(self):
        return self._dropped.value

    @property
    def ended(self):
        return self.refused + self.dropped

    def stop(self):
        self._stop.set()
        self.proc.join()


def _slow_requests(port, addresses, per_address, refused, dropped, stop):
    sel = selectors.DefaultSelector()
    answered = set()

    def open_one(source):
        s = socket.socket()
        try:
            s.bind((source, 0))
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            sel.register(s, selectors.EVENT_WRITE, source)
        except OSError:
            s.close()

    for source in addresses:
        for _ in range(per_address):
            open_one(source)
    while not stop.is_set():
        for key, events in sel.select(timeout=0.1):
            s, source = key.fileobj, key.data
            if events & selectors.EVENT_WRITE:
                # Connected (or refused): half a request, then wait.
                try:
                    s.send(HALF)
                    sel.modify(s, selectors.EVENT_READ, source)
                    continue
                except OSError:
                    pass
            else:
                try:
                    if s.recv(4096):
                        answered.add(s)  # the server's word before its end
                        continue
                except BlockingIOError:
                    continue
                except OSError:
                    pass
            sel.unregister(s)
            counter = dropped if s in answered else refused
            with counter.get_lock():
                counter.value += 1
            answered.discard(s)
            s.close()
            open_one(source)
    for key in list(sel.get_map().values()):
        key.fileobj.close()


class Guesser:
    """Wrong passwords from one address, one after the other, for as long
    as it runs. Counts the answers."""

    def __init__(self, port, source):
        self.port, self.source = port, source
        self.answered = 0
        self.run = True
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def _loop(self):
        while self.run:
            try:
                s = socket.create_connection(("127.0.0.1", self.port), timeout=90.0,
                                             source_address=(self.source, 0))
                s.sendall(b"GET /verifypassword?password=guess%d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                          % self.answered)
                while s.recv(4096):
                    pass
                s.close()
                self.answered += 1
            except OSError:
                time.sleep(0.1)

    def stop(self):
        """Its last guess may still wait out its delay: that is left to end
        on its own."""
        self.run = False
