"""A local SMTP relay that keeps what it is given (aiosmtpd), for the program's mail to arrive at."""
import email
import email.policy
import random
import socket
import threading

from aiosmtpd.controller import Controller


class Relay:
    """Listens on the SMTP port of a loopback address of its own, so that runs side by side don't
    meet (the program speaks plain SMTP only on the ports 25 and 587, TLS on any other); messages
    holds each mail that arrived, parsed, with its envelope's sender and recipients."""

    def __init__(self, port=25):
        self.messages = []
        self._lock = threading.Lock()
        self.port = port
        for _ in range(20):
            self.host = "127." + ".".join(str(random.randint(1, 254)) for _ in range(3))
            with socket.socket() as probe:
                try:
                    probe.bind((self.host, port))
                    break
                except PermissionError:
                    raise RuntimeError(f"the mail relay needs the right to listen on port {port} (root, or "
                                       "net.ipv4.ip_unprivileged_port_start lowered)") from None
                except OSError:
                    continue
        self._controller = Controller(self, hostname=self.host, port=self.port)

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        with self._lock:
            self.messages.append({"from": envelope.mail_from, "to": list(envelope.rcpt_tos), "message": msg})
        return "250 OK"

    def received(self):
        with self._lock:
            return list(self.messages)

    def __enter__(self):
        self._controller.start()
        return self

    def __exit__(self, *exc):
        self._controller.stop()


def text_of(msg):
    """The message's plain text, decoded."""
    part = msg.get_body(preferencelist=("plain", "html"))
    return part.get_content() if part is not None else ""
