"""A WebSocket peer nobody here wrote (python3-websockets), for the socket
tests. "client PORT" drives the runner's raw WebSocket server at that port,
whose game echoes every message and answers a few words (see the test);
"server" serves on a free port (printed as "PORT n") and echoes, answering
a few words of its own. Each check prints "OK what" or "FAIL what: why";
the exit status is 0 when none failed."""

import asyncio
import base64
import hashlib
import os
import socket
import struct
import sys
import time

import websockets

LIMIT = 64 << 20
SIZES = [0, 1, 125, 126, 65535, 65536, 1 << 20, 16 << 20]
failed = False


def report(ok, what, why=""):
    global failed
    if ok:
        print("OK " + what, flush=True)
    else:
        failed = True
        print("FAIL %s: %s" % (what, why), flush=True)


def payload(size, text):
    block = b"0123456789abcdefghijklmnopqrstuvwxyz" * (size // 36 + 1)
    return block[:size].decode() if text else block[:size]


# ---- the runner's server, through the library's client ----

async def echoes(url):
    async with websockets.connect(url, max_size=LIMIT, ping_interval=None) as ws:
        for size in SIZES:
            for text in (True, False):
                sent = payload(size, text)
                await ws.send(sent)
                got = await asyncio.wait_for(ws.recv(), 60)
                report(got == sent, "echo of %d %s" % (size, "text" if text else "binary"),
                       "%d bytes back: %r" % (len(got), got[:40]))
        await ws.send(["frag", "ment", "ed"])
        got = await asyncio.wait_for(ws.recv(), 10)
        report(got == "fragmented", "a fragmented message comes back whole", repr(got))
        waiter = await ws.ping(b"are you there")
        try:
            await asyncio.wait_for(waiter, 10)
            report(True, "a ping is answered")
        except asyncio.TimeoutError:
            report(False, "a ping is answered", "no pong")
        await ws.close(4001, "done here")
        report(ws.close_code == 4001, "our close is answered with its code", str(ws.close_code))


async def closed_by_the_game(url, word, code):
    async with websockets.connect(url, max_size=LIMIT, ping_interval=None) as ws:
        await ws.send(word)
        try:
            got = await asyncio.wait_for(ws.recv(), 10)
            report(False, "the game's close of %d" % code, "a message came: %r" % (got[:40],))
        except websockets.ConnectionClosed as closed:
            report(closed.rcvd is not None and closed.rcvd.code == code, "the game's close of %d" % code,
                   str(closed))
        except asyncio.TimeoutError:
            report(False, "the game's close of %d" % code, "nothing came")


# ---- the runner's server, by hand: lower-case headers and a slow reader ----

def frame(opcode, data):
    key = os.urandom(4)
    head = bytes([0x80 | opcode])
    if len(data) < 126:
        head += bytes([0x80 | len(data)])
    elif len(data) < 65536:
        head += bytes([0x80 | 126]) + struct.pack(">H", len(data))
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
    return head + key + bytes(b ^ key[i % 4] for i, b in enumerate(data))


def read_exact(sock, n, pause):
    out = bytearray()
    while len(out) < n:
        chunk = sock.recv(min(4096, n - len(out)))
        if not chunk:
            raise EOFError("the connection ended after %d of %d bytes" % (len(out), n))
        out += chunk
        if pause:
            time.sleep(pause)
    return bytes(out)


def read_frame(sock, pause=0):
    b0, b1 = read_exact(sock, 2, 0)
    n = b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", read_exact(sock, 2, 0))[0]
    elif n == 127:
        n = struct.unpack(">Q", read_exact(sock, 8, 0))[0]
    return b0, read_exact(sock, n, pause)


def slow_reader(port):
    sock = socket.create_connection(("127.0.0.1", port))
    # A fixed receive buffer (no larger than four of loopback's segments, so
    # that the system does not grow it): most of the message must wait at
    # the runner while this reader takes a few KiB at a time.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 256 << 10)
    sock.settimeout(60)
    key = base64.b64encode(os.urandom(16)).decode()
    sock.sendall(("GET /slow HTTP/1.1\r\nhost: 127.0.0.1:%d\r\nupgrade: websocket\r\nconnection: upgrade\r\n"
                  "sec-websocket-key: %s\r\nsec-websocket-version: 13\r\n\r\n" % (port, key)).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        head += sock.recv(1)
    accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
    fields = {}
    for line in head.decode().split("\r\n")[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()
    report(head.startswith(b"HTTP/1.1 101") and fields.get("sec-websocket-accept") == accept.decode(),
           "lower-case headers are upgraded", head.decode(errors="replace"))
    sock.sendall(frame(1, b"big"))
    b0, data = read_frame(sock, pause=0.0002)
    report(b0 == 0x82 and data == payload(16 << 20, False), "a slow reader takes 16 MiB whole",
           "%x, %d bytes" % (b0, len(data)))
    b0, data = read_frame(sock)
    report(b0 == 0x81 and data == b"after", "the message after it comes after it", repr(data[:40]))
    sock.sendall(frame(8, struct.pack(">H", 1000)))
    b0, data = read_frame(sock)
    report(b0 == 0x88 and data == struct.pack(">H", 1000), "a close is answered", repr(data))
    sock.settimeout(5)
    report(sock.recv(1) == b"", "the server ends the connection after the close")
    sock.close()


async def run_client(port):
    url = "ws://127.0.0.1:%d/" % port
    await echoes(url)
    await asyncio.get_running_loop().run_in_executor(None, slow_reader, port)
    await closed_by_the_game(url, "let me go", 1000)
    await closed_by_the_game(url, "shut down", 1001)


# ---- a server for the runner's client ----

async def serve(ws, path=None):
    try:
        async for message in ws:
            if message == "fragments":
                await ws.send(["frag", "ment", "ed"])
            elif message == "ping me":
                waiter = await ws.ping(b"ping from the server")
                await asyncio.wait_for(waiter, 10)
                await ws.send("pong came")
            elif message == "close me":
                await ws.close(4002, "server done")
                report(ws.close_code == 4002, "the client answers our close with its code", str(ws.close_code))
                await asyncio.wait_for(ws.wait_closed(), 10)
                report(True, "the client ends the connection after the close")
                stop.set_result(True)
                return
            else:
                await ws.send(message)
    except websockets.ConnectionClosed as closed:
        report(False, "the client's connection", str(closed))
        stop.set_result(False)


async def run_server():
    global stop
    stop = asyncio.get_running_loop().create_future()
    async with websockets.serve(serve, "127.0.0.1", 0, max_size=LIMIT, ping_interval=None) as server:
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await asyncio.wait_for(stop, 120)


if __name__ == "__main__":
    if sys.argv[1] == "client":
        asyncio.run(run_client(int(sys.argv[2])))
    else:
        asyncio.run(run_server())
    sys.exit(1 if failed else 0)
