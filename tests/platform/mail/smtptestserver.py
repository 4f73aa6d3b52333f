#!/usr/bin/python3
"""A small SMTP server for the mail tests, on aiosmtpd (run it with /usr/bin/python3).

Serve:  smtptestserver.py --dir DIR [--cert PEM --key KEY] --listen PORT:MODE [--listen ...]
        [--no-auth] [--mechanism NAME ...]
  MODE plain     no TLS; AUTH offered in the clear
       starttls  STARTTLS offered and required before anything else; AUTH only inside TLS
       offertls  STARTTLS offered, not required; AUTH offered in the clear as well
       tls       TLS from the first byte
  --no-auth      no AUTH is ever offered
  --no-ehlo      EHLO is refused (HELO works; without EHLO there is no AUTH)
  --mechanism    offer only these AUTH mechanisms
Mail lands in the maildir DIR/mail (tmp/new/cur). Every step is a JSON line in DIR/events.jsonl.
Prints "ready" once every port listens; ends when its standard input closes.
The user is "shop" with the password "s3cret-пароль". Addresses that start with "refused" are
refused at MAIL FROM or RCPT TO, a recipient starting with "nodata" gets the message refused,
and one starting with "stall" gets no answer at all.

Decode: smtptestserver.py --decode    reads file names, one a line, and for each prints the
        message's headers and text as one line of JSON.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import email.utils
import json
import logging
import mailbox
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER = b"shop"
PASSWORD = "s3cret-пароль".encode()


class EventLog:
    def __init__(self, path):
        self.path = path

    def __call__(self, event, **fields):
        fields["event"] = event
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(fields, ensure_ascii=False) + "\n")


def uses_tls(server):
    transport = server.transport
    return transport is not None and transport.get_extra_info("ssl_object") is not None


class Handler:
    def __init__(self, maildir, log, no_ehlo):
        self.maildir = maildir
        self.log = log
        self.no_ehlo = no_ehlo

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.log("ehlo", name=hostname, tls=uses_tls(server), port=server.port)
        if self.no_ehlo:
            session.extended_smtp = False
            return ["502 5.5.1 EHLO not implemented"]
        session.host_name = hostname  # this hook's duty
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        self.log("helo", name=hostname)
        session.host_name = hostname
        return "250 mail.test"

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        self.log("mail", address=address, options=mail_options, tls=uses_tls(server))
        if address.startswith("refused"):
            return "550 5.7.1 Sender refused"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        self.log("rcpt", address=address)
        if address.startswith("refused"):
            return "550 5.1.1 Recipient refused"
        if address.startswith("stall"):
            await asyncio.sleep(3600)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.log("data", recipients=envelope.rcpt_tos)
        if any(r.startswith("nodata") for r in envelope.rcpt_tos):
            return "554 5.6.0 Message refused"
        self.maildir.add(envelope.original_content)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        self.log("quit")
        return "221 Bye"


def make_authenticator(log):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
        log("auth", mechanism=mechanism, ok=ok, tls=uses_tls(server),
            login=auth_data.login.decode(errors="replace"))
        # handled=False: aiosmtpd answers a failed login with 535 itself.
        return AuthResult(success=ok, handled=False)
    return authenticate


class LoggingSMTP(SMTP):
    def __init__(self, *args, port, log, **kwargs):
        super().__init__(*args, **kwargs)
        self.port = port
        self.log = log

    def connection_made(self, transport):
        if self.transport is None:
            self.log("connect", port=self.port)
        super().connection_made(transport)


def serve(args):
    logging.getLogger("mail.log").setLevel(logging.ERROR)  # aiosmtpd's own chatter
    os.makedirs(args.dir, exist_ok=True)
    log = EventLog(os.path.join(args.dir, "events.jsonl"))
    maildir = mailbox.Maildir(os.path.join(args.dir, "mail"), create=True)
    handler = Handler(maildir, log, args.no_ehlo)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        context.sni_callback = lambda sslobj, name, ctx: log("sni", name=name)

    every = ["PLAIN", "LOGIN"]
    excluded = every if args.no_auth else [m for m in every if args.mechanism and m not in args.mechanism]

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    for spec in args.listen:
        port_text, mode = spec.split(":")
        port = int(port_text)

        def factory(port=port, mode=mode):
            kwargs = dict(hostname="mail.test", ident="test server", loop=loop, port=port, log=log,
                          authenticator=make_authenticator(log), auth_exclude_mechanism=excluded)
            if mode == "plain":
                kwargs.update(auth_require_tls=args.no_auth)
            elif mode == "starttls":
                kwargs.update(tls_context=context, require_starttls=True, auth_require_tls=True)
            elif mode == "offertls":
                kwargs.update(tls_context=context, require_starttls=False, auth_require_tls=args.no_auth)
            elif mode == "tls":
                # The transport is TLS already; aiosmtpd only knows of TLS it started itself.
                kwargs.update(auth_require_tls=args.no_auth)
            return LoggingSMTP(handler, **kwargs)

        if args.no_auth and mode in ("starttls", "offertls"):
            sys.exit("--no-auth is for plain and tls ports")
        server_ssl = context if mode == "tls" else None
        loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port, ssl=server_ssl))

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("ready", flush=True)
    loop.run_forever()


def decode(path):
    with open(path, "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    result = {
        "headers": [name for name, _ in message.raw_items()],
        "defects": [str(d) for d in message.defects],
        "content_type": message.get_content_type(),
        "charset": message.get_content_charset(),
        "body": message.get_content().replace("\r\n", "\n"),
    }
    for name in ("From", "To", "Subject", "X-Mailer", "Date", "Message-ID", "MIME-Version"):
        value = message.get(name)
        result[name.lower()] = None if value is None else str(value)
        if value is not None:
            result["defects"] += [name + ": " + str(d) for d in value.defects]
    # The display name through the classic decoder: the newer one puts a space between the
    # adjacent encoded words of a phrase, where RFC 2047 joins them.
    raw_from = email.message_from_bytes(raw, policy=email.policy.compat32).get("From")
    if raw_from:
        name, address = email.utils.parseaddr(raw_from.replace("\r\n", "").replace("\n", ""))
        result["from_name"] = str(email.header.make_header(email.header.decode_header(name)))
        result["from_addr"] = address
    recipients = message.get("To")
    if recipients is not None:
        result["to_addrs"] = [a.addr_spec for a in recipients.addresses]
    print(json.dumps(result, ensure_ascii=False), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--listen", action="append", default=[])
    parser.add_argument("--no-auth", action="store_true")
    parser.add_argument("--no-ehlo", action="store_true")
    parser.add_argument("--mechanism", action="append", default=[])
    parser.add_argument("--decode", action="store_true")
    args = parser.parse_args()
    if args.decode:
        for line in sys.stdin:
            decode(line.rstrip("\n"))
    else:
        serve(args)


if __name__ == "__main__":
    main()
