"""The emulated fiscal register's files, read as its owner would read the register's own tape:
FiscalRegister.journal (one JSON line per call the program made) and FiscalRegister.ini."""
import configparser
import json
import os

JOURNAL = "FiscalRegister.journal"
CONFIG = "FiscalRegister.ini"


class Call:
    """One call of the journal: its method, its parameters in the order they were set, its
    result and failure."""

    def __init__(self, line):
        self.call = line["call"]
        self.params = [(p[0], p[1]) for p in line.get("params", [])]
        self.result = line.get("result", 0)
        self.error = tuple(line.get("error", (0, "")))

    @property
    def ok(self):
        return self.result == 0 and not self.error[0]

    def param(self, name, default=None):
        return next((v for k, v in self.params if k == name), default)

    def __repr__(self):
        return f"{self.call}({dict(self.params)}) -> {self.result} {self.error if self.error[0] else ''}"


def journal(folder):
    """Every call of the register's journal in the folder, oldest first ([] when there is none)."""
    path = os.path.join(folder, JOURNAL)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [Call(json.loads(line)) for line in f if line.strip()]


def config(folder):
    """The register's configuration ({section: {key: value}}), empty when there is none."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(folder, CONFIG), encoding="utf-8")
    return {name: dict(parser[name]) for name in parser.sections()}


def receipts(calls):
    """The receipts closed in a run of calls: each as the list of its calls from openReceipt to
    its successful closeReceipt."""
    found, current = [], None
    for c in calls:
        if c.call == "openReceipt" and c.ok:
            current = [c]
        elif current is not None:
            current.append(c)
            if c.call == "closeReceipt":
                if c.ok:
                    found.append(current)
                current = None
            elif c.call == "cancelReceipt":
                current = None
    return found


def positions(receipt):
    """(name, price, quantity) of each registered line of a receipt."""
    return [(c.param("LIBFPTR_PARAM_COMMODITY_NAME"), float(c.param("LIBFPTR_PARAM_PRICE")),
             float(c.param("LIBFPTR_PARAM_QUANTITY"))) for c in receipt if c.call == "registration" and c.ok]


def paid(receipt):
    """The sum of a receipt's payments."""
    return sum(float(c.param("LIBFPTR_PARAM_PAYMENT_SUM")) for c in receipt if c.call == "payment" and c.ok)
